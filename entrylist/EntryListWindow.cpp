/*
 * Shows one page of a blog's entries in a window and carries out the commands on its rows.
 * Requests for a page pass through ListEntries and StartLoad to a worker thread, whose reply comes
 * back to SetEntriesList_Action on the main thread. InThread lets one load run at a time; a reload
 * wanted meanwhile is noted in mPendingReload and started when the reply lands. Commands read the
 * selected rows' tags, talk to the server off the main thread, and then reload the list or open
 * editors. Since a close deletes the window, code that resumes after a message box or a worker
 * checks a QPointer first.
 */
#include "entrylist/EntryListWindow.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "app/ServerErrorBox.h"
#include "dataapi/DataApiClient.h"
#include "entrylist/EntryListLoad.h"
#include "entrylist/EntryOpening.h"
#include "entrylist/QuickLookWindow.h"
#include "lists/ListIcons.h"
#include "lists/ListParts.h"
#include "lists/ListRows.h"
#include "platform/DetachedThreads.h"
#include "platform/OffThreadCall.h"
#include "platform/OutsideNumbers.h"
#include "platform/WindowPlacement.h"
#include "texts/Pictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDrag>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The one list window. The pointer turns null by itself when the window is destroyed, so the next
// Instance call builds a new one.
QPointer<EntryListWindow> gList;

// The item data role, on column 0, that holds a row's tag. The commands read the tag from here,
// not from the visible column texts.
constexpr int kTagRole = Qt::UserRole + 1;

// Gives the localized name of a status word. A word outside the three known ones is returned
// unchanged, so the messages still have something to show.
QString StatusLabel(const QString& word) {
    class App* app = App();
    if (word.compare(QStringLiteral("Publish"), Qt::CaseInsensitive) == 0)
        return app->kStatusPublish();
    if (word.compare(QStringLiteral("Draft"), Qt::CaseInsensitive) == 0)
        return app->kStatusDraft();
    if (word.compare(QStringLiteral("Future"), Qt::CaseInsensitive) == 0)
        return app->kStatusFuture();
    return word;
}

QPixmap StatusPicture(const QString& status) {
    if (status.compare(QStringLiteral("Publish"), Qt::CaseInsensitive) == 0)
        return PublishingIconSmall();
    if (status.compare(QStringLiteral("Draft"), Qt::CaseInsensitive) == 0)
        return DraftIconSmall();
    if (status.compare(QStringLiteral("Future"), Qt::CaseInsensitive) == 0)
        return FutureIconSmall();
    return QPixmap();
}

using ListParts::ToolButton;

} // namespace

EntryListWindow* EntryListWindow::Existing() {
    return gList.data();
}

EntryListWindow* EntryListWindow::Instance() {
    if (!gList) {
        gList = new EntryListWindow();
        gList->show();
    }
    return gList.data();
}

