/*
 * Shows the image assets of a blog page by page, and lets the user search, preview, open, copy,
 * drag, delete and upload them. Slow requests run on worker threads and hand their result to the
 * main thread, where SetList_Action fills the list. Each row keeps its whole AssetRow in the item,
 * and the actions read it from there. InThread admits one load at a time; a reload or search
 * wanted meanwhile waits in mPending. The window is to be made through Instance, because
 * Event_Open sets the blog and the client that the loads need.
 */
#include "assets/AssetManagerWindow.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "app/ServerErrorBox.h"
#include "assets/AssetPropertiesWindow.h"
#include "assets/AssetThumbnails.h"
#include "assets/Watcher.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "lists/ListIcons.h"
#include "lists/ListParts.h"
#include "lists/ListRows.h"
#include "platform/DesktopScripts.h"
#include "platform/DetachedThreads.h"
#include "platform/OffThreadCall.h"
#include "platform/OutsideNumbers.h"
#include "platform/WindowPlacement.h"
#include "texts/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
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
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The one window of this kind. The window deletes itself on close, and the QPointer then turns
// null by itself, so the next call of Instance builds a new one.
QPointer<AssetManagerWindow> gManager;

// Stored on column 0 of every item. Paths and addresses must be read from this record, since the
// text in the path column is the decoded form for display.
constexpr int kRowRole = Qt::UserRole + 1; // the AssetManager::AssetRow
constexpr int kRowHeight = 47;
constexpr int kThumb = 45;

using ListParts::ToolButton;

// The search and reload shapes of the list windows, in the dark grey
// (something to act on) or the light one (nothing, or a page loading).
QIcon TintedIcon(ListIcons::Shape shape, bool dark, const QWidget* widget) {
    return QIcon(ListIcons::TintedPixmap(
        shape, dark ? ListIcons::Tint::Dark : ListIcons::Tint::Light, widget->devicePixelRatioF()));
}

// Has the shape of a server's error reply, so that an exception in the worker takes the same way
// through SetList_Action as a refusal: the "error" member alone makes the load count as failed.
QJsonObject UnknownError() {
    return QJsonObject{{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("code"), QStringLiteral("500")},
                                    {QStringLiteral("message"), QStringLiteral("Unknown")}}}};
}

} // namespace

AssetManagerWindow* AssetManagerWindow::Existing() {
    return gManager.data();
}

AssetManagerWindow* AssetManagerWindow::Instance() {
    if (!gManager) {
        // The pointer is set before Event_Open runs, so whatever asks Existing while the window
        // opens already finds it. The constructor only builds and connects the widgets; settings,
        // placement and the first load come with Event_Open.
        gManager = new AssetManagerWindow();
        gManager->Event_Open();
    }
    return gManager.data();
}

