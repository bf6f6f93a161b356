#pragma once

#include "assets/AssetApps.h"
#include "assets/AssetManagerModel.h"
#include "assets/AssetPreviewPanel.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class DataApiClient;

// The image asset manager: one page of the current blog's image assets with
// their thumbnails. A thin window over AssetManagerModel.
//
// Loading: a page request runs on a worker thread through the window's own
// Data API client (built once, when the window opens, from the settings it
// copies then), and its reply is listed on the main thread by a queued call
// that is dropped when the window has gone. Rows show at once; thumbnails
// come from AssetThumbnails and are painted into their rows as they arrive.
//
// Busy rule: while a load runs, paging is dropped; a search and a reload
// (RequestReload: the reload button, a drop, a delete, a saved property
// window, the upload pipeline's refresh) are kept and run when the load ends,
// the latest one winning. A search lists from the first page. Every load ends
// the loading state, whatever comes back.
class AssetManagerWindow : public QWidget {
    Q_OBJECT
public:
    // The open manager, made (visible, its open steps run) when there is none.
    static AssetManagerWindow* Instance();
    static AssetManagerWindow* Existing();
    ~AssetManagerWindow() override;

    int currentOffset = 0;
    int currentLimit = 20;
    int totalResults = 0;
    bool hasNext = false;
    bool hasPrevious = false;
    QString MTUserName;
    QString MTPassword;
    QString MTEndPoint = QStringLiteral("mt-data-api.cgi");
    QString MTPath;
    QString MTAPIVersion;
    QString MTEndpointURL; // the whole endpoint the window was opened for
    int MTBlogId = 0;
    QString MTBlogName;                     // the name of the blog MTBlogId, for the title
    QHash<QString, QJsonObject> ImagesInfo; // asset id -> the record as listed
    QString SiteURL;
    QString InSearchString; // the search in force, as typed
    QString mListedSearch;  // the search of the last load (the rows shown)
    bool InThread = false;
    bool ThreadForce = false;
    // The preview the window opened last and the file handed to it.
    std::unique_ptr<AssetPreviewPanel> p;
    QString pf;
    // Extension -> content type, for the application lookups.
    QHash<QString, QString> LaunchFiles;
    // The idle time-out of an asset's download, in seconds.
    int DownloadTimeout = 30;

    QTreeWidget* ImageList() const { return mList; }
    QLineEdit* NSSearchField1() const { return mSearch; }
    QLabel* PosLabel() const { return mPosLabel; }
    QProgressBar* IMGProgress() const { return mWheel; }
    QToolButton* PreviousButton() const { return mPrevious; }
    QToolButton* NextButton() const { return mNext; }
    QToolButton* RefreshButton() const { return mRefreshButton; }
    QToolButton* SearchButton() const { return mSearchButton; }
    QToolButton* GoAdminScreen() const { return mAdminButton; }

    // Starts a load of the page at currentOffset; dropped while one runs.
    // An empty search empties the search field (the search in force stays).
    void GetImages(const QString& search, bool force);
    // The account of the saved settings: the connection settings copied
    // again and the window's client made afresh (none while they lack a user
    // or an endpoint); the blog stays the one the window was opened for.
    void TakeServerSettings();
    // A reload of the current page (fromStart: the first), without search
    // unless `keepSearch` (then the search in force and the field's text
    // stay); asked for during a load, it runs when the load ends.
    void RequestReload(bool force, bool fromStart, bool keepSearch = false);
    void PreviousPage();
    void NextPage();
    // The search of the field, when it holds text, from the first page;
    // asked for during a load, it runs when the load ends.
    void SearchNow();

    // The selected rows, ascending.
    QList<int> SelectedRows() const;
    // A row's fields as listed (empty for a row that is not there).
    AssetManager::AssetRow Row(int row) const;
    QString RowLabel(int row) const;
    QString RowPath(int row) const; // as the server sent it, not as shown
    QString RowAddress(int row) const;

