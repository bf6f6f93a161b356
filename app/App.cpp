#include "app/App.h"

#include "app/AboutWindow.h"
#include "app/AppSettingsHost.h"
#include "app/FileTypes.h"
#include "app/MenuBar.h"
#include "app/Notifications.h"
#include "app/SingleInstance.h"
#include "app/StandardEditCommands.h"
#include "platform/DesktopScripts.h"
#include "platform/WindowPlacement.h"
#include "settings/SettingsStore.h"
#include "texts/Pictures.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

namespace {

const QString kPanelPrefs = QStringLiteral("panel.prefs");
const QString kMarkdownSyntaxPage =
    QStringLiteral("https://daringfireball.net/projects/markdown/syntax");

bool IsTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
bool IsFalse(const QString& text) {
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// Menus, tool tips and the like: Qt keeps them on the screen itself.
bool IsTransient(Qt::WindowType type) {
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
           type == Qt::Desktop || type == Qt::Drawer;
}

} // namespace

// ---- Creation and start-up ----

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("VORN"));
    setOrganizationName(QStringLiteral("VORN"));
    setApplicationVersion(QStringLiteral("1.0.0"));
    setDesktopFileName(QStringLiteral("vorn"));
    // Quitting runs through the quit command (see CheckLastWindowClosed).
    setQuitOnLastWindowClosed(false);
    mOffscreen = platformName() == QLatin1String("offscreen");
    FileTypes::_Initialize();
    mMenuBar = new MainMenuBar(this);
    AddApplicationMenuHandlers();
    mMonitoringTimer = new QTimer(this);
    mMonitoringTimer->setSingleShot(true);
    mMonitoringTimer->setInterval(77);
    connect(mMonitoringTimer, &QTimer::timeout, this,
            Guarded([this] { MonitoringTimer_Action(); }));
    // The desktop session ends (a logout): the questions of a quit.
    connect(this, &QGuiApplication::commitDataRequest, this,
            Guarded([this](QSessionManager& manager) {
                const bool interact = manager.allowsInteraction();
                const bool ended = Event_CommitData(interact);
                if (interact)
                    manager.release();
                if (!ended)
                    manager.cancel();
            }));
    connect(this, &QGuiApplication::applicationStateChanged, this,
            Guarded([this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    Event_Activate();
            }));
}

App::~App() {
    emit TearingDown();
}

void App::Start(const QStringList& files) {
    QTimer::singleShot(0, this, Guarded([this, files] {
                           try {
                               Event_Open();
                           } catch (...) {
                               // The error is reported as any other; the start-up
                               // decision still runs, so the program does not sit
                               // there without a window.
                               if (!mMonitoringTimer->isActive() && !mStartupDone && !Quitting)
                                   mMonitoringTimer->start();
                               throw;
                           }
                           OpenHandedOverFiles(files);
                           if (EntryPoints.LookForUnansweredCreates)
                               EntryPoints.LookForUnansweredCreates();
                       }));
}