AssetManagerWindow::AssetManagerWindow() : QWidget(nullptr, Qt::Window) {
    class App* app = App();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(app->kImagesList());
    resize(480, 400);
    setMinimumSize(64, 64);
    app->SetWindowRole(this, WindowRole::AssetManager);
    QMenuBar* menuBar = app->BuildMenuBar(this);

    mSearch = new QLineEdit(this);
    mSearch->setPlaceholderText(app->kLabelSearch());
    mSearch->setClearButtonEnabled(true);
    mSearchButton =
        ToolButton(this, TintedIcon(ListIcons::Shape::Search, false, this), app->kButtonlSearch());
    mRefreshButton =
        ToolButton(this, TintedIcon(ListIcons::Shape::Refresh, true, this), app->kCMMMenuReload());
    mPosLabel = new QLabel(QStringLiteral("0 - 0 / 00"), this);
    mPosLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mPosLabel->setFixedWidth(109);
    QFont labelFont = mPosLabel->font();
    labelFont.setPixelSize(12);
    mPosLabel->setFont(labelFont);
    mPrevious = ToolButton(this, QIcon(LeftArrowOff()), app->kGoBack());
    mNext = ToolButton(this, QIcon(RightArrowOff()), app->kGoFoward());
    mPrevious->setFixedWidth(27);
    mNext->setFixedWidth(27);
    mAdminButton = ToolButton(this, QIcon(AdminScreenIconSmall()), app->kViewAdminScreen());

    auto* list = new ListParts::StripedList(this);
    mList = list;
    mList->setColumnCount(3);
    mList->setHeaderLabels({QStringLiteral("   "), app->kHeadingLabel(), app->kHeadingPath()});
    mList->setIconSize(QSize(kThumb, kThumb));
    mList->setFrameShape(QFrame::NoFrame);
    mList->header()->setStretchLastSection(true);
    mList->setColumnWidth(0, 57);
    mList->setColumnWidth(1, 125);
    mList->installEventFilter(this);
    list->DragStarter = [this] { StartDrag(); };

    mWheel = ListParts::BusyWheel(mList);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(3, 3, 10, 3);
    top->setSpacing(4);
    top->addWidget(mSearch, 1);
    top->addWidget(mSearchButton);
    top->addWidget(mRefreshButton);
    top->addWidget(mPosLabel);
    top->addSpacing(2);
    top->addWidget(mPrevious);
    top->addWidget(mNext);
    top->addSpacing(3);
    top->addWidget(mAdminButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addWidget(mList, 1);

    // The search: typing arms the 200 ms timer, which searches while the
    // field still has the focus; Return and the button search at once; an
    // emptied field ends the search in force; one the user empties (its clear
    // button, or deleting the text) lists every asset again.
    mSearchTimer = new QTimer(this);
    mSearchTimer->setSingleShot(true);
    mSearchTimer->setInterval(200);
    connect(mSearchTimer, &QTimer::timeout, this, Guarded([this] {
                if (mSearch->hasFocus())
                    SearchNow();
            }));
    // textChanged also comes when the program changes the field, as GetImages does when it clears
    // it. This handler therefore only updates state and starts no load; otherwise a reload that
    // empties the field would ask for another one.
    connect(mSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        mSearchButton->setIcon(TintedIcon(ListIcons::Shape::Search, !text.isEmpty(), this));
        if (text.isEmpty()) {
            InSearchString.clear();
            mSearchTimer->stop();
        }
    });
    // textEdited comes for the user's own changes alone, so a load may be asked for here. An
    // emptied field reloads only if mListedSearch shows that the last load was a search; when all
    // assets are listed already, there is nothing to fetch.
    connect(mSearch, &QLineEdit::textEdited, this, Guarded([this](const QString& text) {
                if (!text.isEmpty())
                    mSearchTimer->start();
                else if (!mListedSearch.isEmpty())
                    RequestReload(false, true, false);
            }));
    connect(mSearch, &QLineEdit::returnPressed, this, Guarded([this] {
                mSearchTimer->stop();
                SearchNow();
            }));
    connect(mSearchButton, &QToolButton::clicked, this, Guarded([this] { SearchNow(); }));
    // The thumbnails are dropped before the reload, because the rows of the new page ask for
    // theirs as soon as they are in the list.
    connect(mRefreshButton, &QToolButton::clicked, this, Guarded([this] {
                RefreshThumb();
                RequestReload(true, false);
            }));
    connect(mPrevious, &QToolButton::clicked, this, Guarded([this] { PreviousPage(); }));
    connect(mNext, &QToolButton::clicked, this, Guarded([this] { NextPage(); }));
    connect(mAdminButton, &QToolButton::clicked, this, Guarded([this] { OpenAdminScreen(); }));
    connect(mList, &QTreeWidget::customContextMenuRequested, this,
            Guarded([this](const QPoint& where) { ShowContextMenu(where); }));
    connect(mList, &QTreeWidget::itemDoubleClicked, this,
            Guarded([this] { OpenImage(SelectedRows(), QString(), false); }));
    // The thumbnail store is shared, so files wanted elsewhere may be announced here too.
    // ThumbnailReady compares the file's path with each row and passes over what it does not know.
    connect(AssetThumbnails::Shared(), &AssetThumbnails::Ready, this,
            &AssetManagerWindow::ThumbnailReady);
    // The preview re-reads its file when it changed (one stat per tick).
    mQLReload = new QTimer(this);
    mQLReload->setInterval(10);
    connect(mQLReload, &QTimer::timeout, this, [this] {
        // Nothing may be thrown out of a slot into Qt's event loop. A failed read is dropped, and
        // the next tick tries again.
        try {
            if (p && !pf.isEmpty() && QFileInfo::exists(pf))
                p->reloadData();
        } catch (...) {
        }
    });

    app->AddMenuHandler(this, QStringLiteral("FileClose"), [this] {
        close();
        return true;
    });
    app->AddMenuHandler(this, QStringLiteral("FileOpen"), [this] {
        OpenImage(SelectedRows(), QString(), false);
        return true;
    });
    app->AddMenuHandler(this, QStringLiteral("FileQuickLook"), [this] {
        const QList<int> rows = SelectedRows();
        OpenImage(rows.isEmpty() ? rows : QList<int>{rows.first()}, QString(), true);
        return true;
    });
    // The two menu items are only made visible here, never hidden. Hiding is left to changeEvent,
    // when the window loses activation, and to closeEvent, so with another number of selected rows
    // they stay in view but disabled.
    app->SetEnableMenuItemsHandler(this, [this] {
        const bool one = SelectedRows().size() == 1;
        for (MenuItem* item : {FileQuickLook(), QLSeparator()}) {
            if (!item)
                continue;
            if (one)
                item->SetVisible(true);
            item->SetEnabled(one);
        }
    });

    // Ctrl+Left and Ctrl+Right page wherever the focus is in the window.
    auto shortcut = [this](QKeySequence keys, std::function<void()> action) {
        auto* act = new QAction(this);
        act->setShortcut(keys);
        act->setShortcutContext(Qt::WindowShortcut);
        connect(act, &QAction::triggered, this, Guarded(action));
        addAction(act);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { PreviousPage(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { NextPage(); });
}

// closeEvent resets the same three fields; this covers a window that is destroyed without having
// been closed. App() is tested first, as the window may outlive the application object, and only
// the window that gManager names may touch the shared fields.
AssetManagerWindow::~AssetManagerWindow() {
    if (class App* app = App(); app && gManager == this) {
        app->ImageManagerVisible = false;
        app->ListImageWindowRef = 0;
        app->IsListImageWindow = false;
    }
}

// The order matters: the blog's number and the client must be set before GetImages, and the stored
// placement is applied before show, so that the window does not appear in one place and then jump
// to another. ApplyPrefs also sets mSetupPos, without which closing would save nothing.
void AssetManagerWindow::Event_Open() {
    class App* app = App();
    app->ImageManagerVisible = true;
    app->ListImageWindowRef = App::WindowHandle(this);
    SiteURL = app->BlogURL;
    QPalette palette = mPosLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(66, 66, 66));
    mPosLabel->setPalette(palette);
    ApplyPrefs();
    MTBlogId = app->BlogID.toInt();
    MTBlogName = app->BlogName;
    TakeServerSettings();
    setAcceptDrops(true);
    QDir().mkpath(getMyTemporaryFolder());
    show();
    // Without a user name the window opens empty and silent. With a name but no server path
    // mClient is null, and StartLoad answers with a beep.
    if (!MTUserName.isEmpty())
        GetImages(QString(), false);
    app->IsListImageWindow = true;
}

void AssetManagerWindow::TakeServerSettings() {
    const class App* app = App();
    MTUserName = app->Username;
    MTPassword = app->Password;
    MTPath = app->CGIPath;
    MTEndPoint = app->DataAPIScript;
    MTAPIVersion = app->APIVersion;
    MTEndpointURL = app->Endpoint;
    // This gives up the window's share only. A worker that is still running holds its own shared
    // pointer and finishes with the old client and the old settings. When the name or the path is
    // empty, mClient stays null, which StartLoad and DeleteAction test for.
    mClient.reset();
    if (!MTUserName.isEmpty() && !MTPath.isEmpty()) {
        // One client for as long as the settings hold: a page turn is one request.
        mClient = std::make_shared<DataApiClient>();
        mClient->UserName = MTUserName;
        mClient->Password = MTPassword;
        mClient->CGIPath = MTPath;
        mClient->DataAPIScript = MTEndPoint;
        mClient->APIVersion = MTAPIVersion;
    }
}

// Restores size, place and column widths from the last time. A file that is missing or cannot be
// decoded leaves the sizes set by the constructor, and a stored size below the window's minimum is
// raised to it.
void AssetManagerWindow::ApplyPrefs() {
    QFile file(App()->GetPreferencesFile(QStringLiteral("listimagewindow.prefs")));
    if (file.open(QIODevice::ReadOnly)) {
        if (const std::optional<Lists::WindowState> state =
                Lists::DecodeWindowState(file.readAll())) {
            resize(qMax(state->Width, minimumWidth()), qMax(state->Height, minimumHeight()));
            WindowPlacement::Restore(this, QPoint(state->Left, state->Top));
            const QStringList widths = state->ColumnWidths.split(QLatin1Char(','));
            // Only the first two widths are used, since the last column stretches to fill the
            // list. With "60,0,300" column 0 gets 60, column 1 keeps its 125 because 0 is refused,
            // and the 300 is ignored.
            for (int column = 0; column < widths.size() && column < 2; ++column) {
                bool ok = false;
                const int width = widths[column].toInt(&ok);
                if (ok && width > 0)
                    mList->setColumnWidth(column, qMin(width, OutsideNumbers::kMaxLength));
            }
        }
    }
    // Set even when no file was found, so the first close can write one.
    mSetupPos = true;
}

// Before ApplyPrefs has run, the window still has its built-in geometry, and saving that would
// overwrite the user's stored one.
void AssetManagerWindow::SetPrefs() {
    if (!mSetupPos)
        return;
    Lists::WindowState state;
    state.Width = width();
    state.Height = height();
    const QPoint origin = WindowPlacement::Origin(this);
    state.Top = origin.y();
    state.Left = origin.x();
    QStringList widths;
    for (int column = 0; column < 3; ++column)
        widths << QString::number(mList->columnWidth(column));
    state.ColumnWidths = widths.join(QLatin1Char(','));
    App()->WriteStateFile(App()->GetPreferencesFile(QStringLiteral("listimagewindow.prefs")),
                          QString::fromUtf8(Lists::EncodeWindowState(state)));
}

void AssetManagerWindow::closeEvent(QCloseEvent* event) {
    class App* app = App();
    app->ImageManagerVisible = false;
    for (MenuItem* item : {FileQuickLook(), QLSeparator()})
        if (item)
            item->SetVisible(false);
    app->ListImageWindowRef = 0;
    // The state file is a convenience: failing to write it must not keep the window from closing
    // or skip the clearing up below.
    try {
        SetPrefs();
    } catch (...) {
    }
    app->IsListImageWindow = false;
    // StartLoad raises the number before it uses it, so no load carries 0 and SetList_Action turns
    // the late reply away. The waiting request goes too, since nothing would run it any more.
    mLoadSerial = 0; // a reply still on its way is dropped
    mPending.reset();
    RefreshTemp();
    if (p)
        p->Close();
    QWidget::closeEvent(event);
}

void AssetManagerWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        App()->ActiveWindow = this;
        App()->CurrentWindowID = App::WindowHandle(this);
        // The current blog's address may have changed while another window was active. RowAddress
        // joins SiteURL to the paths of the rows, so it is read again each time this window comes
        // to the front.
        SiteURL = App()->BlogURL;
    } else {
        for (MenuItem* item : {FileQuickLook(), QLSeparator()})
            if (item)
                item->SetVisible(false);
    }
}