    // The context menu for the current selection, its items tagged as the
    // model's ContextMenuTags; ContextMenuAction acts on a tag.
    QMenu* BuildContextMenu(QWidget* parent);
    void ContextMenuAction(const QString& tag);
    // The list's keys (character code, command key held): true when handled.
    bool ListKeyDown(int key, bool control);
    // The text a drag of the single selected row carries; empty: no drag.
    QString DragRowText() const;
    // Copies the img tag of the row with the alignment.
    void CopyImageTag(int row, const QString& alignment);

    // Downloads each row's asset once (off the GUI thread) into the folder of
    // edited assets, hands it to the application with this desktop id, to the
    // preview (quickLook) or to its default application, and registers it with
    // the watcher. An asset that cannot be downloaded is neither opened nor
    // registered; the user is told once.
    void OpenImage(const QList<int>& rows, const QString& app, bool quickLook);
    // The default application for such a file, if any; every application for
    // it, copies of one merged.
    std::optional<AssetApps::Application> FindApp(const QString& name, const QString& file);
    // Opens a downloaded asset in the desktop's default application for it.
    void OpenInDefaultApp(const QString& file);
    QList<AssetApps::Application> FindApps(const QString& name, const QString& file);
    QTimer* QLReload() const { return mQLReload; }
    // A row's asset file in the folder of edited assets.
    QString LocalFile(int row) const;
    // Asks, then deletes off the GUI thread; the message, the report and the
    // reload follow when the replies come back to a window that still exists.
    void DeleteAction(const QList<int>& rows);
    void ShowProperty(const QList<int>& rows);
    void OpenURL(const QList<int>& rows);
    void OpenAdminScreen();
    // Files dropped on the window: the pictures among them are uploaded, and
    // the run's report names the others.
    void DropFiles(const QStringList& paths);

    // The window's cache folder (the working folder) and its clean-up.
    QString getMyTemporaryFolder() const;
    QString ThumbnailFolder() const;
    void RefreshTemp();
    void RefreshThumb();

    // The window's own client.
    std::shared_ptr<DataApiClient> Client() const { return mClient; }

signals:
    // A page load has ended (listed, or its failure signalled).
    void LoadEnded();
    // An OpenImage has handed its assets over (or said why not).
    void OpenEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AssetManagerWindow();
    void Event_Open();
    void ApplyPrefs();
    void SetPrefs();
    void StartLoad(const QString& search, bool force);
    void Search(const QString& text);
    void SetList_Action(quint64 serial, const QJsonObject& reply);
    void ShowBusy(bool busy);
    void ShowArrows();
    void ThumbnailReady(const QString& url, const QString& file, const QImage& image);
    void ShowContextMenu(const QPoint& where);
    void StartDrag();
    void HandOver(const QString& file, const QString& assetID, const QString& address,
                  const QString& app, bool quickLook);
    QString ContentTypeOf(const QString& name);

    QTreeWidget* mList = nullptr;
    QLineEdit* mSearch = nullptr;
    QLabel* mPosLabel = nullptr;
    QToolButton* mPrevious = nullptr;
    QToolButton* mNext = nullptr;
    QToolButton* mSearchButton = nullptr;
    QToolButton* mRefreshButton = nullptr;
    QToolButton* mAdminButton = nullptr;
    QProgressBar* mWheel = nullptr;
    int mDeletes = 0; // deletes whose replies are awaited (OffThreadCall)
    QTimer* mSearchTimer = nullptr;
    QTimer* mQLReload = nullptr;
    std::shared_ptr<DataApiClient> mClient;
    bool mSetupPos = false;
    quint64 mLoadSerial = 0; // the load whose reply is awaited
    // What was asked for during a load, run when it ends.
    struct Pending {
        enum class Kind { Reload, Search } What = Kind::Reload;
        bool Force = false;
        bool FromStart = false;
        bool KeepSearch = false;
        QString SearchText;
    };
    std::optional<Pending> mPending;
};