EntryListWindow::EntryListWindow() : QWidget(nullptr, Qt::Window) {
    class App* app = App();
    // A close destroys the window, along with its selection, search and category list. This is why
    // the code that opens a message box keeps a QPointer to the window across the call.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(app->kListEntries());
    resize(480, 400);
    setMinimumSize(420, 250);
    app->SetWindowRole(this, WindowRole::EntryList);
    QMenuBar* menuBar = app->BuildMenuBar(this);

    mSearch = new QLineEdit(this);
    mSearch->setPlaceholderText(app->kLabelSearch());
    mSearch->setClearButtonEnabled(true);
    const qreal ratio = devicePixelRatioF();
    using ListIcons::Shape;
    using ListIcons::Tint;
    mSearchButton =
        ToolButton(this, GetIcon(ListIcons::TintedPixmap(Shape::Search, Tint::Light, ratio)),
                   app->kButtonlSearch());
    mRefreshButton =
        ToolButton(this, GetIcon(ListIcons::TintedPixmap(Shape::Refresh, Tint::Dark, ratio)),
                   app->kCMMMenuReload());

    // The status filter: the compact button lies in front of the menu button,
    // the marker in front of both; the pointer swaps them.
    auto* statusPlace = new QWidget(this);
    statusPlace->setFixedSize(32, 24);
    mStatusBevelButton = new QToolButton(statusPlace);
    mStatusBevelButton->setGeometry(2, 1, 30, 22);
    mStatusBevelButton->setToolTip(app->kHelpStatus());
    mStatusBevelButton->setPopupMode(QToolButton::InstantPopup);
    mStatusBevelButton->setStyleSheet(
        QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    mStatusBevelButton->hide();
    mStatusOffButton = new QToolButton(statusPlace);
    mStatusOffButton->setGeometry(0, 0, 28, 24);
    mStatusOffButton->setAutoRaise(true);
    mStatusLine = new QFrame(statusPlace);
    mStatusLine->setGeometry(4, 1, 25, 1);
    mStatusLine->setAutoFillBackground(true);
    QPalette linePalette = mStatusLine->palette();
    linePalette.setColor(QPalette::Window, QColor(127, 127, 127));
    mStatusLine->setPalette(linePalette);
    mStatusLine->hide();
    mStatusBevelButton->lower();
    mStatusLine->raise();
    auto* filterMenu = new QMenu(mStatusBevelButton);
    const QList<QPair<QString, QString>> filters = {
        {QStringLiteral("None"), app->kStatusNoFilter()},
        {QStringLiteral("Draft"), app->kStatusDraft()},
        {QStringLiteral("Publish"), app->kStatusPublish()},
        {QStringLiteral("Future"), app->kStatusFuture()}};
    for (const auto& [word, caption] : filters) {
        // The word is copied into the lambda under its own name because a structured binding
        // cannot be captured portably by plain name. The action itself puts the marker away and
        // brings the compact button back, since StatusHover ignores the pointer leaving while the
        // menu button is held down by its menu.
        filterMenu->addAction(caption, this, [this, word = word] {
            SetFilter(word);
            mStatusLine->hide();
            mStatusOffButton->show();
        });
    }
    mStatusBevelButton->setMenu(filterMenu);
    ShowFilterIcon();
    mStatusOffButton->installEventFilter(this);
    mStatusBevelButton->installEventFilter(this);
    mPosLabel = new QLabel(QStringLiteral("0 - 0 / 00"), this);
    mPosLabel->setAlignment(Qt::AlignCenter);
    mPosLabel->setMinimumWidth(109);
    mPrevious = ToolButton(this, QIcon(LeftArrowOff()), app->kGoBack());
    mNext = ToolButton(this, QIcon(RightArrowOff()), app->kGoFoward());
    mAdminButton = ToolButton(this, QIcon(AdminScreenIconSmall()), app->kViewAdminScreen());

    auto* list = new ListParts::StripedList(this);
    mList = list;
    mList->setColumnCount(4);
    mList->setHeaderLabels(
        {QStringLiteral("   "), app->kTitle(), app->kHeaderCategory(), app->kAuthoredOn()});
    mList->header()->setStretchLastSection(false);
    // The title column takes whatever width is left over, so its saved width has no use and
    // ApplyPrefs passes over it.
    mList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    mList->setColumnWidth(0, 25);
    mList->setColumnWidth(2, 120);
    mList->setColumnWidth(3, 140);
    mList->installEventFilter(this);
    // The list view only notices the drag gesture; StartDrag decides whether the selection may be
    // dragged and builds the data.
    list->DragStarter = [this] { StartDrag(); };

    mWheel = ListParts::BusyWheel(mList);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(3, 3, 7, 3);
    top->setSpacing(4);
    top->addWidget(mSearch, 1);
    top->addWidget(mSearchButton);
    top->addWidget(mRefreshButton);
    top->addWidget(statusPlace);
    top->addWidget(mPosLabel);
    top->addWidget(mPrevious);
    top->addWidget(mNext);
    top->addWidget(mAdminButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addWidget(mList, 1);

    mSearchTimer = new QTimer(this);
    mSearchTimer->setSingleShot(true);
    mSearchTimer->setInterval(200);
    connect(mSearchTimer, &QTimer::timeout, this, [this] {
        if (mSearch->hasFocus() && !mSearch->text().isEmpty())
            ListEntries(0, currentLimit, false, mSearch->text());
    });
    // Typing only tints the search button. A field the user empties (its
    // clear button, or deleting the text) drops the search in force and shows
    // every entry again. Return with text starts the search 200 ms later, if
    // the field still has the focus then: leaving it by Tab starts none.
    connect(mSearch, &QLineEdit::textChanged, this, &EntryListWindow::SetSearchTint);
    // textEdited is sent for the user's changes and not for those made by code, so the
    // mSearch->clear() in ListEntries does not come back here and start a further load.
    connect(mSearch, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty())
            return;
        // Read before the clear below: emptying a field whose text was never searched for must not
        // cause a reload, as the list already shows the unsearched entries.
        const bool searched = !InSearchString.isEmpty();
        InSearchString.clear();
        if (searched) {
            // ListEntries would return without doing anything during a load, so the wish is noted
            // for SetEntriesList_Action: from the first page, without a search.
            if (InThread) {
                mPendingReload = true;
                mPendingKeepsSearch = false;
            } else {
                ListEntries(0, currentLimit, false, QString());
            }
        }
    });
    connect(mSearch, &QLineEdit::returnPressed, this, [this] {
        if (mSearch->hasFocus() && !mSearch->text().isEmpty())
            mSearchTimer->start();
        // Return in an empty field forgets the search but loads nothing by itself; the next load
        // is the one that goes out without it.
        if (mSearch->text().isEmpty())
            InSearchString.clear();
    });
    connect(mSearchButton, &QToolButton::clicked, this, [this] {
        if (!mSearch->text().isEmpty())
            ListEntries(0, currentLimit, false, mSearch->text());
    });
    connect(mRefreshButton, &QToolButton::clicked, this, [this] { RefreshMe(false); });
    connect(mPrevious, &QToolButton::clicked, this, [this] {
        // A step back never goes below the start: from offset 30 with limit 40 it lands on 0. The
        // empty search text passed here means "keep the search in force", not "drop it".
        if (currentOffset > 0)
            ListEntries(qMax(0, currentOffset - currentLimit), currentLimit, false, QString());
    });
    connect(mNext, &QToolButton::clicked, this, [this] {
        // With limit 40 and 123 results, offset 80 may move on to 120, but from 120 the sum 160 is
        // past the total and the click does nothing. The test stays here because the arrow's icon
        // changes while the button remains clickable.
        if (currentOffset + currentLimit < totalResults)
            ListEntries(currentOffset + currentLimit, currentLimit, false, QString());
    });
    connect(mAdminButton, &QToolButton::clicked, this, [this] {
        const QString admin = App()->AdminCGI;
        if (admin.isEmpty() || !EntryList::IsWebAddress(admin)) {
            QApplication::beep();
            return;
        }
        App()->OpenURL(this, QUrl(admin + QStringLiteral("?__mode=list&_type=entry&blog_id=") +
                                  QString::number(BlogID)));
    });
    connect(mList, &QTreeWidget::customContextMenuRequested, this,
            &EntryListWindow::ShowContextMenu);
    // A double-click that hits no row does nothing.
    connect(mList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item)
            DoEdit(0);
    });

    mPrefsTimer = new QTimer(this);
    mPrefsTimer->setSingleShot(true);
    // Each move or resize restarts the timer, so dragging the window writes the state file once,
    // 50 ms after the last event, and not at every step.
    mPrefsTimer->setInterval(50);
    connect(mPrefsTimer, &QTimer::timeout, this, &EntryListWindow::SetPrefs);

    app->AddMenuHandler(this, QStringLiteral("FileClose"), [this] {
        // The close command takes an open Quick Look first and leaves the list alone; a second use
        // then closes the list itself.
        if (QuickLookView && QuickLookView->isVisible()) {
            QuickLookView->close();
            QuickLookView = nullptr;
        } else {
            close();
        }
        return true;
    });
    app->AddMenuHandler(this, QStringLiteral("PanelsMinimize"), [this] {
        showMinimized();
        return true;
    });
    app->AddMenuHandler(this, QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
    app->AddMenuHandler(this, QStringLiteral("FileQuickLook"), [this] {
        ShowQuickLook();
        return true;
    });
    // Quick Look and its separator show from the first time exactly one row
    // is selected, and stay shown.
    app->SetEnableMenuItemsHandler(this, [this] {
        const bool one = SelectedTags().size() == 1;
        for (MenuItem* item : {FileQuickLook(), QLSeparator()}) {
            if (!item)
                continue;
            if (one)
                item->SetVisible(true);
            item->SetEnabled(one);
        }
    });

    // Ctrl+R, Ctrl+Left and Ctrl+Right act wherever the focus is in the window.
    auto shortcut = [this](QKeySequence keys, std::function<void()> action) {
        auto* act = new QAction(this);
        act->setShortcut(keys);
        act->setShortcutContext(Qt::WindowShortcut);
        connect(act, &QAction::triggered, this, action);
        addAction(act);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { RefreshMe(false); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { mPrevious->click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { mNext->click(); });

    // Runs after the list and the timer exist, as it sets column widths and its resize and move
    // can lead to events that use both.
    ApplyPrefs();
    mList->setFocus();
}

EntryListWindow::~EntryListWindow() {
    if (class App* app = App())
        app->ListWindowRef = 0;
}

// Restores size, position and column widths. A file that is missing or cannot be decoded leaves
// the constructor's defaults standing, and either way SetPrefs may write from then on.
void EntryListWindow::ApplyPrefs() {
    QFile file(App()->GetPreferencesFile(QStringLiteral("listwindow.prefs")));
    if (file.open(QIODevice::ReadOnly)) {
        if (std::optional<EntryList::WindowState> state =
                EntryList::DecodeWindowState(file.readAll())) {
            // At least the minimum size, at most the available screen, and
            // kept on it: the client area's origin is what the file holds.
            QSize size(qMax(state->Width, minimumWidth()), qMax(state->Height, minimumHeight()));
            const QRect area =
                WindowPlacement::AvailableAreaFor(QRect(QPoint(state->Left, state->Top), size));
            // An empty area means no usable screen was found; bounding by it would shrink the
            // window to nothing, so the size is left as it is.
            if (!area.isEmpty())
                size = size.boundedTo(area.size());
            resize(size);
            WindowPlacement::Restore(this, QPoint(state->Left, state->Top));
            const QStringList widths = state->ColumnWidths.split(QLatin1Char(','));
            for (int column = 0; column < widths.size() && column < 4; ++column) {
                bool ok = false;
                const int width = widths[column].toInt(&ok);
                // For "25,300,120,140" columns 0, 2 and 3 get 25, 120 and 140, and the 300 is
                // skipped because column 1 stretches. A piece that is no number, or not above
                // zero, leaves that column's default width.
                if (ok && width > 0 && column != 1)
                    mList->setColumnWidth(column, qMin(width, OutsideNumbers::kMaxLength));
            }
        }
    }
    mSetupPos = true;
}

void EntryListWindow::SetPrefs() {
    // Before ApplyPrefs has finished, a save would overwrite the stored state with the
    // constructor's default size.
    if (!mSetupPos)
        return;
    EntryList::WindowState state;
    state.Width = width();
    state.Height = height();
    const QPoint origin = WindowPlacement::Origin(this);
    state.Top = origin.y();
    state.Left = origin.x();
    QStringList widths;
    for (int column = 0; column < 4; ++column)
        widths << QString::number(mList->columnWidth(column));
    state.ColumnWidths = widths.join(QLatin1Char(','));
    App()->WriteStateFile(App()->GetPreferencesFile(QStringLiteral("listwindow.prefs")),
                          QString::fromUtf8(EntryList::EncodeWindowState(state)));
}

void EntryListWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    mPrefsTimer->start();
}

void EntryListWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ListParts::CentreWheel(mWheel, mList);
    if (mPrefsTimer)
        mPrefsTimer->start();
}

void EntryListWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Acts on gaining activation only; when the window loses it, both references are left as they
    // are.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        App()->ActiveWindow = this;
        App()->ListWindowRef = App::WindowHandle(this);
    }
}

void EntryListWindow::closeEvent(QCloseEvent* event) {
    SetPrefs();
    App()->ListWindowRef = 0;
    // StartLoad raises the serial before using it, so numbering begins at 1 and no load in flight
    // carries 0.
    mLoadSerial = 0; // a reply still on its way is dropped
    QWidget::closeEvent(event);
}

// Watches the two filter buttons for the pointer and the list for keys. Returning true consumes a
// key, so the tree does not also act on it, for example by changing the selection on Space.
bool EntryListWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == mStatusOffButton || watched == mStatusBevelButton) &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        StatusHover(watched, event->type());
    if (watched == mList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Backspace takes the same path as the menu's Delete, including its confirmation
        // question.
        if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::ControlModifier)) {
            DoCMMAction(QStringLiteral("Delete"));
            return true;
        }
        // Space and Escape close an open Quick Look from the list too, as
        // they close the asset preview; Space opens it again.
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape) && QuickLookView &&
            QuickLookView->isVisible()) {
            QuickLookView->close();
            QuickLookView = nullptr;
            return true;
        }
        if (key->key() == Qt::Key_Space) {
            const QStringList tags = SelectedTags();
            // Space opens Quick Look for exactly one published row. In other cases the key goes on
            // to the tree's normal handling.
            if (tags.size() == 1 &&
                EntryList::IsPublished(EntryList::ParseRowTag(tags[0]).Status)) {
                ShowQuickLook();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Starts a page load unless one is running, in which case the request is dropped and the result is
// still true. Callers whose request must survive a running load set mPendingReload themselves
// instead of calling this.
bool EntryListWindow::ListEntries(int offset, int limit, bool show, const QString& search) {
    if (InThread)
        return true;
    EntryList::PageQuery query;
    query.Offset = offset;
    query.Limit = limit;
    // An empty argument keeps the search in force, so a caller that wants to drop the search has
    // to clear InSearchString before it calls.
    query.Search = search.isEmpty() ? InSearchString : search;
    // With no search left, text the user typed but did not search for is removed, so the field
    // does not suggest that the list is filtered by it.
    if (query.Search.isEmpty())
        mSearch->clear();
    StartLoad(query, show);
    return true;
}

// Gathers the inputs on the main thread and starts the worker. Without a client it beeps and
// returns before changing offset, limit or busy state, so the list on screen still matches its
// position text.
void EntryListWindow::StartLoad(const EntryList::PageQuery& requested, bool show) {
    class App* app = App();
    if (!app->DataAPI)
        app->InitAPI();
    EntryList::LoadInputs inputs;
    inputs.Client = app->DataAPI.get();
    if (!inputs.Client) {
        QApplication::beep();
        return;
    }
    // Stored at the start because SetEntriesList_Action works out the position text and arrows
    // from these values when the reply arrives.
    currentOffset = requested.Offset;
    currentLimit = requested.Limit > 0 ? requested.Limit : 40;
    if (!app->APICache)
        app->APICache = std::make_shared<ResponseCache>();
    inputs.Cache = app->APICache;
    inputs.EndPoint = app->Endpoint;
    inputs.BlogID = BlogID;
    // Once a load has brought the category list, later loads for the same blog skip that request;
    // SwitchBlog resets it when the blog or endpoint changes.
    inputs.NeedCategories = !Categories.has_value();
    inputs.Query = requested;
    inputs.Query.Limit = currentLimit;
    // The filter and the force flag come from the window, whatever the passed query holds. The
    // flag is good for one load: Reload sets it, and it is cleared here so that turning pages
    // afterwards does not force the server again.
    inputs.Query.Filter = CurrentFilter;
    inputs.Query.Force = ThreadForce;
    ThreadForce = false;
    // Remembered so that turning pages, changing the filter or reloading after a command can
    // repeat the search without its text being passed along.
    if (!inputs.Query.Search.isEmpty())
        InSearchString = inputs.Query.Search;

    setWindowTitle(Texts::WithBlogName(app->kListEntries(), BlogName));
    if (show) {
        this->show();
        raise();
        activateWindow();
    }
    // Must be set before ShowBusy, which goes on to SetSearchTint, and that reads InThread to
    // choose the search button's tint.
    InThread = true;
    ShowBusy(true);
    // The serial names this load, and the blog and endpoint noted below say what it was for. The
    // reply handler compares all three with the window's state at that time before it uses the
    // reply.
    const quint64 serial = ++mLoadSerial;
    mLoadBlogID = BlogID;
    mLoadEndPoint = EndPoint;
    QPointer<EntryListWindow> window(this);
    QThread* worker = QThread::create([inputs, serial, window] {
        EntryList::LoadResult result;
        // An exception leaving a thread's function would end the program. Turning it into an error
        // reply also makes sure the main thread hears back, for InThread is cleared only there and
        // no further load could start without it.
        try {
            result = EntryList::RunPageLoad(inputs);
        } catch (...) {
            result.Reply =
                QJsonObject{{QStringLiteral("error"),
                             QJsonObject{{QStringLiteral("code"), 500},
                                         {QStringLiteral("message"), QStringLiteral("Unknown")}}}};
        }
        // Queued to the application object and not to the window, because the window may be
        // destroyed while the worker runs. The QPointer is tested inside the queued call, on the
        // main thread, where the window is also destroyed.
        QMetaObject::invokeMethod(
            qApp,
            [window, serial, result] {
                if (window)
                    window->SetEntriesList_Action(serial, result.Reply, result.Categories);
            },
            Qt::QueuedConnection);
    });
    DetachedThreads::Start(worker);
}

// Receives the outcome of a load on the main thread. It sorts out, in this order, a closed list, a
// changed blog, a failed load and a page to show; a reload that was asked for meanwhile comes
// last.
void EntryListWindow::SetEntriesList_Action(quint64 serial, const QJsonObject& reply,
                                            const std::optional<QJsonArray>& categories) {
    if (serial != mLoadSerial)
        return; // the list has been closed
    // Cleared before anything below can call Reload, which would otherwise only note the request
    // again and load nothing.
    InThread = false;
    ShowBusy(false);
    if (mLoadBlogID != BlogID || mLoadEndPoint != EndPoint) {
        // The list was pointed at another blog meanwhile: its reload runs now.
        mPendingReload = mPendingReload.value_or(true);
        const bool fromStart = *mPendingReload;
        mPendingReload.reset();
        Reload(fromStart, mPendingKeepsSearch);
        return;
    }
    class App* app = App();
    if (!reply.value(QStringLiteral("items")).isArray()) {
        QApplication::beep();
        // The error box lets events run while it is up, so the user can close the list and have it
        // deleted before the next line is reached.
        const QPointer<EntryListWindow> open(this);
        ShowErrorWithReason(this, Lists::LoadFailure(app->kErrorEntriesNotLoaded(),
                                                     app->kErrorEntriesOfUnnamedBlogNotLoaded(),
                                                     BlogName, BlogID, EndPoint, reply));
        if (!open || !open->isVisible())
            return; // closed while the box was up
        emit LoadEnded();
        // The window closes after a failed load, so a waiting reload is given up and not started.
        if (mPendingReload) {
            mPendingReload.reset();
        }
        close();
        return;
    }
    // If this load brought no categories, the earlier list stays. If there was none, Categories
    // remains unset, rows show "-" for now, and the next load asks for them again.
    if (categories)
        Categories = categories;
    const QHash<QString, QString> map = EntryList::CategoryMap(Categories.value_or(QJsonArray()));
    mList->clear();
    totalResults = OutsideNumbers::JsonInteger<int>(reply.value(QStringLiteral("totalResults")));
    int unread = 0;
    const QList<EntryList::EntryRow> rows = EntryList::MakeRows(
        reply.value(QStringLiteral("items")).toArray(), map, app->kUntitled(), &unread);
    QList<QTreeWidgetItem*> items;
    for (const EntryList::EntryRow& row : rows) {
        auto* item = new QTreeWidgetItem({row.Status, row.Title, row.Category, row.Date});
        // The status picture stands beside the server's raw status word in the narrow first
        // column. A status outside the three known ones gets an empty picture.
        item->setIcon(0, QIcon(StatusPicture(row.Status)));
        item->setData(0, kTagRole, row.Tag);
        for (int column : {0, 2, 3})
            item->setForeground(column, QColor(96, 96, 96));
        item->setToolTip(1, Lists::PlainToolTip(row.Title));
        items.append(item);
    }
    mList->addTopLevelItems(items);
    // ShowBusy turned both arrows off when the load began; only here, with the new total known,
    // are they given their real state.
    const EntryList::Position position =
        EntryList::PagePosition(currentOffset, currentLimit, totalResults);
    mPosLabel->setText(
        EntryList::PositionWithUnread(position.Text, unread, app->kEntriesNotRead()));
    mPrevious->setIcon(QIcon(position.Previous ? LeftArrow() : LeftArrowOff()));
    mNext->setIcon(QIcon(position.Next ? RightArrow() : RightArrowOff()));
    emit LoadEnded();
    // The finished page has been shown and LoadEnded sent before the noted reload starts, so
    // listeners hear of the first load's end separately from the second.
    if (mPendingReload) {
        const bool fromStart = *mPendingReload;
        mPendingReload.reset();
        Reload(fromStart, mPendingKeepsSearch);
    }
}

void EntryListWindow::ShowBusy(bool busy) {
    ListParts::ShowBusy(mWheel, mList, mPosLabel, busy);
    // The wheel serves page loads and row commands alike. A load that ends while a command still
    // runs must leave it turning, which is why mActions is asked too.
    mWheel->setVisible(busy || mActions > 0);
    if (busy) {
        mPrevious->setIcon(QIcon(LeftArrowOff()));
        mNext->setIcon(QIcon(RightArrowOff()));
    }
    mRefreshButton->setIcon(GetIcon(ListIcons::TintedPixmap(
        ListIcons::Shape::Refresh, busy ? ListIcons::Tint::Light : ListIcons::Tint::Dark,
        devicePixelRatioF())));
    SetSearchTint();
}

void EntryListWindow::SetSearchTint() {
    // The button is dark only when a click would do something: there is text to search for and no
    // load is running to turn the request away.
    const bool dark = !InThread && !mSearch->text().isEmpty();
    mSearchButton->setIcon(GetIcon(ListIcons::TintedPixmap(
        ListIcons::Shape::Search, dark ? ListIcons::Tint::Dark : ListIcons::Tint::Light,
        devicePixelRatioF())));
}

QPixmap EntryListWindow::FilterIcon() const {
    if (CurrentFilter.compare(QStringLiteral("Draft"), Qt::CaseInsensitive) == 0)
        return DraftIconSmall();
    if (CurrentFilter.compare(QStringLiteral("Publish"), Qt::CaseInsensitive) == 0)
        return PublishingIconSmall();
    if (CurrentFilter.compare(QStringLiteral("Future"), Qt::CaseInsensitive) == 0)
        return FutureIconSmall();
    return GetIcon(ListIcons::TintedPixmap(ListIcons::Shape::Remove, ListIcons::Tint::Light,
                                           devicePixelRatioF()));
}

void EntryListWindow::ShowFilterIcon() {
    const QIcon icon(FilterIcon());
    mStatusBevelButton->setIcon(icon);
    mStatusOffButton->setIcon(icon);
    mStatusBevelButton->update();
}

// Swaps the compact filter button for the menu button as the pointer comes and goes. Entering the
// compact button hides it and shows the menu button; leaving the menu button reverses that.
void EntryListWindow::StatusHover(QObject* control, QEvent::Type type) {
    if (control == mStatusOffButton && type == QEvent::Enter) {
        mStatusOffButton->hide();
        mStatusBevelButton->show();
        mStatusLine->show();
    } else if (control == mStatusBevelButton && type == QEvent::Enter) {
        if (isActiveWindow())
            mStatusBevelButton->setIcon(QIcon(FilterIcon()));
        mStatusLine->show();
        mStatusLine->update();
    } else if (control == mStatusBevelButton && type == QEvent::Leave) {
        // Not while its menu is open: the pointer is over the menu then.
        if (mStatusBevelButton->isDown())
            return;
        ShowFilterIcon();
        mStatusBevelButton->hide();
        mStatusLine->hide();
        mStatusOffButton->show();
    }
}

// The user's own refresh: it drops the search in force, unlike the reloads after a filter change
// or a command, which keep it.
void EntryListWindow::RefreshMe(bool fromStart) {
    Reload(fromStart, false);
}

// Asks for fresh entries, now or as soon as the running load ends. Only one waiting request is
// held, and a later call replaces the page and search choice of an earlier one.
void EntryListWindow::Reload(bool fromStart, bool keepSearch) {
    if (!keepSearch)
        InSearchString.clear();
    // Set before the InThread test on purpose: the running load has already taken its copy of the
    // flag, so this value waits for the noted reload and forces that one.
    ThreadForce = true;
    if (InThread) {
        mPendingReload = fromStart;
        mPendingKeepsSearch = keepSearch;
        return;
    }
    ListEntries(fromStart ? 0 : currentOffset, currentLimit, false, QString());
}

void EntryListWindow::SwitchBlog(const QString& title, int blogID, const QString& blogName,
                                 const QString& endPoint) {
    setWindowTitle(title);
    // Category ids belong to one blog on one server, so a list kept across the switch would give
    // the new entries wrong labels. Choosing the same blog again keeps the list and saves a
    // request.
    if (blogID != BlogID || endPoint != EndPoint)
        Categories.reset();
    // Changed at once, even during a load. The difference from mLoadBlogID and mLoadEndPoint is
    // how the reply handler recognizes that the arriving page is for the former blog.
    BlogID = blogID;
    BlogName = blogName;
    EndPoint = endPoint;
    InSearchString.clear();
    if (InThread) {
        // Runs when the load ends; that load's reply belongs to the old blog.
        mPendingReload = true;
        mPendingKeepsSearch = false;
        return;
    }
    ListEntries(0, currentLimit, false, QString());
}

void EntryListWindow::SetFilter(const QString& filter) {
    // Choosing the filter already in force, in whatever case it is written, only redraws the icon
    // and causes no request.
    const bool changed = CurrentFilter.compare(filter, Qt::CaseInsensitive) != 0;
    if (changed)
        CurrentFilter = filter;
    ShowFilterIcon();
    // A new filter reloads the first page with the search in force; during a
    // load the reload runs when it ends.
    if (changed)
        Reload(true, true);
}

QStringList EntryListWindow::SelectedTags() const {
    QStringList tags;
    // Goes through the rows from top to bottom so that the tags come in list order. Commands that
    // act on the first tag, or open several entries in turn, depend on this and not on the order
    // in which rows were clicked.
    for (int row = 0; row < mList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = mList->topLevelItem(row);
        if (item->isSelected())
            tags << item->data(0, kTagRole).toString();
    }
    return tags;
}

void EntryListWindow::FillContextMenu(QMenu& menu) const {
    class App* app = App();
    const QStringList words = EntryList::ContextMenuWords(SelectedTags());
    for (const QString& word : words) {
        if (word == QStringLiteral("-")) {
            menu.addSeparator();
            continue;
        }
        QString caption;
        if (word == QStringLiteral("Edit"))
            caption = app->kCMMMenuEdit();
        else if (word == QStringLiteral("View"))
            caption = app->kHelpViewPage();
        else if (word == QStringLiteral("GoMT"))
            caption = app->kViewAdminScreen();
        else if (word == QStringLiteral("Publish"))
            caption = app->kSetStatusPublish();
        else if (word == QStringLiteral("Draft"))
            caption = app->kSetStatusDraft();
        else if (word == QStringLiteral("Future"))
            caption = app->kSetStatusFuture();
        else if (word == QStringLiteral("Delete"))
            caption = app->kSetStatusDelete();
        else
            caption = app->kCMMMenuReload();
        // The untranslated word travels with the action, so ShowContextMenu can act on it whatever
        // language the caption is in.
        menu.addAction(caption)->setData(word);
    }
}

void EntryListWindow::ShowContextMenu(const QPoint& where) {
    QMenu menu(this);
    FillContextMenu(menu);
    // The list reports the click in its viewport's coordinates, so the viewport does the mapping
    // to the screen. A menu dismissed without a choice returns null.
    QAction* chosen = menu.exec(mList->viewport()->mapToGlobal(where));
    if (!chosen)
        return;
    const QString word = chosen->data().toString();
    if (word == QStringLiteral("Reload"))
        RefreshMe(false);
    else
        DoCMMAction(word);
}

// Beeps and opens nothing unless the text passes IsWebAddress. Permalinks come from the server, so
// they are tested here before they are handed to the system.
void EntryListWindow::OpenAddress(const QString& url) {
    if (!EntryList::IsWebAddress(url)) {
        QApplication::beep();
        return;
    }
    App()->OpenURL(this, QUrl(url));
}

// Carries out a menu word on the selected rows. Edit, View and GoMT finish at once; the other
// words ask for confirmation, send one request per entry on a worker and end in CMMActionDone. The
// result is true on every path, even when nothing was done.
bool EntryListWindow::DoCMMAction(const QString& word) {
    class App* app = App();
    // The entries the command acts on are those selected when it starts.
    const QStringList tags = SelectedTags();
    if (tags.isEmpty())
        return true;
    if (word == QStringLiteral("Edit")) {
        OpenEntry(tags.first());
        return true;
    }
    if (tags.size() == 1 && (word == QStringLiteral("View") || word == QStringLiteral("GoMT"))) {
        const EntryList::RowTag tag = EntryList::ParseRowTag(tags.first());
        if (word == QStringLiteral("View"))
            OpenAddress(tag.Permalink);
        else if (!app->AdminCGI.isEmpty())
            OpenAddress(app->AdminCGI + QStringLiteral("?__mode=view&_type=entry&blog_id=") +
                        QString::number(BlogID) + QStringLiteral("&id=") + QString::number(tag.ID));
        else
            QApplication::beep();
        return true;
    }
    // With several rows selected these two words do nothing. They have to stop here, because
    // everything below treats a word other than "Delete" as a status to set.
    if (word == QStringLiteral("View") || word == QStringLiteral("GoMT"))
        return true;
    const bool remove = word == QStringLiteral("Delete");
    const QString count = QString::number(tags.size());
    // The question counts the selected rows, while fewer may be sent: with three rows selected of
    // which one is already Draft, setting Draft asks about 3 and sends 2.
    const QString message = remove
                                ? App::Translate(app->kConfirmInListDelete(), count)
                                : App::Translate(app->kConfirmInList(), count, StatusLabel(word));
    QPointer<EntryListWindow> self(this);
    const QString answer = app->MessageBox(
        this, message, true, remove ? app->kMessageDeleteDesc() : QString(), QStringLiteral("OK"),
        QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
    if (!self)
        return true; // closed while the question was asked
    if (answer != QStringLiteral("OK")) {
        QApplication::beep();
        return true;
    }
    // Worked out from the tags read before the question, so a list that changed while the box was
    // up does not alter what the user agreed to. Empty means that the selected entries all have
    // the status already.
    const QList<qint32> ids = EntryList::IdsToSend(tags, word);
    if (ids.isEmpty()) {
        app->MessageBox(this, app->kMessageNoChanges(), false, QString(), QStringLiteral("OK"),
                        QString(), QString(), QStringLiteral("Caution"));
        return true;
    }
    if (!app->DataAPI)
        app->InitAPI();
    const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
    if (!client) {
        QApplication::beep();
        return true;
    }
    ShowActionBusy(+1);
    // Copied because SwitchBlog may change BlogID while the worker is still sending; the ids
    // belong to the blog shown when the command began.
    const qint32 blogID = BlogID;
    OffThreadCall::Run(
        this,
        [client, ids, blogID, remove, word] {
            QList<QJsonObject> replies;
            // The requests go out one after another and each adds exactly one reply, so replies[n]
            // answers ids[n]. CMMActionDone relies on that pairing. A null change marks a delete,
            // while a status change passes an object with the new word.
            for (qint32 id : ids) {
                if (remove) {
                    replies << client->UpdateEntry(blogID, nullptr, id);
                } else {
                    QJsonObject change{{QStringLiteral("status"), word}};
                    replies << client->UpdateEntry(blogID, &change, id);
                }
            }
            return replies;
        },
        [this, ids, remove, word](const QList<QJsonObject>& replies) {
            ShowActionBusy(-1);
            CMMActionDone(ids, replies, remove, word);
        });
    return true;
}

// Goes through the outcomes one by one: a success updates the open editors, a failure shows its
// message. Then the successes are reported together and the list is reloaded.
void EntryListWindow::CMMActionDone(const QList<qint32>& ids, const QList<QJsonObject>& replies,
                                    bool remove, const QString& word) {
    class App* app = App();
    QPointer<EntryListWindow> self(this);
    int successes = 0;
    for (qsizetype at = 0; at < ids.size(); ++at) {
        const qint32 id = ids[at];
        // value() gives an empty object if there is no reply at this position. It has no "id", so
        // the entry is counted as failed and not as changed.
        const QJsonObject reply = replies.value(at);
        if (reply.contains(QStringLiteral("id"))) {
            ++successes;
            // Open editors of the entry follow the server.
            for (QWidget* editor : EditorsOf(id)) {
                if (remove)
                    CallEntryPoint<void>(app->EntryPoints.EntryDeleted, editor);
                else
                    CallEntryPoint<void>(app->EntryPoints.EntryStatusChanged, editor, word);
            }
        } else {
            app->MessageBox(this, app->kErrorMessage(), false, EntryList::ErrorMessage(reply),
                            QStringLiteral("OK"), QString(), QString(), QStringLiteral("Caution"));
            if (!self)
                return; // closed while the message was shown
        }
    }
    if (successes > 0) {
        const QString done = QString::number(successes);
        if (remove)
            app->ReportCompletion(this, app->kMessageCompleteDelete(),
                                  App::Translate(app->kMessageDeleted(), done));
        else
            app->ReportCompletion(
                this, app->kMessageCompleteChanged(),
                App::Translate(app->kMessageStatusChanged(), done, StatusLabel(word)));
        if (!self)
            return;
    }
    // Once anything was sent, the list shows what the server now has, with
    // the search in force.
    Reload(false, true);
}

void EntryListWindow::ShowActionBusy(int change) {
    // A count and not a flag, because several commands may overlap: with two running, the first to
    // end leaves 1 and the wheel stays visible. Every +1 made before a worker starts must be
    // matched by a -1 when it ends.
    mActions = qMax(0, mActions + change);
    ListParts::CentreWheel(mWheel, mList);
    mWheel->setVisible(InThread || mActions > 0);
}

void EntryListWindow::StartDrag() {
    const QStringList tags = SelectedTags();
    // Only a single published row with a web address can be dragged, since the dropped text is a
    // link that readers must be able to follow.
    if (tags.size() != 1)
        return;
    const EntryList::RowTag tag = EntryList::ParseRowTag(tags.first());
    if (!EntryList::IsPublished(tag.Status) || !EntryList::IsWebAddress(tag.Permalink))
        return;
    QTreeWidgetItem* item = mList->selectedItems().value(0);
    if (!item)
        return;
    class App* app = App();
    auto* mime = new QMimeData();
    mime->setText(EntryList::DragLinkText(
        item->text(1), tag.Permalink, app->LinkInsertAsHTML,
        app->TextFormat.compare(QStringLiteral("Markdown"), Qt::CaseInsensitive) == 0));
    auto* drag = new QDrag(mList);
    // The drag takes ownership of the mime data. Only copying is offered below, so a drop target
    // cannot ask for the row to be moved out of the list.
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

// Previews the first selected row's permalink. Unlike the Space key, which also wants a published
// status, this tests only the address, so the menu command can reach an entry of another status
// that has one.
void EntryListWindow::ShowQuickLook() {
    const QStringList tags = SelectedTags();
    if (tags.isEmpty())
        return;
    const EntryList::RowTag tag = EntryList::ParseRowTag(tags.first());
    QTreeWidgetItem* item = mList->selectedItems().value(0);
    if (!EntryList::IsWebAddress(tag.Permalink)) {
        QApplication::beep();
        return;
    }
    class App* app = App();
    QuickLookWindow* preview = QuickLookWindow::Instance();
    preview->URLLabel()->setText(tag.Permalink);
    // A position remembered by the app is applied before the window is shown, so the preview does
    // not appear in one place and then jump to another.
    if (app->QLSetPos)
        preview->setGeometry(app->QLLeft, app->QLTop, app->QLWidth, app->QLHeight);
    preview->show();
    preview->raise();
    // Kept so that the close command, and Space or Escape in the list, can find and close the
    // preview.
    QuickLookView = preview;
    preview->CurrentURL = tag.Permalink;
    preview->CurrentTitle = item ? item->text(1) : QString();
    preview->QLProgressWheel()->show();
    preview->DoQL(tag.Permalink);
}

// Finds the open editors that hold the given entry. The blog and endpoint are compared as well as
// the id, since another blog or server may use the same number. If no EditorLink function is set
// the list is empty, and callers go on as if the entry were not open.
QList<QWidget*> EntryListWindow::EditorsOf(qint32 entryID) const {
    QList<QWidget*> editors;
    class App* app = App();
    if (!app->EntryPoints.EditorLink)
        return editors;
    for (QWidget* editor : app->ListedEditors()) {
        const std::optional<EditorEntryLink> link = app->EntryPoints.EditorLink(editor);
        if (link && EntryOpening::SameEntry(*link, BlogID, entryID, EndPoint))
            editors.append(editor);
    }
    return editors;
}

// Index 0 does not simply mean the first row: it stands for the first selected row, and for the
// top row only when none is selected. Other indexes name a row directly, and one out of range
// gives null and opens nothing.
void EntryListWindow::DoEdit(int index) {
    QTreeWidgetItem* row = nullptr;
    if (index == 0) {
        for (int at = 0; at < mList->topLevelItemCount() && !row; ++at)
            if (mList->topLevelItem(at)->isSelected())
                row = mList->topLevelItem(at);
        if (!row)
            row = mList->topLevelItem(0);
    } else {
        row = mList->topLevelItem(index);
    }
    if (row)
        OpenEntry(row->data(0, kTagRole).toString());
}

bool EntryListWindow::_FileOpen_Action() {
    // The rows selected when the command starts, even if opening changes the list.
    OpenEntries(SelectedTags());
    return true;
}

void EntryListWindow::OpenEntry(const QString& tag) {
    OpenEntries({tag});
}

// Opens entries by tag. Those already in an editor are brought to the front without a request,
// which keeps unsaved text from being doubled in a second editor; only the others are fetched.
void EntryListWindow::OpenEntries(const QStringList& tags) {
    class App* app = App();
    QList<qint32> ids;
    for (const QString& tag : tags) {
        const qint32 id = EntryList::ParseRowTag(tag).ID;
        if (const QList<QWidget*> open = EditorsOf(id); !open.isEmpty()) {
            QWidget* editor = open.first();
            editor->show();
            editor->raise();
            editor->activateWindow();
            continue;
        }
        ids << id;
    }
    if (ids.isEmpty())
        return;
    if (!app->DataAPI)
        app->InitAPI();
    const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
    // Tested before the requests are made, because replies would be of no use without a function
    // that can open them.
    if (!client || !app->EntryPoints.OpenServerEntry) {
        QApplication::beep();
        return;
    }
    ShowActionBusy(+1);
    const qint32 blogID = BlogID;
    OffThreadCall::Run(
        this,
        [client, blogID, ids] {
            QList<QJsonObject> replies;
            for (qint32 id : ids)
                replies << client->GetEntry(blogID, id, true);
            return replies;
        },
        [this, ids](const QList<QJsonObject>& replies) {
            ShowActionBusy(-1);
            // The editors open in the order asked for.
            QPointer<EntryListWindow> self(this);
            // The window is checked again at every turn: opening one entry may show an error box,
            // and the user can close the list while it is up. The remaining replies are then
            // dropped.
            for (qsizetype at = 0; at < ids.size() && self; ++at)
                OpenEntryReply(ids[at], replies.value(at));
        });
}

void EntryListWindow::OpenEntryReply(qint32 id, const QJsonObject& reply) {
    class App* app = App();
    // Another open of the same entry may have made its editor meanwhile.
    if (const QList<QWidget*> open = EditorsOf(id); !open.isEmpty()) {
        QWidget* editor = open.first();
        editor->show();
        editor->raise();
        editor->activateWindow();
        return;
    }
    if (!app->EntryPoints.OpenServerEntry) {
        QApplication::beep();
        return;
    }
    OpenInEditor(this, reply);
}

// Prepares a server reply and hands the result to the app's editor function. It uses no member of
// the list window; parent serves only to place the error box. Null means that no editor was
// opened.
QWidget* EntryListWindow::OpenInEditor(QWidget* parent, const QJsonObject& reply) {
    class App* app = App();
    if (!app || !app->EntryPoints.OpenServerEntry)
        return nullptr;
    // The settings and the two text converters are passed in as values and callbacks, so
    // PrepareEntry gets what it needs from the app through this one structure.
    EntryOpening::Inputs inputs;
    inputs.TemplateText = app->GetTemplate().value(1);
    inputs.HTMLToMarkdownSetting =
        app->HTMLToMarkdown.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    inputs.OgImageCF = app->OgImageCF;
    inputs.Convert.ConvertBreaks = [app](const QString& text) {
        return app->ConvertBreaks(ConversionSource::FromText(text));
    };
    inputs.Convert.HTMLToMarkdown = [app](const QString& text) {
        return app->HTMLToMarkdownText(ConversionSource::FromText(text));
    };
    const EntryOpening::Prepared prepared = EntryOpening::PrepareEntry(reply, inputs);
    // Preparation failed, so its reason is shown and no editor is made. A null editor further down
    // has no reason text to give, hence the plain beep there.
    if (!prepared.OK) {
        app->MessageBox(parent, app->kErrorMessage(), false, prepared.Error, QStringLiteral("OK"),
                        QString(), QString(), QStringLiteral("Caution"));
        return nullptr;
    }
    QWidget* editor = app->EntryPoints.OpenServerEntry(prepared.Fill);
    if (!editor)
        QApplication::beep();
    return editor;
}