// The wheel is in no layout of this window, so it has to be centred over the list by hand after
// each change of size.
void AssetManagerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ListParts::CentreWheel(mWheel, mList);
}

// ---- Loading ----

void AssetManagerWindow::GetImages(const QString& search, bool force) {
    // A call during a load is dropped without a sign. A caller whose request must not be lost goes
    // through RequestReload or SearchNow, which keep it in mPending.
    if (InThread)
        return;
    // Listing everything must not leave an old search text in the field. The clearing runs the
    // textChanged handler, which also empties InSearchString and stops the search timer.
    if (search.isEmpty())
        mSearch->clear();
    StartLoad(search, force);
}

void AssetManagerWindow::StartLoad(const QString& search, bool force) {
    // Tested again because RequestReload can come here without passing through GetImages. Two
    // loads at once would compete for the list, the position text and the serial number.
    if (InThread)
        return;
    if (!mClient) {
        QApplication::beep();
        return;
    }
    ThreadForce = force;
    ShowBusy(true);
    InThread = true;
    // mListedSearch holds the search of the load started last, while InSearchString is the one
    // that paging carries on. The field's handler needs the first to tell whether emptying the
    // field changes the list at all.
    mListedSearch = search;
    const QString query =
        AssetManager::BuildAssetsQuery(currentLimit, currentOffset, search, force);
    ThreadForce = false;
    // Marks this load. SetList_Action accepts a reply only while its number is still the current
    // one.
    const quint64 serial = ++mLoadSerial;
    QPointer<AssetManagerWindow> window(this);
    const std::shared_ptr<DataApiClient> client = mClient;
    const int blog = MTBlogId;
    // The worker gets copies of all it needs and never follows the window pointer itself: widgets
    // belong to the main thread, and the window may be deleted at any moment. Its shared pointer
    // keeps the client alive even when TakeServerSettings replaces it during the request.
    QThread* worker = QThread::create([client, blog, query, serial, window] {
        QJsonObject reply;
        try {
            reply = client->GetImages(blog, query, true);
        } catch (...) {
            reply = UnknownError();
        }
        // The result is posted to qApp and not to the window, which may be gone by then. The
        // QPointer is tested on the main thread, where the window is also destroyed, so it cannot
        // vanish between the test and the call.
        QMetaObject::invokeMethod(
            qApp,
            [window, serial, reply] {
                if (window)
                    RunGuarded([&] { window->SetList_Action(serial, reply); });
            },
            Qt::QueuedConnection);
    });
    DetachedThreads::Start(worker);
}

void AssetManagerWindow::RequestReload(bool force, bool fromStart, bool keepSearch) {
    // There is one waiting place, and the latest request wins: a search typed after a reload was
    // asked for replaces that reload. SetList_Action runs what is left here when the load ends.
    if (InThread) {
        mPending = Pending{Pending::Kind::Reload, force, fromStart, keepSearch, QString()};
        return;
    }
    if (fromStart)
        currentOffset = 0;
    // Keeping the search goes straight to StartLoad, which leaves the text in the field alone. The
    // other way goes through GetImages with an empty search, which clears the field as well.
    if (keepSearch) {
        StartLoad(InSearchString, force);
        return;
    }
    InSearchString.clear();
    GetImages(QString(), force);
}

