#pragma once

#include "entrylist/EntryListModel.h"

#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QuickLookWindow;

// The entry list: one page of the current blog's entries. A thin window over
// EntryListModel: it takes a load's inputs and the shared client on the main
// thread, runs the request on a worker thread and fills the rows when the
// reply comes back by a queued call (dropped when the window has gone).
//
// Busy rule: while a load runs, paging and searching are dropped; a reload
// (RefreshMe, a filter change, a switch to another blog) is kept and runs when
// the load ends, the latest one winning. A reply for a blog that is no longer
// listed is discarded, so the rows always match the blog, title and filter shown.
class EntryListWindow : public QWidget {
    Q_OBJECT
public:
    // The open list, made (visible) when there is none.
    static EntryListWindow* Instance();
    static EntryListWindow* Existing();
    // Opens an entry read from the server in a new editor: the reply checked
    // and converted as the settings ask, a failure shown over `parent`, a
    // beep when no editor opens. Null when none opened.
    static QWidget* OpenInEditor(QWidget* parent, const QJsonObject& reply);
    ~EntryListWindow() override;

    int BlogID = 0;
    QString BlogName;
    QString EndPoint;
    int totalResults = 0;
    int currentOffset = 0;
    int currentLimit = 40;
    std::optional<QJsonArray> Categories; // loaded once per window and blog
    QString InSearchString;
    QString CurrentFilter = QStringLiteral("None");
    bool ThreadForce = false;
    bool InThread = false;
    QPointer<QuickLookWindow> QuickLookView;

    QTreeWidget* ItemListbox() const { return mList; }
    QLineEdit* NSSearchField1() const { return mSearch; }
    QLabel* PosLabel() const { return mPosLabel; }
    QToolButton* SearchButton() const { return mSearchButton; }
    QToolButton* RefreshButton() const { return mRefreshButton; }
    // The status filter: the menu button that holds it, the compact button in
    // its place while the pointer is elsewhere, and the hover marker.
    QToolButton* StatusBevelButton() const { return mStatusBevelButton; }
    QToolButton* StatusOffButton() const { return mStatusOffButton; }
    QWidget* StatusLine() const { return mStatusLine; }
    QProgressBar* EntryListProgressWheel() const { return mWheel; }

    // Starts a page load; dropped while one runs. Always true.
    bool ListEntries(int offset, int limit, bool show, const QString& search);
    // Reloads the first (true) or the current page with the cache bypassed and
    // no search; asked for during a load, it runs when the load ends.
    void RefreshMe(bool fromStart);
    // The same, keeping the search in force when `keepSearch`.
    void Reload(bool fromStart, bool keepSearch);
    // Points the list at another blog and reloads it from the first page.
    void SwitchBlog(const QString& title, int blogID, const QString& blogName,
                    const QString& endPoint);
    // Sets the status filter ("None", "Draft", "Publish", "Future") and its
    // icons; another filter than the one in force reloads the first page,
    // keeping the search in force.
    void SetFilter(const QString& filter);
    // The entry actions: "View", "GoMT", "Publish", "Draft", "Future", "Delete".
    // The status changes and deletes return once their requests are on their
    // way; errors, the report and the reload follow when the replies arrive.
    bool DoCMMAction(const QString& word);
    // The tags of the selected rows, in list order.
    QStringList SelectedTags() const;
    // The context menu of the rows selected now: each item carries its
    // action word as its data.
    void FillContextMenu(QMenu& menu) const;
    // Opens the preview of the first selected row.
    void ShowQuickLook();
    // Opens an entry in an editor: row 0 stands for the first selected row
    // (row 0 when none is), any other row for itself. An editor that already
    // shows the entry is brought to the front; otherwise the entry is fetched
    // and a new editor is made from it when the reply arrives.
    void DoEdit(int index);
    // File > Open: every row selected when it starts, in list order.
    bool _FileOpen_Action();
    // The open editors (Window menu) that show this entry of the listed blog.
    QList<QWidget*> EditorsOf(qint32 entryID) const;

signals:
    // A page load has ended (rows shown, or the error reported).
    void LoadEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EntryListWindow();
    void SetPrefs();
    void ApplyPrefs();
    void StartLoad(const EntryList::PageQuery& query, bool show);
    void SetEntriesList_Action(quint64 serial, const QJsonObject& reply,
                               const std::optional<QJsonArray>& categories);
    void ShowBusy(bool busy);
    void ShowContextMenu(const QPoint& where);
    void StartDrag();
    void OpenAddress(const QString& url);
    // Opening an entry and the status changes and deletes send their
    // requests off the GUI thread (OffThreadCall) and go on here when the
    // replies come back to a window that still exists.
    void OpenEntry(const QString& tag);
    void OpenEntries(const QStringList& tags);
    void OpenEntryReply(qint32 id, const QJsonObject& reply);
    void CMMActionDone(const QList<qint32>& ids, const QList<QJsonObject>& replies, bool remove,
                       const QString& word);
    // The wheel also turns while such a request runs (change +1 as it
    // starts, -1 as it ends).
    void ShowActionBusy(int change);
    // The picture as a control of this window shows it.
    QPixmap GetIcon(const QPixmap& picture) const { return picture; }
    QPixmap FilterIcon() const;
    void ShowFilterIcon();
    void SetSearchTint();
    void StatusHover(QObject* control, QEvent::Type type);

    QTreeWidget* mList = nullptr;
    QLineEdit* mSearch = nullptr;
    QLabel* mPosLabel = nullptr;
    QToolButton* mPrevious = nullptr;
    QToolButton* mNext = nullptr;
    QToolButton* mSearchButton = nullptr;
    QToolButton* mRefreshButton = nullptr;
    QToolButton* mStatusBevelButton = nullptr;
    QToolButton* mStatusOffButton = nullptr;
    QWidget* mStatusLine = nullptr;
    QToolButton* mAdminButton = nullptr;
    QProgressBar* mWheel = nullptr;
    QTimer* mSearchTimer = nullptr;
    QTimer* mPrefsTimer = nullptr;
    bool mSetupPos = false;
    quint64 mLoadSerial = 0; // the load whose reply is awaited
    int mLoadBlogID = 0;     // the blog and server that load asked
    QString mLoadEndPoint;
    std::optional<bool> mPendingReload; // fromStart of a reload asked for during a load
    bool mPendingKeepsSearch = false;   // and whether it keeps the search
    bool mShowPending = false;
    int mActions = 0; // entry actions whose replies are awaited
};
