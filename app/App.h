#pragma once

#include "app/EntryPoints.h"
#include "app/MsgBox.h"
#include "app/ResponseCache.h"
#include "app/SharedDataAPI.h"
#include "app/WindowOrder.h"
#include "settings/AppSettings.h"
#include "settings/FileHelpers.h"
#include "texts/AppTexts.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class DataApiClient;
class MainMenuBar;
class QUrl;
class MenuItem;
class DesktopNotifications;
class QMenuBar;
class QTimer;
class SingleInstance;

// The role a top-level window plays for the application's bookkeeping.
enum class WindowRole {
    Other,        // dialogs, small windows
    Editor,       // an entry editor
    Preferences,  // the settings window
    EntryList,    // the entry list
    AssetManager, // the image asset manager
    Large,        // a sheet with many controls (metadata, date picker, image sheet)
    Service,      // hidden windows that host timers or queues
};

// Menu command handlers take the item's index (only the property-window set
// uses it) and say whether they handled the command.
using MenuHandler = std::function<bool(int index)>;

// The program's single application object: the settings as properties, the
// shared helpers and the window bookkeeping. Windows reach it through App().
//
// What a top-level window does with it:
//   App()->SetWindowRole(this, WindowRole::Editor); // what the bookkeeping sees
//   App()->BuildMenuBar(this);                      // the shared items of its kind
//   App()->AddMenuHandler(this, "FileClose", [this] { close(); return true; });
//   App()->SetEnableMenuItemsHandler(this, [this] { FileQuickLook()->SetEnabled(...); });
// and, in its activation, App()->ActiveWindow = this (editors also ActiveWin).
// Menu items are found with the accessors of app/MenuBar.h (FileSave(), ...).
// A window library fills App()->EntryPoints in its Register...() function.
class App : public QApplication, public AppTexts, public AppSettings {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // ---- Server connection (besides the settings) ----
    SharedDataAPI DataAPI; // the shared client; replaced only by InitAPI and RenewAPI

    // ---- Window bookkeeping ----
    QPointer<QWidget> ActiveWin;    // the current entry editor
    QPointer<QWidget> ActiveWindow; // the main window activated last (held weakly)
    bool IsInEditEntry = false;
    bool IsActiveEditorSaveChanged = false;
    bool PanelVisible = false;
    int PreferencesHeight = 300;
    quintptr ListWindowRef = 0;
    quintptr ListImageWindowRef = 0;
    bool IsListImageWindow = false;
    bool ImageManagerVisible = false;
    QMap<QString, quintptr> PropertiesWindows; // asset id -> property window handle
    bool InPropsClosing = false;
    int QLLeft = 0, QLTop = 0, QLWidth = 0, QLHeight = 0;
    bool QLSetPos = false;
    quintptr CurrentWindowID = 0;

    // ---- Application state ----
    bool Quitting = false;
    // An editor's close question chose a deploy (or its deploy was running)
    // during a quit: the quit goes on once that editor has closed after it.
    bool QuitHeldByDeploy = false;
    bool AppOpened = false;
    bool AppOpenDocument = false;
    bool IsMavericks = false; // user notifications are available
    QString CurrentLanguage = QStringLiteral("en_us");

    // ---- Shared objects and caches ----
    std::shared_ptr<ResponseCache> APICache; // made by the open event
    DesktopNotifications* NotificationCenter = nullptr;
    QStringList UploadResults;
    QVariantMap EditingItems;
    QString FindString;
    QString ReplaceString;
    QString PageSetupSettings;
    QColor LastSelectColor = QColor(0, 0, 0);

    // ---- Entry points that the window libraries fill ----
    AppEntryPoints EntryPoints;
    // The program's end of every request under way (EndEveryExchange), run by
    // a quit once its windows have closed: a deploy or an upload that waits
    // on a server ends as a kill would end it (its record kept), and the quit
    // waits for no answer. main sets it; a test that runs the quit steps
    // keeps its requests unless it sets it too.
    std::function<void()> EndRequestsAtQuit;