void AssetManagerWindow::PreviousPage() {
    // Paging during a load is ignored, not queued: hasPrevious and hasNext describe the last page
    // that was listed and say nothing about the one on its way.
    if (InThread || !hasPrevious)
        return;
    // Never goes below the first asset: with a limit of 20, offset 40 becomes 20, and offset 10
    // becomes 0 instead of -10. Passing InSearchString on keeps the pages within the search in
    // force.
    currentOffset = qMax(0, currentOffset - currentLimit);
    GetImages(InSearchString, false);
}

void AssetManagerWindow::NextPage() {
    if (InThread || !hasNext)
        return;
    currentOffset += currentLimit;
    GetImages(InSearchString, false);
}

void AssetManagerWindow::SearchNow() {
    const QString text = mSearch->text();
    // An empty field is no search. Going back to all assets is the work of the textEdited handler,
    // so Return or the button on an empty field does nothing.
    if (text.isEmpty())
        return;
    if (InThread) {
        // The text is copied now, so the waiting search runs with what the field held at this
        // moment, whatever is typed before the load ends.
        mPending = Pending{Pending::Kind::Search, false, true, true, text};
        return;
    }
    Search(text);
}

void AssetManagerWindow::Search(const QString& text) {
    // A search lists its results from the first.
    InSearchString = text;
    // The offset belongs to the former list and could lie past the end of the results. Callers
    // make sure that no load is running, because GetImages would then drop the search after the
    // offset had already been reset.
    currentOffset = 0;
    GetImages(text, false);
}

void AssetManagerWindow::SetList_Action(quint64 serial, const QJsonObject& reply) {
    if (serial != mLoadSerial)
        return; // the window was closed meanwhile
    // Cleared before anything else, since all that follows, from the error box to a waiting
    // request, may want to start the next load.
    InThread = false;
    ShowBusy(false);
    // A reply is taken as a page only if it has no "error" and holds both the total and an array
    // of items. An unexpected answer therefore leads to the error box and does not empty the list.
    const bool listed = !reply.contains(QStringLiteral("error")) &&
                        reply.contains(QStringLiteral("totalResults")) &&
                        reply.value(QStringLiteral("items")).isArray();
    class App* app = App();
    if (!listed) {
        // The rows of the last page stay; the writer learns why no other came.
        QApplication::beep();
        ShowArrows();
        // The box lets events run while it is open, so the window can be closed and deleted under
        // it. Only this pointer, not the object itself, may be asked afterwards.
        const QPointer<AssetManagerWindow> open(this);
        ShowErrorWithReason(this,
                            Lists::LoadFailure(app->kErrorImagesNotLoaded(),
                                               app->kErrorImagesOfUnnamedBlogNotLoaded(),
                                               MTBlogName, MTBlogId, MTPath + MTEndPoint, reply));
        // For a closed window there is no LoadEnded and no waiting request to run.
        if (!open || !open->isVisible())
            return; // closed while the box was up
    } else {
        totalResults =
            OutsideNumbers::JsonInteger<int>(reply.value(QStringLiteral("totalResults")));
        const QJsonArray items = reply.value(QStringLiteral("items")).toArray();
        const QString thumbs = ThumbnailFolder();
        mList->clear();
        QList<QTreeWidgetItem*> rows;
        QList<AssetManager::AssetRow> made;
        for (const QJsonValue& value : items) {
            const QJsonObject asset = value.toObject();
            const AssetManager::AssetRow row = AssetManager::MakeRow(asset, app->BlogURL, thumbs);
            if (!app->BlogURL.isEmpty())
                SiteURL = app->BlogURL;
            auto* item = new QTreeWidgetItem({QString(), row.Label, row.ShownPath});
            // The whole record travels with its item, so later actions need no second list that
            // would have to be kept in step with the rows.
            item->setData(0, kRowRole, QVariant::fromValue(row));
            item->setSizeHint(0, QSize(57, kRowHeight));
            item->setToolTip(1, Lists::PlainToolTip(row.Label));
            item->setToolTip(2, Lists::PlainToolTip(row.ShownPath));
            rows.append(item);
            made.append(row);
            // Keyed by the asset's id, so a newer reply replaces the older record of the same
            // asset. Records of other pages stay; ShowProperty looks up the full asset here.
            ImagesInfo.insert(row.Id, asset);
        }
        mList->addTopLevelItems(rows);
        // Asked for only once the items are in the list: ThumbnailReady looks for its rows there,
        // and a thumbnail that was ready at once would otherwise find none.
        for (const AssetManager::AssetRow& row : made)
            AssetThumbnails::Shared()->Request(row.IconUrl, row.ThumbPath);
        const AssetManager::Position position =
            AssetManager::PagePosition(currentOffset, int(items.size()), totalResults);
        mPosLabel->setText(position.Text);
        hasPrevious = position.Previous;
        hasNext = position.Next;
        ShowArrows();
    }
    emit LoadEnded();
    if (mPending) {
        // The request is copied and its place emptied before it runs, because RequestReload may
        // put a new one there. Clearing it afterwards would lose that one.
        const Pending pending = *mPending;
        mPending.reset();
        if (pending.What == Pending::Kind::Search)
            Search(pending.SearchText);
        else
            RequestReload(pending.Force, pending.FromStart, pending.KeepSearch);
    }
}

void AssetManagerWindow::ShowBusy(bool busy) {
    ListParts::ShowBusy(mWheel, mList, mPosLabel, busy);
    // Busy turns the arrows off, but the end of busy does not bring them back. SetList_Action
    // calls ShowArrows for that, after a failed load as well as after a good one.
    if (busy) {
        mPrevious->setIcon(QIcon(LeftArrowOff()));
        mNext->setIcon(QIcon(RightArrowOff()));
    }
    mRefreshButton->setIcon(TintedIcon(ListIcons::Shape::Refresh, !busy, this));
    mSearchButton->setIcon(
        TintedIcon(ListIcons::Shape::Search, !busy && !mSearch->text().isEmpty(), this));
}