void App::AddApplicationMenuHandlers() {
    AddMenuHandler(nullptr, QStringLiteral("AppPreferences"),
                   [this] { return _AppPreferences_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("AboutME"), [this] { return _AboutME_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("PanelsMinimize"),
                   [this] { return _PanelsMinimize_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("FileQuit"), [this] { return _FileQuit_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("FileNew"), [this] { return _FileNew_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("FileOpen"), [this] { return _FileOpen_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("PanelsListEntries"),
                   [this] { return _PanelsListEntries_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("PanelsPreferences"),
                   [this] { return _PanelsPreferences_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("PanelsBringAlltoFront"),
                   [this] { return _PanelsBringAlltoFront_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("HelpMarkdownSyntax"),
                   [this] { return _HelpMarkdownSyntax_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("FileCloseAll"),
                   [this] { return _FileCloseAll_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("PanelsListImages"),
                   [this] { return _PanelsListImages_Action(); });
    AddMenuHandler(nullptr, QStringLiteral("MenuWindowProperties"),
                   MenuHandler([this](int index) { return _MenuWindowProperties_Action(index); }));
}

QString App::ReadPanelPrefs() const {
    try {
        return ReadFromFile(GetPreferencesFile(kPanelPrefs));
    } catch (const SettingsStore::SettingsError&) {
        return QString(); // unreadable: as if there were none
    }
}

void App::WritePanelPrefs(bool inUse) {
    WriteStateFile(GetPreferencesFile(kPanelPrefs),
                   inUse ? QStringLiteral("true") : QStringLiteral("false"));
}

void App::Event_Open() {
    CurrentLanguage = kCurrentLanguage();
    APICache = std::make_shared<ResponseCache>();
    if (QScreen* screen = primaryScreen()) {
        const QRect geometry = screen->geometry();
        EditorWidth = static_cast<int>(geometry.width() * 0.7);
        EditorHeight = static_cast<int>(geometry.height() * 0.8);
    }
    if (MenuItem* placeholder = MenuWindowPropertiesItem(0))
        placeholder->SetVisible(false);
    // Notifications exist when the desktop's service answers; the question is
    // asked in the background so the first window does not wait for it.
    DesktopNotifications::Probe(this, [this](bool available) {
        if (available && !NotificationCenter) {
            NotificationCenter = new DesktopNotifications(this);
            IsMavericks = true;
        }
    });
    PreferencesHeight = 272;
    // Copies a write cut short by a kill left behind.
    SettingsStore::RemoveLeftoverCopies();
    AppSettingsHost host(*this);
    if (SettingsStore::ReadPreferences(*this, host) == SettingsStore::ReadResult::Reset)
        return; // the settings were reset and the program is quitting
    SetRecentItemMenu();
    mMonitoringTimer->start();
    if (EntryPoints.CreateWatcher)
        EntryPoints.CreateWatcher();
    if (IsFalse(ReadPanelPrefs())) {
        // Hidden by the start decision, and only where another window shows:
        // a window hidden and at once shown again can stay unmapped for good
        // (the window manager takes the hide after the new show).
        mSettingsClosedAtStart = true;
        WritePanelPrefs(false);
        PanelVisible = false;
    }
}

void App::Event_Activate() {
    AppOpened = true;
}

void App::MonitoringTimer_Action() {
    mStartupDone = true;
    if (!AppOpenDocument) {
        if (IsTrue(CreateNewEntry)) {
            NewEntry(false);
        } else if (IsTrue(ReadPanelPrefs())) {
            ShowSettingsWindowInUse();
        }
    }
    QWidget* settings = CallEntryPoint<QWidget*>(EntryPoints.PreferencesExisting);
    if (std::exchange(mSettingsClosedAtStart, false) && settings && settings->isVisible() &&
        FrontVisibleWindowBut(settings))
        settings->hide();
    // Without a menu bar of its own a desktop would show nothing at all here:
    // the settings window stands in.
    if (!FrontVisibleWindow())
        ShowSettingsWindowInUse();
    // A start with no window to show (the settings window could not be made)
    // would run on unseen: it says so and ends.
    if (EntryPoints.PreferencesInstance && !FrontVisibleWindow() && !activeModalWidget()) {
        QTimer::singleShot(0, this, Guarded([this] { EndUnseen(); }));
        return;
    }
    if (!mOffscreen)
        WatchFirstWindow(FrontVisibleWindow(), 0);
    emit StartupFinished();
    if (TestHooks.QuitAfterStartup)
        QTimer::singleShot(0, this, Guarded([this] { _FileQuit_Action(); }));
}

void App::WatchFirstWindow(QWidget* window, int tries) {
    // Looked at once the window manager has had time to map it, also on a
    // busy machine.
    QTimer::singleShot(kFirstWindowLookMs, this, Guarded([this, shown = QPointer(window), tries] {
                           if (!shown || !shown->isVisible() || Quitting)
                               return;
                           const QWindow* handle = shown->windowHandle();
                           if (handle && handle->isExposed())
                               return;
                           if (tries >= kFirstWindowShows) {
                               EndUnseen();
                               return;
                           }
                           // Mapped afresh, once the hide has reached the
                           // window manager.
                           shown->hide();
                           QTimer::singleShot(kFirstWindowLookMs / 4, this,
                                              Guarded([this, shown, tries] {
                                                  if (!shown || Quitting)
                                                      return;
                                                  BringForward(shown);
                                                  WatchFirstWindow(shown, tries + 1);
                                              }));
                       }));
}

void App::EndUnseen() {
    std::fprintf(stderr, "vorn: %s\n", qPrintable(kErrorNoWindow()));
    std::fflush(stderr);
    _FileQuit_Action();
}

QWidget* App::SettingsWindow() {
    return CallEntryPoint<QWidget*>(EntryPoints.PreferencesInstance);
}

QWidget* App::FrontVisibleWindow() const {
    return FrontVisibleWindowBut(nullptr);
}

QWidget* App::FrontVisibleWindowBut(const QWidget* other) const {
    for (QWidget* window : WindowList())
        if (window != other && window->isVisible() && RoleOf(window) != WindowRole::Service)
            return window;
    return nullptr;
}

void App::ShowSettingsWindowInUse() {
    QWidget* window = SettingsWindow();
    if (!window)
        return;
    BringForward(window);
    PanelVisible = true;
}

void App::OpenHandedOverFiles(const QStringList& paths) {
    for (const QString& path : paths)
        Event_OpenDocument(QFileInfo(path).absoluteFilePath());
}

void App::Event_OpenDocument(const QString& path) {
    if (!AppOpened)
        AppOpenDocument = true;
    if (!FileTypes::IsOwnDocument(path)) {
        HandOverForUpload(path, QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
        return;
    }
    if (EntryPoints.OpenDocument)
        EntryPoints.OpenDocument(path);
}

void App::HandOverForUpload(const QString& path, bool shiftHeld) {
    // The first frame of the upload animation; the upload run moves it on and
    // puts the normal icon back.
    const QPixmap frame = Vorn0();
    if (!frame.isNull())
        setWindowIcon(QIcon(frame));
    if (!PanelVisible) {
        if (QWidget* window = SettingsWindow())
            window->hide();
        WritePanelPrefs(false);
    }
    if (EntryPoints.QueueUpload)
        EntryPoints.QueueUpload(path, IsTrue(UploadWithEntry) && shiftHeld);
}

void App::SetSingleInstance(SingleInstance* instance) {
    connect(instance, &SingleInstance::FilesReceived, this,
            Guarded([this](const QStringList& paths) { OpenHandedOverFiles(paths); }));
    connect(instance, &SingleInstance::ReopenRequested, this, Guarded([this] {
                Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp"));
                // A launch of the running program brings it forward.
                if (QWidget* front = FrontVisibleWindow())
                    BringForward(front);
                else
                    ShowSettingsWindowInUse();
            }));
}

// ---- Shut-down and re-open ----

bool App::_FileQuit_Action() {
    QuitSteps(true);
    return true;
}

bool App::QuitSteps(bool byCommand) {
    // Only the quit command keeps the settings window's close from being
    // recorded.
    if (byCommand)
        Quitting = true;
    if (!CloseWindowsForQuit()) {
        // A window refused: the quit is off, and so is its flag, so a later
        // close of the settings window is recorded again.
        Quitting = false;
        return false;
    }
    // The windows have closed: what they left waiting on a server ends now,
    // so neither the close event nor the end waits for an answer. Whatever
    // fails in the close event is said, and the program ends all the same.
    if (EndRequestsAtQuit)
        EndRequestsAtQuit();
    RunGuarded([this] { Event_Close(); });
    if (TestHooks.QuitEndsEventLoop)
        exit(0);
    return true;
}

bool App::Event_CommitData(bool allowsInteraction) {
    // Nothing may be asked: nothing is closed either, and the session ends
    // as it will.
    if (!allowsInteraction)
        return true;
    return QuitSteps(false);
}

bool App::CloseWindowsForQuit() {
    // Held weakly before the first close: a close may take other windows with it.
    const QList<QWidget*> list = WindowList();
    const QList<QPointer<QWidget>> snapshot(list.begin(), list.end());
    for (const QPointer<QWidget>& window : snapshot) {
        if (!window)
            continue;
        if (!window->close())
            return false;
    }
    return true;
}

void App::Event_Close() {
    const QString general = GetPreferencesFile(QString::fromLatin1(SettingsStore::kGeneralFile));
    // Written by hand to keep the members in their order: Link first, then Image.
    const QString text =
        QStringLiteral("{\"LinkInsertAsHTML\":\"%1\",\"ImageInsertAsHTML\":\"%2\"}")
            .arg(LinkInsertAsHTML ? QStringLiteral("true") : QStringLiteral("false"),
                 ImageInsertAsHTML ? QStringLiteral("true") : QStringLiteral("false"));
    WriteStateFile(general, text);
    // A run cut short says what did not go up, and the watcher what it kept:
    // as a notification and on the terminal, never in a box, which would hold
    // the process after its last window has gone.
    TellAtQuit(kMessageUploadStopped(), CallEntryPoint<QStringList>(EntryPoints.StopUploads));
    TellAtQuit(kMessageEditedFilesKept(), CallEntryPoint<QStringList>(EntryPoints.QuitWatcher));
    // Not made here: a cache folder that cannot be written stops no quit.
    DeleteTmp(SettingsStore::WorkingDirPath());
}

void App::TellAtQuit(const QString& message, const QStringList& files) {
    if (files.isEmpty())
        return;
    const QString text = files.join(QLatin1Char('\n'));
    std::fprintf(stderr, "vorn: %s\n%s\n", qPrintable(message), qPrintable(text));
    std::fflush(stderr);
    ReportCompletion(nullptr, message, text, false, true);
    if (TestHooks.ToldAtQuit)
        TestHooks.ToldAtQuit(message, text);
}

bool App::Event_HandleAppleEvent(const QString& eventClass, const QString& eventID) {
    if (IsTrue(CreateNewEntry) &&
        eventClass.compare(QLatin1String("aevt"), Qt::CaseInsensitive) == 0 &&
        eventID.compare(QLatin1String("rapp"), Qt::CaseInsensitive) == 0) {
        MenuItem* menu = WindowMenu();
        if (menu && menu->Count() == 0)
            NewEntry(false);
    }
    return false;
}

void App::CheckLastWindowClosed() {
    mLastWindowCheckQueued = false;
    if (!TestHooks.QuitOnLastWindow || !mStartupDone || Quitting)
        return;
    if (QThread::currentThread()->loopLevel() > 1) {
        // A modal dialog or a waiting request runs its own loop: look again later.
        mLastWindowCheckQueued = true;
        QTimer::singleShot(200, this, Guarded([this] { CheckLastWindowClosed(); }));
        return;
    }
    if (FrontVisibleWindow())
        return;
    // Files still on their way go up first; the run's display shows it.
    if (CallEntryPoint<bool>(EntryPoints.UploadsUnderway)) {
        mQuitAfterUploads = true;
        return;
    }
    _FileQuit_Action();
}

void App::UploadRunsEnded() {
    if (!mQuitAfterUploads)
        return;
    mQuitAfterUploads = false;
    if (!mLastWindowCheckQueued) {
        mLastWindowCheckQueued = true;
        QTimer::singleShot(0, this, Guarded([this] { CheckLastWindowClosed(); }));
    }
}

// ---- Menus ----

QMenuBar* App::BuildMenuBar(QWidget* window) {
    MenuScope scope = MenuScope::AllWindows;
    switch (RoleOf(window)) {
    case WindowRole::Editor:
        scope = MenuScope::Editors;
        break;
    case WindowRole::EntryList:
    case WindowRole::AssetManager:
        scope = MenuScope::Lists;
        break;
    default:
        break;
    }
    return mMenuBar->BuildMenuBar(window, scope);
}

void App::AddMenuHandler(QWidget* window, const QString& name, MenuHandler handler) {
    const QString key = name.toLower();
    if (!window) {
        mAppHandlers.insert(key, std::move(handler));
        return;
    }
    BindingsFor(window).Handlers.insert(key, std::move(handler));
}

App::WindowBindings& App::BindingsFor(QWidget* window) {
    // A window's bindings go with the window.
    if (!mWindowBindings.contains(window))
        connect(window, &QObject::destroyed, this,
                [this, window] { mWindowBindings.remove(window); });
    return mWindowBindings[window];
}

void App::AddMenuHandler(QWidget* window, const QString& name, std::function<bool()> handler) {
    AddMenuHandler(window, name,
                   MenuHandler([handler = std::move(handler)](int) { return handler(); }));
}

void App::SetEnableMenuItemsHandler(QWidget* window, std::function<void()> handler) {
    if (!window)
        return;
    BindingsFor(window).Enabler = std::move(handler);
}

bool App::DispatchMenuCommand(const QString& name, int index) {
    const QString key = name.toLower();
    if (QWidget* target = activeWindow()) {
        const auto bindings = mWindowBindings.constFind(target);
        if (bindings != mWindowBindings.constEnd()) {
            const auto handler = bindings->Handlers.constFind(key);
            if (handler != bindings->Handlers.constEnd()) {
                const MenuHandler run = handler.value(); // the window may go while it runs
                if (run(index))
                    return true;
            }
        }
    }
    const auto handler = mAppHandlers.constFind(key);
    if (handler != mAppHandlers.constEnd()) {
        const MenuHandler run = handler.value();
        if (run(index))
            return true;
    }
    return RunStandardEditCommand(key);
}

void App::EnableMenuItems() {
    WindowBindings front; // a copy: the enabler may bind or unbind while it runs
    if (QWidget* target = activeWindow())
        front = mWindowBindings.value(target);
    // An item is offered when choosing it reaches something: a handler of the
    // window in front or of the application, the focused field's own editing
    // commands, or an item that acts by itself (a menu title, a Window menu
    // row, an Open Recent row). A command no one in front handles would
    // otherwise look as if it worked and do nothing.
    for (MenuItem* item : mMenuBar->AllItems()) {
        if (!item->AutoEnable)
            continue;
        const QString key = item->Name.toLower();
        const bool actsItself = item->IsMenu() || item->IsSeparator() ||
                                qobject_cast<WindowMenuItem*>(item) ||
                                qobject_cast<RecentMenuItem*>(item);
        item->SetEnabled(actsItself || mAppHandlers.contains(key) || front.Handlers.contains(key) ||
                         IsStandardEditCommand(key));
    }
    if (front.Enabler)
        front.Enabler();
    Event_EnableMenuItems();
}

void App::Event_EnableMenuItems() {
    const QList<QWidget*> windows = WindowList();
    MenuItem* closeAll = FileCloseAll();
    MenuItem* minimize = PanelsMinimize();
    closeAll->SetEnabled(false);
    if (windows.isEmpty()) {
        minimize->SetEnabled(false);
    } else {
        for (QWidget* window : windows)
            if (window->isVisible()) {
                closeAll->SetEnabled(true);
                break;
            }
        minimize->SetEnabled(windows.first()->isVisible());
    }
    if (IsInEditEntry) {
        // Deploy Entry stays as the editor's enabling set it: only the editor
        // knows whether its entry belongs to the saved endpoint, and enabling
        // it here for unsaved changes would send the entry's id to another
        // server.
        FileSave()->SetEnabled(IsActiveEditorSaveChanged);
    } else {
        FileSave()->SetEnabled(false);
        FileDeployEntry()->SetEnabled(false);
    }
    FileOpen()->SetEnabled(true);
    FileNew()->SetEnabled(true);
    PanelsListEntries()->SetEnabled(false);
    PanelsListImages()->SetEnabled(false);
    PanelsListEntries()->SetVisible(false);
    if (!BlogID.isEmpty() && !Endpoint.isEmpty() && !Password.isEmpty() && !Username.isEmpty()) {
        PanelsListEntries()->SetEnabled(true);
        PanelsListEntries()->SetVisible(true);
        PanelsListImages()->SetEnabled(true);
    }
    MenuItem* windowMenu = WindowMenu();
    bool matched = false;
    for (int i = 0; i < windowMenu->Count(); ++i) {
        auto* item = qobject_cast<WindowMenuItem*>(windowMenu->Item(i));
        if (!item)
            continue;
        item->SetChecked(false);
        if (item->mWindow && EntryPoints.EditorBodyText) {
            const QStringList titleBody =
                GetTitleBody(EntryPoints.EditorBodyText(item->mWindow), false);
            if (!titleBody.isEmpty())
                item->SetText(MenuCaptionOf(titleBody.first()));
        }
        if (item->IsWindow(ActiveWin)) {
            item->SetChecked(true);
            matched = true;
        }
    }
    if (!matched && windowMenu->Count() > 0) {
        if (auto* first = qobject_cast<WindowMenuItem*>(windowMenu->Item(0))) {
            first->SetChecked(true);
            ActiveWin = first->mWindow;
        }
    }
    MenuItem* panels = Panels();
    PropSeparator()->SetVisible(false);
    if (EntryPoints.SetWatcherTimer)
        EntryPoints.SetWatcherTimer(false);
    for (int i = 0; i < panels->Count(); ++i) {
        if (!panels->Item(i)->Tag.isEmpty()) {
            PropSeparator()->SetVisible(true);
            if (EntryPoints.SetWatcherTimer)
                EntryPoints.SetWatcherTimer(true);
            break;
        }
    }
}

// ---- Application commands ----

bool App::_AppPreferences_Action() {
    if (QWidget* window = SettingsWindow()) {
        BringForward(window);
        window->update();
    }
    PanelVisible = true;
    WritePanelPrefs(true);
    return true;
}

bool App::_PanelsPreferences_Action() {
    return _AppPreferences_Action();
}

bool App::_AboutME_Action() {
    BringForward(AboutWindow::Instance());
    return true;
}

bool App::_PanelsMinimize_Action() {
    for (QWidget* window : WindowList())
        if (RoleOf(window) == WindowRole::Editor) {
            window->showMinimized();
            break;
        }
    return true;
}

bool App::_FileNew_Action() {
    NewEntry(false);
    return true;
}

bool App::_FileOpen_Action() {
    if (EntryPoints.FileOpen)
        return EntryPoints.FileOpen();
    return true;
}

bool App::_PanelsListEntries_Action() {
    if (ListWindowRef > 0) {
        if (EntryPoints.ShowEntryList)
            EntryPoints.ShowEntryList();
        return true;
    }
    if (!EntryPoints.OpenEntryList)
        return true;
    EntryListRequest request;
    request.Title = Texts::WithBlogName(kListEntries(), BlogName);
    request.BlogID = SettingsStore::IntegerValue(BlogID);
    request.BlogName = BlogName;
    request.EndPoint = Endpoint;
    return EntryPoints.OpenEntryList(request);
}

bool App::_PanelsBringAlltoFront_Action() {
    ActivateMe();
    return true;
}

bool App::_HelpMarkdownSyntax_Action() {
    // Where no browser is set, a message says so over the window in front.
    OpenURL(QApplication::activeWindow(), QUrl(kMarkdownSyntaxPage));
    return true;
}

bool App::_FileCloseAll_Action() {
    try {
        const QList<QWidget*> snapshot = WindowList();
        QList<QPointer<QWidget>> windows(snapshot.begin(), snapshot.end());
        for (const QPointer<QWidget>& window : windows) {
            // Hidden windows are service windows (the watcher, a settings window
            // that holds queued uploads): they stay.
            if (!window || !window->isVisible() || RoleOf(window) == WindowRole::Service)
                continue;
            window->close();
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool App::_PanelsListImages_Action() {
    // The manager titles itself with the blog it reads.
    if (EntryPoints.AssetManager)
        EntryPoints.AssetManager();
    return true;
}

bool App::_MenuWindowProperties_Action(int index) {
    MenuItem* member = MenuWindowPropertiesItem(index);
    if (!member)
        return true;
    bool ok = false;
    const quintptr handle = member->Tag.toULongLong(&ok);
    if (QWidget* window = ok ? WindowFromHandle(handle) : nullptr)
        BringForward(window);
    return true;
}

void App::CloseAppProps() {
    InPropsClosing = true;
    try {
        for (auto it = PropertiesWindows.constBegin(); it != PropertiesWindows.constEnd(); ++it)
            if (QWidget* window = WindowFromHandle(it.value()))
                window->close();
    } catch (...) {
        return;
    }
    InPropsClosing = false;
    PropertiesWindows.clear();
}

// ---- Windows ----

void App::SetWindowRole(QWidget* window, WindowRole role) {
    if (!window)
        return;
    if (!mRoles.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { mRoles.remove(window); });
    mRoles.insert(window, role);
}

WindowRole App::RoleOf(const QWidget* window) const {
    return mRoles.value(window, WindowRole::Other);
}

QList<QWidget*> App::WindowList() const {
    return mFrontOrder.FrontToBack();
}

QWidget* App::WindowFromHandle(quintptr handle) const {
    return TopLevelWindowWithHandle(handle);
}

QList<QWidget*> App::ListedEditors() const {
    QList<QWidget*> editors;
    if (MenuItem* menu = WindowMenu())
        for (int i = 0; i < menu->Count(); ++i)
            if (auto* item = qobject_cast<WindowMenuItem*>(menu->Item(i)); item && item->mWindow)
                editors.append(item->mWindow.data());
    return editors;
}

QWidget* App::GetActiveDoc() {
    MenuItem* menu = WindowMenu();
    const int count = menu->Count();
    for (int i = 0; i < count; ++i)
        if (auto* item = qobject_cast<WindowMenuItem*>(menu->Item(i));
            item && item->IsWindow(ActiveWin))
            return item->mWindow;
    if (count > 0)
        if (auto* first = qobject_cast<WindowMenuItem*>(menu->Item(0))) {
            first->SetChecked(true);
            ActiveWin = first->mWindow;
            return first->mWindow;
        }
    return nullptr;
}

void App::CloseThisWindow(QWidget* editor) {
    MenuItem* menu = WindowMenu();
    const int count = menu->Count();
    for (int i = 0; i < count; ++i)
        if (auto* item = qobject_cast<WindowMenuItem*>(menu->Item(i));
            item && item->IsWindow(editor)) {
            menu->Remove(i);
            editor->close();
            return;
        }
}

MenuItem* App::AddWindowMenuItem(QWidget* editor) {
    auto* item = new WindowMenuItem(editor);
    item->SetText(
        MenuCaptionOf(editor ? editor->windowTitle().remove(QStringLiteral("[*]")) : QString()));
    WindowMenu()->Append(item);
    return item;
}

// ---- Unhandled errors ----

void App::ReportUnhandledException() {
    QMetaObject::invokeMethod(
        this, [this, error = std::current_exception()] { Event_UnhandledException(error); },
        Qt::QueuedConnection);
}

namespace {
// The file or folder of ours that `error` could not write or make, if that is what it is.
std::optional<SettingsStore::SettingsError> WriteFailureOf(const std::exception_ptr& error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const SettingsStore::SettingsError& failure) {
        if (!failure.Path.isEmpty())
            return failure;
    } catch (...) {
    }
    return std::nullopt;
}
} // namespace

bool App::Event_UnhandledException(std::exception_ptr error) {
    // One report at a time: an error while the report is up is not stacked
    // onto it (a repeating timer would otherwise open box after box).
    if (mInExceptionHandler)
        return true;
    // A folder that cannot be written (a read-only or full disk) fails every
    // step that writes there: it is said once, with the folder and why, and
    // not as an error without a word.
    if (const std::optional<SettingsStore::SettingsError> failure = WriteFailureOf(error)) {
        mInExceptionHandler = true;
        try {
            ReportWriteFailure(nullptr, *failure, true);
        } catch (...) {
        }
        mInExceptionHandler = false;
        return true;
    }
    mInExceptionHandler = true;
    try {
        if (PanelVisible && EntryPoints.PreferencesResetProgress)
            EntryPoints.PreferencesResetProgress();
    } catch (...) {
    }
    try {
        QWidget* parent = ActiveWindow.data();
        // A window that was closed (destroyed or only hidden) is gone for the user.
        if (parent && (!IsOrdinaryWindow(parent) || !parent->isVisible()))
            parent = nullptr;
        if (!parent) {
            for (QWidget* window : WindowList()) {
                const WindowRole role = RoleOf(window);
                if (role == WindowRole::Editor || role == WindowRole::Preferences ||
                    role == WindowRole::Large) {
                    window->show();
                    parent = window;
                    break;
                }
            }
        }
        if (!parent)
            parent = AboutWindow::Instance();
        MessageBox(parent, kErrorMessage(), false, QString(), QStringLiteral("OK"),
                   QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
    } catch (...) {
    }
    mInExceptionHandler = false;
    return true;
}

bool App::notify(QObject* receiver, QEvent* event) {
    try {
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Enabling runs before a shortcut is matched, so the shortcut of an
            // item that the enabling disables does nothing.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                EnableMenuItems();
            break;
        }
        case QEvent::Show:
        case QEvent::WindowActivate:
            if (receiver->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(receiver);
                // Every window opens wholly on the screen, its title bar in
                // reach, wherever the program or the window manager put it.
                // The offscreen platform has no screen anybody sees: there the
                // windows keep the sizes and places the program gave them.
                if (event->type() == QEvent::Show && widget->isWindow() &&
                    !IsTransient(widget->windowType()) && !mOffscreen)
                    WindowPlacement::KeepOnScreen(widget);
                if (IsOrdinaryWindow(widget)) {
                    mFrontOrder.NoteInFront(widget);
                    if (TestHooks.ReportFirstWindow && !mFirstWindowReported &&
                        event->type() == QEvent::Show)
                        // Windows that are shown and hidden at once (service
                        // windows) do not count: look again on the next turn.
                        QTimer::singleShot(0, widget, [this, widget] {
                            if (!mFirstWindowReported && widget->isVisible()) {
                                mFirstWindowReported = true;
                                std::fputs("first-window\n", stdout);
                                std::fflush(stdout);
                            }
                        });
                }
            }
            break;
        default:
            break;
        }
        const bool result = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Close && event->isAccepted() && receiver->isWidgetType() &&
            IsOrdinaryWindow(static_cast<QWidget*>(receiver)) && mStartupDone &&
            !mLastWindowCheckQueued) {
            mLastWindowCheckQueued = true;
            QTimer::singleShot(0, this, Guarded([this] { CheckLastWindowClosed(); }));
        }
        return result;
    } catch (...) {
        // The last resort: our handlers catch at their own boundaries, so an
        // error gets here only from code that has none.
        ++TestHooks.ErrorsReachingNotify;
        // An event of a worker thread's own loop: report on the main thread.
        if (QThread::currentThread() != thread())
            ReportUnhandledException();
        else
            Event_UnhandledException();
        return false;
    }
}

class App* App() {
    return qobject_cast<class App*>(QCoreApplication::instance());
}