    // ---- Test hooks ----
    // Switches for test programs and the start-up benchmark. The program
    // leaves them as they are, except that main reads the two environment
    // switches VORN_QUIT_AFTER_STARTUP and VORN_REPORT_FIRST_WINDOW.
    struct TestHookSet {
        // Quits through the quit steps once the start-up decision has run.
        bool QuitAfterStartup = false;
        // When the last visible window closes, the program quits (after
        // start-up); a test program that closes its last window turns it off.
        bool QuitOnLastWindow = true;
        // Prints "first-window" on standard output once the first window is
        // on screen (the start-up benchmark reads it).
        bool ReportFirstWindow = false;
        // The quit steps end the event loop; a test that runs them leaves it running.
        bool QuitEndsEventLoop = true;
        // Answers message boxes instead of a dialog: gets the request and
        // returns the caption of the button "pressed".
        std::function<QString(const MsgBoxRequest&)> PromptSeam;
        // Gets what a quit says it left undone (TellAtQuit), besides the
        // notification and the terminal.
        std::function<void(const QString& message, const QString& files)> ToldAtQuit;
        // How many errors went past every guard up to notify(), the last resort.
        int ErrorsReachingNotify = 0;
        // The time CurrentTime and GetEpoc give, in place of the system clock.
        std::function<QDateTime()> Clock;
        // Changes each client an editor builds (shorter idle times).
        std::function<void(DataApiClient&)> EditorClient;
    };
    TestHookSet TestHooks;

    // ---- Events ----
    void Event_Open();
    void Event_Activate();
    void Event_Close();
    // The desktop session asks to save before it ends (Qt's commit-data
    // request): the editors' close questions are asked as at a quit, where
    // the session lets the program ask (`allowsInteraction`), and the
    // program quits once every window has closed. False when a window
    // refused (the writer cancelled): the session's end is to be cancelled.
    bool Event_CommitData(bool allowsInteraction);
    // What a quit left undone (`files`, one a line, under `message`), said
    // where nothing waits for an answer: a notification, the terminal.
    void TellAtQuit(const QString& message, const QStringList& files);
    // The frontmost visible window other than the hidden service windows.
    QWidget* FrontVisibleWindow() const;
    // The same, `other` left out.
    QWidget* FrontVisibleWindowBut(const QWidget* other) const;
    // The upload runs have all ended: a quit that waited for them goes on.
    void UploadRunsEnded();
    // A handed-over file: VORN's own documents open in an editor, any other
    // file goes to the upload queue.
    void Event_OpenDocument(const QString& path);
    // The upload hand-off of a foreign file, Shift read by the caller.
    void HandOverForUpload(const QString& path, bool shiftHeld);
    // The re-open event: a second launch without files.
    bool Event_HandleAppleEvent(const QString& eventClass, const QString& eventID);
    void Event_EnableMenuItems();
    // Reports an error no handler of ours caught: "An Error Occurred.", or,
    // for a file or folder of ours that could not be written or made, that
    // message (ReportWriteFailure), said once per folder and reason.
    bool Event_UnhandledException(std::exception_ptr error = std::current_exception());

    // The start-up decision that runs 77 ms after the open event.
    void MonitoringTimer_Action();

    // ---- Menu handlers ----
    bool _AppPreferences_Action();
    bool _AboutME_Action();
    bool _PanelsMinimize_Action();
    bool _FileQuit_Action();
    bool _FileNew_Action();
    bool _FileOpen_Action();
    bool _PanelsListEntries_Action();
    bool _PanelsPreferences_Action();
    bool _PanelsBringAlltoFront_Action();
    bool _HelpMarkdownSyntax_Action();
    bool _FileCloseAll_Action();
    bool _PanelsListImages_Action();
    bool _MenuWindowProperties_Action(int index);
    void CloseAppProps();