void AssetManagerWindow::ShowArrows() {
    mPrevious->setIcon(QIcon(hasPrevious ? LeftArrow() : LeftArrowOff()));
    mNext->setIcon(QIcon(hasNext ? RightArrow() : RightArrowOff()));
}

void AssetManagerWindow::ThumbnailReady(const QString&, const QString& file, const QImage& image) {
    for (int row = 0; row < mList->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = mList->topLevelItem(row);
        // The search goes on after a match, since several assets may share one thumbnail address
        // and with it one file.
        if (item->data(0, kRowRole).value<AssetManager::AssetRow>().ThumbPath != file)
            continue;
        // A null image means there is no thumbnail to show, so an icon set earlier is taken away.
        if (image.isNull()) {
            item->setIcon(0, QIcon());
            continue;
        }
        QPixmap picture = QPixmap::fromImage(image);
        // The ratio sets the size at which the picture is drawn. With a longer side of 90 pixels
        // it is 90 / 45 = 2, so the picture fills 45 points sharply on a dense screen. One of 30
        // pixels is held at 1 and not enlarged, and one of 180 would give 4 but is held at 2.
        picture.setDevicePixelRatio(
            qBound(1.0, qMax(image.width(), image.height()) / double(kThumb), 2.0));
        item->setIcon(0, QIcon(picture));
    }
}

// ---- Rows ----

QList<int> AssetManagerWindow::SelectedRows() const {
    // The numbers come in the order of the list, not in the order of the clicks, so first() is the
    // topmost selected row and last() the lowest.
    QList<int> rows;
    for (int row = 0; row < mList->topLevelItemCount(); ++row)
        if (mList->topLevelItem(row)->isSelected())
            rows << row;
    return rows;
}

// A row that does not exist gives an empty record instead of a crash. Its path is empty too, so
// RowAddress then returns SiteURL alone.
AssetManager::AssetRow AssetManagerWindow::Row(int row) const {
    QTreeWidgetItem* item = mList->topLevelItem(row);
    return item ? item->data(0, kRowRole).value<AssetManager::AssetRow>()
                : AssetManager::AssetRow();
}

QString AssetManagerWindow::RowLabel(int row) const {
    QTreeWidgetItem* item = mList->topLevelItem(row);
    return item ? item->text(1) : QString();
}

QString AssetManagerWindow::RowPath(int row) const {
    // The path as the server sent it, still percent-encoded. Addresses must be built from this one
    // and not from ShownPath, whose decoding cannot be undone with certainty.
    return Row(row).Path;
}

QString AssetManagerWindow::RowAddress(int row) const {
    return AssetManager::AssetAddress(SiteURL, RowPath(row));
}

// ---- Actions ----

QMenu* AssetManagerWindow::BuildContextMenu(QWidget* parent) {
    class App* app = App();
    const QList<int> rows = SelectedRows();
    std::optional<AssetApps::Application> defaultApp;
    QString name;
    if (!rows.isEmpty()) {
        // The topmost selected row alone decides which applications are offered, by the last field
        // of its path. The chosen one then opens all selected files.
        name = RowPath(rows.first()).section(QLatin1Char('/'), -1);
        defaultApp = FindApp(name, Row(rows.first()).ThumbPath);
    }
    auto* menu = new QMenu(parent);
    for (const QString& tag : AssetManager::ContextMenuTags(int(rows.size()))) {
        if (tag == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QString caption;
        if (tag == QLatin1String("reload"))
            caption = app->kCMMMenuReload();
        else if (tag == QLatin1String("open"))
            caption = app->kMenuOpenImage();
        else if (tag == QLatin1String("show"))
            caption = app->kShowURL();
        else if (tag == QLatin1String("delete"))
            caption = app->kMenuDeleteImage();
        else if (tag == QLatin1String("properties"))
            caption = app->kMenuProperties();
        else if (tag == QLatin1String("none"))
            caption = app->kMenuCopyHTML();
        else if (tag == QLatin1String("center"))
            caption = app->kMenuCopyHTML() + app->kAlignCenter();
        else if (tag == QLatin1String("right"))
            caption = app->kMenuCopyHTML() + app->kAlignRight();
        else if (tag == QLatin1String("left"))
            caption = app->kMenuCopyHTML() + app->kAlignLeft();
        if (tag == QLatin1String("openwith")) {
            // The default first; the others only when three or more can open it.
            QMenu* with = menu->addMenu(app->kMenuOpenWith());
            // The submenu's own entry carries an empty tag, which ShowContextMenu takes as no
            // choice; only the entries inside it lead to an action.
            with->menuAction()->setData(QString());
            if (!defaultApp) {
                // Said in the list, not left out: nothing on this desktop opens the type.
                with->addAction(App::Translate(app->kErrorNoApplicationFor(), ContentTypeOf(name)))
                    ->setEnabled(false);
                continue;
            }
            // The tag is "Open", a tab and the application's id. ContextMenuAction takes the part
            // after the tab, so both places must keep to the same form.
            with->addAction(
                    AssetApps::Icon(*defaultApp),
                    App::Translate(app->kMenuOpenWithDefault(), MenuCaptionOf(defaultApp->Name)))
                ->setData(QStringLiteral("Open\t") + defaultApp->Id);
            with->addSeparator();
            const QList<AssetApps::Application> all = FindApps(name, QString());
            if (all.size() >= 3)
                for (const AssetApps::Application& other : all)
                    if (other.Id != defaultApp->Id)
                        with->addAction(AssetApps::Icon(other), MenuCaptionOf(other.Name))
                            ->setData(QStringLiteral("Open\t") + other.Id);
            continue;
        }
        menu->addAction(caption)->setData(tag);
    }
    return menu;
}

void AssetManagerWindow::ShowContextMenu(const QPoint& where) {
    QMenu* menu = BuildContextMenu(this);
    QAction* chosen = menu->exec(mList->viewport()->mapToGlobal(where));
    // The tag is read before the menu is given up, because the chosen action belongs to it. A menu
    // closed without a choice gives no action, and so an empty tag.
    const QString tag = chosen ? chosen->data().toString() : QString();
    menu->deleteLater();
    if (!tag.isEmpty())
        ContextMenuAction(tag);
}

void AssetManagerWindow::ContextMenuAction(const QString& tag) {
    const QList<int> rows = SelectedRows();
    // The exact "open" must be tested before the prefix "Open" further down, since case is ignored
    // and the prefix would match it as well. Tags that match nothing here are the alignment words,
    // which copy the image tag of the lowest selected row.
    if (tag.compare(QLatin1String("open"), Qt::CaseInsensitive) == 0)
        OpenImage(rows, QString(), false);
    else if (tag.compare(QLatin1String("properties"), Qt::CaseInsensitive) == 0)
        ShowProperty(rows);
    else if (tag.compare(QLatin1String("show"), Qt::CaseInsensitive) == 0)
        OpenURL(rows);
    else if (tag.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
        DeleteAction(rows);
    else if (tag.compare(QLatin1String("reload"), Qt::CaseInsensitive) == 0)
        RequestReload(false, false);
    else if (tag.startsWith(QLatin1String("Open"), Qt::CaseInsensitive))
        OpenImage(rows, tag.section(QLatin1Char('\t'), 1), false);
    else if (!rows.isEmpty())
        CopyImageTag(rows.last(), tag);
}

bool AssetManagerWindow::ListKeyDown(int key, bool control) {
    const QList<int> rows = SelectedRows();
    switch (AssetManager::ListKeyAction(key, control, int(rows.size()))) {
    case AssetManager::ListKey::QuickLook:
        OpenImage(rows, QString(), true);
        return true;
    case AssetManager::ListKey::Delete:
        DeleteAction(rows);
        return true;
    case AssetManager::ListKey::Properties:
        ShowProperty(rows);
        return true;
    case AssetManager::ListKey::Reload:
        // The key forces a fresh list from the server, while the reload entry of the context menu
        // does not. Both stay on the current page.
        RequestReload(true, false);
        return true;
    case AssetManager::ListKey::None:
        break;
    }
    return false;
}

bool AssetManagerWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride before a key is tried as a shortcut. Accepting it makes the same
    // key arrive again as a KeyPress, so the work is done only then and the first event just
    // claims the key.
    if (watched == mList &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space and Escape close an open preview from the list too, as they
        // do in the preview itself and in the entry list.
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape) {
            AssetPreviewWindow* preview = AssetPreviewWindow::Existing();
            if (preview && preview->isVisible()) {
                event->accept();
                // The preview is hidden on the KeyPress alone. Hiding it on the earlier event
                // would let the KeyPress that follows find no open preview, and space would open
                // it again at once.
                if (event->type() == QEvent::KeyPress)
                    preview->hide();
                return event->type() == QEvent::KeyPress;
            }
        }
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        int code = 0;
        switch (key->key()) {
        case Qt::Key_Space:
            code = 32;
            break;
        case Qt::Key_Backspace:
            code = 8;
            break;
        case Qt::Key_I:
            code = shift ? 73 : 105;
            break;
        case Qt::Key_R:
            code = shift ? 82 : 114;
            break;
        default:
            break;
        }
        const bool control = key->modifiers() & Qt::ControlModifier;
        if (code != 0) {
            if (event->type() == QEvent::ShortcutOverride) {
                // The list's own keys win over menu shortcuts while it has the focus.
                if (AssetManager::ListKeyAction(code, control, int(SelectedRows().size())) !=
                    AssetManager::ListKey::None)
                    event->accept();
                return false;
            }
            // Stays false if ListKeyDown does not get to its end, and the key then goes the
            // ordinary way.
            bool handled = false;
            RunGuarded([&] { handled = ListKeyDown(code, control); });
            if (handled)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString AssetManagerWindow::DragRowText() const {
    const QList<int> rows = SelectedRows();
    // A drag carries exactly one image. An empty text tells StartDrag to begin no drag, which is
    // also the answer for a row without a web address, as its tag would point nowhere.
    if (rows.size() != 1)
        return QString();
    const int row = rows.first();
    const QString address = RowAddress(row);
    if (!Lists::IsWebAddress(address))
        return QString();
    const AssetManager::AssetRow tag = Row(row);
    class App* app = App();
    return AssetManager::DragText(RowLabel(row), address, tag.Width, tag.Height,
                                  app->ImageInsertAsHTML);
}

void AssetManagerWindow::StartDrag() {
    const QString text = DragRowText();
    if (text.isEmpty())
        return;
    auto* mime = new QMimeData();
    mime->setText(text);
    // The drag takes over the mime data, and Qt deletes the drag object once it has ended, so
    // neither is deleted here.
    auto* drag = new QDrag(mList);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void AssetManagerWindow::CopyImageTag(int row, const QString& alignment) {
    const QString address = RowAddress(row);
    if (!Lists::IsWebAddress(address)) {
        QApplication::beep();
        return;
    }
    const AssetManager::AssetRow tag = Row(row);
    // Copying always gives HTML with the wanted alignment, whereas a dragged row follows the
    // ImageInsertAsHTML setting.
    QApplication::clipboard()->setText(
        AssetManager::ImageTag(RowLabel(row), address, tag.Width, tag.Height, alignment));
}

void AssetManagerWindow::OpenURL(const QList<int>& rows) {
    // The first address that is no web address, or that cannot be opened, ends the run. Rows
    // before it are open by then, and the ones after it are not tried.
    for (int row : rows) {
        const QString address = RowAddress(row);
        if (!Lists::IsWebAddress(address)) {
            QApplication::beep();
            return;
        }
        if (!App()->OpenURL(this, QUrl(address)))
            return;
    }
}

void AssetManagerWindow::OpenAdminScreen() {
    const QString address = AssetManager::AdminAddress(App()->AdminCGI, MTBlogId);
    if (address.isEmpty()) {
        QApplication::beep();
        return;
    }
    App()->OpenURL(this, QUrl(address));
}

QString AssetManagerWindow::LocalFile(int row) const {
    return AssetEditing::LocalFileFor(AssetEditing::EditedFolder(), RowAddress(row), Row(row).Id);
}

void AssetManagerWindow::OpenImage(const QList<int>& rows, const QString& app, bool quickLook) {
    if (rows.isEmpty())
        return;
    struct Job {
        QString Address, Id, File, Error;
        bool NotAPicture = false;
    };
    QList<Job> jobs;
    // Addresses and file names are collected here, on the main thread, because they are read from
    // the list's items, which the worker must not touch.
    for (int row : rows)
        jobs.append({RowAddress(row), Row(row).Id, LocalFile(row), QString(), false});
    mWheel->show();
    const int timeout = DownloadTimeout;
    QPointer<AssetManagerWindow> window(this);
    // The list of jobs is copied into the worker, which writes each result into its own copy;
    // hence "mutable". A local file that is still a picture is kept and not downloaded again, so
    // edits made to it survive another opening.
    QThread* worker = QThread::create([jobs, timeout, window, app, quickLook]() mutable {
        for (Job& job : jobs) {
            try {
                // A local copy that is no longer a picture (broken elsewhere)
                // cannot be edited or sent back: the server's copy replaces it.
                if (!QFileInfo::exists(job.File) || !AssetEditing::IsPictureFile(job.File))
                    job.Error = AssetEditing::Download(job.Address, job.File, timeout);
                // The file goes to other programs under the server's name: only
                // a picture under a picture's ending does.
                job.NotAPicture = job.Error.isEmpty() && !AssetEditing::IsPictureFile(job.File);
            } catch (...) {
                job.Error = QStringLiteral("Unknown");
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [window, jobs, app, quickLook] {
                if (!window)
                    return;
                RunGuarded([&] {
                    // The wheel is shared with the page load. It may go out only if no load is
                    // running.
                    window->mWheel->setVisible(window->InThread);
                    QStringList failures;
                    // One failure does not hold back the others: good files are handed over as
                    // they come, and the failures are gathered for a single message. Of three
                    // files with a broken second one, two open and one line is shown.
                    for (const Job& job : jobs) {
                        if (job.NotAPicture)
                            failures << App::Translate(App()->kErrorCannotOpen(),
                                                       QFileInfo(job.File).fileName()) +
                                            QLatin1Char(' ') + App()->kErrorNotAPicture();
                        else if (!job.Error.isEmpty())
                            failures << App::Translate(App()->kErrorAssetDownload(),
                                                       job.Address.section(QLatin1Char('/'), -1),
                                                       job.Error);
                        else
                            window->HandOver(job.File, job.Id, job.Address, app, quickLook);
                    }
                    if (!failures.isEmpty())
                        App()->MessageBox(window, App()->kErrorMessage(), false,
                                          failures.join(QLatin1Char('\n')), QStringLiteral("OK"),
                                          QString(), QString(), QStringLiteral("Caution"));
                    emit window->OpenEnded();
                });
            },
            Qt::QueuedConnection);
    });
    DetachedThreads::Start(worker);
}

// Opens one local file in the named application, in the preview or in the default application, and
// then registers it for watching. The last part also runs when the launch fails, so the file is
// watched even if the user opens it by other means.
void AssetManagerWindow::HandOver(const QString& file, const QString& assetID,
                                  const QString& address, const QString& app, bool quickLook) {
    class App* application = App();
    if (!app.isEmpty()) {
        QString error;
        if (!AssetApps::Launch(app, file, &error))
            application->MessageBox(this, application->kErrorMessage(), false, error,
                                    QStringLiteral("OK"), QString(), QString(),
                                    QStringLiteral("Caution"));
    } else if (quickLook) {
        // The assignment destroys an earlier preview panel. pf is what the reload timer tests on
        // each tick, so it has to name the file before the timer is started.
        p = std::make_unique<AssetPreviewPanel>();
        pf = file;
        p->files << file;
        p->Show();
        mQLReload->start();
    } else {
        OpenInDefaultApp(file);
    }
    // Every handed-over asset is watched, the previewed one too.
    const QString key = QFileInfo(file).absoluteFilePath();
    application->EditingItems.insert(
        key,
        AssetEditing::MakeRecord(key, AssetEditing::StateOf(key), assetID,
                                 AssetEditing::UploadFolder(address, SiteURL, application->BlogURL),
                                 MTEndpointURL, MTUserName, MTBlogId));
    Watcher* watcher = Watcher::Instance();
    watcher->Watch(key);
    watcher->SetTimer(true);
}

QString AssetManagerWindow::ContentTypeOf(const QString& name) {
    const QString extension = AssetManager::GetExtension(name);
    // The answer is remembered for each extension, so a menu or a long list does not ask the
    // desktop again for every "png". A name without an extension is looked up each time, because
    // such names have no common type.
    auto it = LaunchFiles.constFind(extension);
    if (it != LaunchFiles.constEnd() && !extension.isEmpty())
        return *it;
    const QString type = AssetApps::ContentType(name);
    LaunchFiles.insert(extension, type);
    return type;
}

void AssetManagerWindow::OpenInDefaultApp(const QString& file) {
    // The desktop's launcher first; without one, the default application the
    // desktop names for the type, by its desktop id; a failure of both is
    // said, naming the file and why.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        return;
    class App* app = App();
    const QString name = QFileInfo(file).fileName();
    QString error;
    if (const std::optional<AssetApps::Application> opener = FindApp(name, QString())) {
        if (AssetApps::Launch(opener->Id, file, &error))
            return;
    } else {
        error = App::Translate(app->kErrorNoApplicationFor(), ContentTypeOf(name));
    }
    app->MessageBox(this, App::Translate(app->kErrorCannotOpen(), name), false, error,
                    QStringLiteral("OK"), QString(), QString(), QStringLiteral("Caution"));
}

std::optional<AssetApps::Application> AssetManagerWindow::FindApp(const QString& name,
                                                                  const QString& file) {
    Q_UNUSED(file); // the cached thumbnail is our own small picture: the name says more
    return AssetApps::DefaultFor(ContentTypeOf(name));
}

QList<AssetApps::Application> AssetManagerWindow::FindApps(const QString& name,
                                                           const QString& file) {
    Q_UNUSED(file);
    return AssetApps::Merged(AssetApps::AllFor(ContentTypeOf(name)));
}

void AssetManagerWindow::DeleteAction(const QList<int>& rows) {
    if (rows.isEmpty())
        return;
    class App* app = App();
    const QString count = QString::number(rows.size());
    // The question lets events run, so the window may be deleted before it is answered. A "this"
    // captured by itself could not tell.
    QPointer<AssetManagerWindow> self(this);
    const MsgBoxButton answer = app->MessageBoxButton(
        this, App::Translate(app->kConfirmInImageList(), count), true, app->kMessageDeleteDesc(),
        QStringLiteral("OK"), QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
    if (!self)
        return; // closed while the question was asked
    if (answer != MsgBoxButton::Action) {
        QApplication::beep();
        return;
    }
    if (!mClient) {
        app->MessageBox(this, app->kErrorMessage(), false, QString(), QStringLiteral("OK"),
                        QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
        return;
    }
    QList<qint32> ids;
    for (int row : rows)
        ids << Row(row).Id.toInt();
    mWheel->show();
    // Counts the running deletions. With two of them under way, the first to end leaves 1 and the
    // wheel keeps turning; the second leaves 0 and stops it unless a page is loading.
    ++mDeletes;
    const std::shared_ptr<DataApiClient> client = mClient;
    const int blogID = MTBlogId;
    OffThreadCall::Run(
        this,
        [client, blogID, ids] {
            // The first refusal ends the run: the others would meet it too.
            std::optional<QJsonObject> refusal;
            // The assets are deleted one after the other. If the second of three is refused, the
            // first is gone, the third was never asked for, and the refusal is returned for the
            // message.
            for (qint32 id : ids) {
                const QJsonObject reply = client->DeleteAsset(blogID, std::nullopt, id);
                // A deletion counts as done only if the reply carries the "id" member; everything
                // else is treated as a refusal.
                if (!reply.contains(QStringLiteral("id"))) {
                    refusal = reply;
                    break;
                }
            }
            return refusal;
        },
        [this, count](const std::optional<QJsonObject>& refusal) {
            class App* app = App();
            --mDeletes;
            mWheel->setVisible(InThread || mDeletes > 0);
            QPointer<AssetManagerWindow> self(this);
            if (refusal) {
                QApplication::beep();
                app->MessageBox(this, app->kErrorMessage(), false, Lists::ErrorMessage(*refusal),
                                QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
                                QStringLiteral("Caution"));
            } else {
                app->ReportCompletion(this, app->kMessageCompleteDeleteImageTitle(),
                                      App::Translate(app->kMessageCompleteDeleteImage(), count),
                                      false);
            }
            if (!self)
                return; // closed while the message was shown
            // Something was sent: the list shows what the server now has.
            RequestReload(true, false);
        });
}

void AssetManagerWindow::ShowProperty(const QList<int>& rows) {
    class App* app = App();
    for (int row : rows) {
        const QString id = Row(row).Id;
        if (!ImagesInfo.contains(id))
            continue;
        if (app->PropertiesWindows.contains(id)) {
            // The stored handle may belong to a window that has been closed. No window is found
            // for it then, and a new one is made, whose handle replaces the old one below.
            if (QWidget* open = app->WindowFromHandle(app->PropertiesWindows.value(id))) {
                BringForward(open);
                return;
            }
        }
        const QJsonObject record = ImagesInfo.value(id);
        auto* window = new AssetPropertiesWindow(record, MTEndpointURL, MTBlogId);
        window->move(geometry().center() - window->rect().center());
        window->show();
        app->PropertiesWindows.insert(id, App::WindowHandle(window));
        // The same fallback as in MakeRow. Fill gets the thumbnail's file and its address
        // together, and the file's name is derived from that address, so the two must be chosen
        // alike.
        QString icon = Lists::MemberText(record, QStringLiteral("icon_url"));
        if (icon.isEmpty())
            icon = Lists::MemberText(record, QStringLiteral("url"));
        window->Fill(Row(row).ThumbPath, icon);
    }
}

void AssetManagerWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Whether the addresses name local files is settled in dropEvent, which leaves out the others.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void AssetManagerWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    RunGuarded([&] { DropFiles(paths); });
}

void AssetManagerWindow::DropFiles(const QStringList& paths) {
    class App* app = App();
    mWheel->show();
    // Draws the wheel at once, without waiting for the event loop, which gets its turn only after
    // this method has returned.
    mWheel->repaint();
    // Every file goes to the run, which takes pictures only: one that is none
    // is named in its report, in the words of every other place that takes
    // files.
    QStringList taken;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            continue; // folders pass silently
        taken << info.absoluteFilePath();
    }
    if (!taken.isEmpty()) {
        // Both the entry point and the window it returns can be missing, so each is tested. A
        // settings window in view is hidden before the upload starts.
        if (app->EntryPoints.PreferencesExisting)
            if (QWidget* settings = app->EntryPoints.PreferencesExisting();
                settings && settings->isVisible())
                settings->hide();
        UploadRequest request;
        request.Files = taken;
        request.BlogID = QString::number(MTBlogId);
        request.PicturesOnly = true;
        // The run works on a worker and returns at once: the list is read
        // again once the run has ended, so it holds the new pictures.
        request.Finished = [self = QPointer<AssetManagerWindow>(this)] {
            if (self)
                RunGuarded([&] { self->RequestReload(true, true); });
        };
        CallEntryPoint<void>(app->EntryPoints.UploadItems, request);
        return; // the wheel turns until the reload has ended
    }
    // Nothing was handed over, so no reload will come to stop the wheel; it stays only for a page
    // load that is already running.
    mWheel->setVisible(InThread);
}

// ---- The cache folder ----

QString AssetManagerWindow::getMyTemporaryFolder() const {
    const QString folder = App()->GetWorkingDir();
    // Made anew at every call, because the program may have deleted the working folder since the
    // last one.
    QDir().mkpath(folder);
    return folder;
}

QString AssetManagerWindow::ThumbnailFolder() const {
    return QDir(getMyTemporaryFolder()).filePath(QStringLiteral("Thmbnails"));
}

void AssetManagerWindow::RefreshTemp() {
    // The edited assets live elsewhere and stay: they may hold edits that are
    // not on the server yet.
    RefreshThumb();
}

void AssetManagerWindow::RefreshThumb() {
    // The folder name must be the one ThumbnailFolder uses, letter for letter, or the thumbnails
    // of the list would not be the ones forgotten. The path is put together here directly, so that
    // clearing up does not create the working folder first.
    AssetThumbnails::Shared()->Forget(
        QDir(App()->GetWorkingDir()).filePath(QStringLiteral("Thmbnails")));
}