    // ---- Menus ----
    MainMenuBar* MenuBar() const { return mMenuBar; }
    // Gives a top-level window its menu bar built from the shared items of its
    // kind (app/MenuBar.h, MenuScope): an editor's bar holds the Markdown menu
    // and the entry's items, the list windows' bars Quick Look. The window's
    // role is set first.
    QMenuBar* BuildMenuBar(QWidget* window);
    // Binds a command name (ignoring case) for a window; null binds it for the
    // application. A window's bindings go when the window is destroyed.
    void AddMenuHandler(QWidget* window, const QString& name, MenuHandler handler);
    void AddMenuHandler(QWidget* window, const QString& name, std::function<bool()> handler);
    // The window's own menu enabling, run while it is the active window.
    void SetEnableMenuItemsHandler(QWidget* window, std::function<void()> handler);
    // Dispatches a chosen command: the active window's handler, else the
    // application's, else the standard editing commands of the focused text
    // control. True when something handled it.
    bool DispatchMenuCommand(const QString& name, int index = 0);
    // Menu enabling: items with auto-enable are enabled, the active window's
    // enabling runs, then the application's. Runs before a menu shows and
    // before a shortcut acts.
    void EnableMenuItems();

    // ---- Windows ----
    void SetWindowRole(QWidget* window, WindowRole role);
    WindowRole RoleOf(const QWidget* window) const;
    // The application's windows front to back (last shown or activated first),
    // hidden ones included.
    QList<QWidget*> WindowList() const;
    static quintptr WindowHandle(const QWidget* window) {
        return reinterpret_cast<quintptr>(window);
    }
    // The open window with this handle, or null (never dereferences a stale handle).
    QWidget* WindowFromHandle(quintptr handle) const;
    // The active entry editor as the Window menu knows it.
    QWidget* GetActiveDoc();
    // The editors listed in the Window menu, in menu order.
    QList<QWidget*> ListedEditors() const;
    // Removes an editor's Window-menu item and closes the editor.
    void CloseThisWindow(QWidget* editor);
    // Appends the Window-menu item of a new editor (the new-editor path).
    MenuItem* AddWindowMenuItem(QWidget* editor);

    // ---- Shared operations ----
    void InitAPI();
    // After a saved change of the endpoint, the user, the password or the API
    // version: the client of the earlier settings is let go (it must not reach
    // the new server, or the old one with the new account) and a new one is
    // made when the settings are complete; the open image asset manager takes
    // the new account too.
    void RenewAPI();
    // The time every window goes by: now, or the test clock (TestHooks.Clock).
    static QDateTime CurrentTime();
    // CurrentTime in whole seconds since 1970-01-01 UTC.
    static qint32 GetEpoc();
    // The message box; returns the pressed button's caption, or "".
    QString MessageBox(QWidget* parent, const QString& message, bool withCancel,
                       const QString& explanation, const QString& actionCaption,
                       const QString& cancelCaption, const QString& alternateCaption,
                       const QString& icon);
    // The same message box, telling which of its buttons was pressed: for
    // callers that act on the button rather than on its caption.
    MsgBoxButton MessageBoxButton(QWidget* parent, const QString& message, bool withCancel,
                                  const QString& explanation, const QString& actionCaption,
                                  const QString& cancelCaption, const QString& alternateCaption,
                                  const QString& icon);
    // Whether an editor's settings of `endpoint` (empty: it keeps none) name
    // another server than the `current` settings, letter case aside: an
    // upload through the current client would land on that other server's
    // blog of the editor's blog id, so such an editor uploads nothing.
    static bool OtherServer(const QString& endpoint, const QString& current);
    static QString Translate(const QString& text, const QString& value1 = QString(),
                             const QString& value2 = QString(), const QString& value3 = QString(),
                             const QString& value4 = QString());
    // `icon`: a desktop icon name for the notification (empty: VORN's own).
    void CreateMessage(const QString& title, const QString& text, const QString& icon = QString());
    // The rule of completion reports: a notification where the desktop has
    // them, else (when `boxWithoutNotifications`) the note form of MessageBox
    // over `parent` with the title as message and the text as explanation.
    // Opens an address in the desktop's browser or a file in its application;
    // when nothing can open it, says so in a message box over `parent` naming
    // the address. False then.
    bool OpenURL(QWidget* parent, const QUrl& url);
    // With `caution` (a run that did not do all it was asked) the box has the
    // caution icon and the notification the warning one.
    void ReportCompletion(QWidget* parent, const QString& title, const QString& text,
                          bool boxWithoutNotifications = true, bool caution = false);
    // Hands an exception caught on a worker thread to the handler on the main thread.
    void ReportUnhandledException();

    // The settings store's operations on this object.
    void ReadPreferences();
    void SetRecentItemMenu();
    void SetRecentItem(const QString& documentPath);
    QString GetPreferencesFile(const QString& name) const;
    QString GetWorkingDir() const;
    QString ReadFromFile(const QString& path) const;
    void WriteToFile(const QString& path, const QString& text, bool binary = false);
    // Writes a file VORN keeps for itself that the user did not ask to save
    // (panel.prefs, a window's place, the general settings at quit): never
    // throws, so a folder that cannot be written stops no window from
    // opening or closing and no quit. A failure is said once per folder and
    // reason (ReportWriteFailure); false then.
    bool WriteStateFile(const QString& path, const QString& text);
    // The one message for a file that could not be written (or a folder of
    // ours that could not be made): it names the file or folder and says why
    // (WriteFailureReason), over `parent` (else the active window). `once`:
    // not again for the same folder and reason this run, in a box that holds
    // no window (outside the quit), so Quit and every window go on meanwhile.
    void ReportWriteFailure(QWidget* parent, const SettingsStore::SettingsError& error, bool once);
    // Why a write failed, in the user's words: no space left, no permission,
    // a disk that is read only, a file where a folder belongs, else the
    // system's own words.
    static QString WriteFailureReason(const SettingsStore::SettingsError& error);
    void DeleteTmp(const QString& path);
    QString GetTemporaryItem(bool asFolder, const QString& extension = QString());
    QString GetOGImageBasename(const QString& endpoint, int blogID) const;

    QString EncryptPassword(const QString& password);
    QString DecryptPassword(const QString& stored);

    // Entry documents and conversion (filled by the editor library). The
    // HTML-to-Markdown conversion is HTMLToMarkdownText here: App's property
    // HTMLToMarkdown holds the setting of that name.
    QWidget* NewEntry(bool forDocument);
    QStringList GetTitleBody(const QString& text, bool withBody) const;
    ConversionResult MarkdownToHTML(const ConversionSource& source) const;
    ConversionResult HTMLToMarkdownText(const ConversionSource& source) const;
    ConversionResult ConvertBreaks(const ConversionSource& source) const;
    QStringList GetTemplate() const;
    QString EscapeMarkdown(const QString& text) const;
    QString UnEscapeMarkdown(const QString& text) const;
    QString EncodeHTML(const QString& text) const;
    QString RegExMBS_ReplaceAll(const QString& text, const QString& pattern,
                                const QString& replacement) const;

    // The image upload pipeline's helpers (filled by the images library).
    QString GetUploadPath(const QString& fileName) const;
    bool IsImage(const QString& fileName) const;
    QString IsConvertTo(const QString& fileName) const;
    QString GetBasename(const QString& fileName) const;
    // The lower-case text after the last "." of a file's name; "" when it has none.
    QString GetExtension(const QString& fileName) const;
    QStringList GetImageSize(const QString& file) const;
    QString GetImageTag(const QString& url, const QString& alt, const QString& file) const;
    QString GetLinkTag(const QString& url, const QString& text, const QString& file, bool withSize,
                       const QString& title) const;
    QString GetCaptureItem() const;
    // Calls `done` later with the capture file or an empty text (with an empty
    // text also while no capture library is registered).
    void GetCapture(QWidget* window, CaptureDone done) const;
    QString ConvertToThumbnail(const QString& source, int width, int height, const QString& target,
                               bool square) const;

    // Starts the program once the event loop runs: the open event, then the
    // files given on the command line.
    void Start(const QStringList& files);
    // Files given on the command line or forwarded by a second launch.
    void OpenHandedOverFiles(const QStringList& paths);
    // The single-instance server (main sets it up).
    void SetSingleInstance(SingleInstance* instance);

    // "panel.prefs": whether the settings window was in use. A missing or
    // unreadable file reads as the empty text.
    QString ReadPanelPrefs() const;
    void WritePanelPrefs(bool inUse);

signals:
    // The start-up decision has run.
    void StartupFinished();
    // The application object is going (the first step of its destructor):
    // a worker thread that makes Qt objects or posts to it stops here, while
    // the object is still whole.
    void TearingDown();

protected:
    bool notify(QObject* receiver, QEvent* event) override;
    QObject* aevents = nullptr; // the application-events listener has no counterpart here

private:
    void AddApplicationMenuHandlers();
    void ShowSettingsWindowInUse();
    // The settings window through its entry point (created when missing), or null.
    QWidget* SettingsWindow();
    void CheckLastWindowClosed();
    bool CloseWindowsForQuit();
    // The quit command's steps (`byCommand`: from the command itself, which
    // sets Quitting); false when a window refused to close.
    bool QuitSteps(bool byCommand);
    // The message box of MessageBox and MessageBoxButton: the test seam, else the dialog.
    MsgBoxButton AskMsgBox(const MsgBoxRequest& request);

    MainMenuBar* mMenuBar = nullptr;
    QTimer* mMonitoringTimer = nullptr;
    struct WindowBindings {
        QHash<QString, MenuHandler> Handlers;
        std::function<void()> Enabler;
    };
    QHash<const QWidget*, WindowBindings> mWindowBindings;
    WindowBindings& BindingsFor(QWidget* window);
    QHash<QString, MenuHandler> mAppHandlers;
    QHash<const QWidget*, WindowRole> mRoles;
    WindowOrder mFrontOrder;
    bool mStartupDone = false;
    // The settings window was closed at the last quit: the start decision
    // hides it where another window shows (never hidden and shown again).
    bool mSettingsClosedAtStart = false;
    // The first window on a screen is on it (exposed) a while after the
    // start, else it is shown afresh, a few times; a start that cannot show
    // it says so and ends rather than run unseen.
    void WatchFirstWindow(QWidget* window, int tries);
    // A start that shows no window says so and ends, rather than run on unseen.
    void EndUnseen();
    static constexpr int kFirstWindowLookMs = 4000;
    static constexpr int kFirstWindowShows = 3;
    bool mInExceptionHandler = false;
    bool mLastWindowCheckQueued = false;
    // The last window closed while files were being uploaded: the quit waits
    // for the runs' end.
    bool mQuitAfterUploads = false;
    // The folders and reasons of write failures said already (ReportWriteFailure).
    QSet<QString> mWriteFailuresSaid;
    bool mOffscreen = false; // no screen a user sees (the tests' platform)
    bool mFirstWindowReported = false;
};

// The running application object; null when none is running or it is not an App.
class App* App();

// Runs a piece of our own code that Qt calls: a menu command, a timer's
// action, an event handler, a worker's body. An exception it throws stops
// here, so it never unwinds through Qt's frames (which Qt does not support),
// and goes to the application's handler of unhandled errors: at once on the
// main thread, queued from any other thread, whose body then ends quietly.
template <typename Body> void RunGuarded(Body&& body) {
    try {
        body();
    } catch (...) {
        if (class App* app = App()) {
            if (QThread::currentThread() == app->thread())
                app->Event_UnhandledException();
            else
                app->ReportUnhandledException();
        }
    }
}

// A slot for connect() and QTimer::singleShot() that runs its body through
// RunGuarded; it takes the signal's arguments that the body takes.
//   connect(button, &QPushButton::clicked, this, Guarded([this] { Save(); }));
template <typename Body> struct GuardedSlot {
    Body Run;
    template <typename... Args>
    auto operator()(Args&&... args) const -> decltype(Run(std::forward<Args>(args)...), void()) {
        RunGuarded([&] { Run(std::forward<Args>(args)...); });
    }
};
template <typename Body> GuardedSlot<std::decay_t<Body>> Guarded(Body&& body) {
    return {std::forward<Body>(body)};
}
