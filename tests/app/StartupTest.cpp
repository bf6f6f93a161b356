#include "tests/app/AppFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <optional>

namespace {

// The windows the start-up decision can open, as stand-ins.
class StartupTest : public AppTest {
protected:
    QPointer<StandInWindow> settingsWindow;
    int newEntries = 0;
    QStringList opened;

    void SetUp() override {
        AppTest::SetUp();
        newEntries = 0;
        opened.clear();
        app->EntryPoints.PreferencesInstance = [this]() -> QWidget* {
            if (!settingsWindow) {
                settingsWindow = MakeWindow(QStringLiteral("Preferences"));
                app->SetWindowRole(settingsWindow, WindowRole::Preferences);
                settingsWindow->OnClose = [this] {
                    app->PanelVisible = false;
                    if (!app->Quitting)
                        app->WriteToFile(Prefs(QStringLiteral("panel.prefs")),
                                         QStringLiteral("false"));
                };
                settingsWindow->show();
            }
            return settingsWindow;
        };
        app->EntryPoints.PreferencesExisting = [this]() -> QWidget* { return settingsWindow; };
        auto editor = [this](const QString& title) {
            StandInWindow* window = MakeWindow(title);
            app->SetWindowRole(window, WindowRole::Editor);
            window->show();
            return window;
        };
        app->EntryPoints.NewEntry = [this, editor](bool) -> QWidget* {
            ++newEntries;
            return editor(QStringLiteral("New Entry"));
        };
        app->EntryPoints.OpenDocument = [this, editor](const QString& path) {
            opened.append(path);
            editor(path);
        };
    }

    bool SettingsVisible() const { return settingsWindow && settingsWindow->isVisible(); }
};

struct StartupCase {
    const char* name;
    bool settingsFile;
    const char* createNewEntry;
    std::optional<QByteArray> panelPrefs;
    bool withDocument;
    // After the open event, before the decision.
    bool settingsVisibleAfterOpen;
    bool settingsExistsAfterOpen;
    // After the decision.
    int newEntries;
    bool settingsVisibleAtEnd;
};

const StartupCase kStartupCases[] = {
    // Started with a document: only its editor opens.
    {"document", true, "true", QByteArray("true"), true, false, false, 0, false},
    // A new entry wins over a settings window that was open at the last quit.
    {"new entry", true, "true", QByteArray("true"), false, false, false, 1, false},
    {"new entry in capitals", true, "TRUE", QByteArray("true"), false, false, false, 1, false},
    // The settings window was in use at the last quit.
    {"panel true", true, "false", QByteArray("true"), false, false, false, 0, true},
    // Closed at the last quit: not made at start; with nothing else to show
    // it is shown after all.
    {"panel false", true, "false", QByteArray("false"), false, false, false, 0, true},
    {"panel false, new entry", true, "true", QByteArray("false"), false, false, false, 1, false},
    // Shown by the settings read and closed at the last quit: it stays on
    // screen where nothing else shows, never hidden and at once shown again
    // (which can leave a window unmapped for good), and goes where another
    // window shows.
    {"no settings file, panel false", false, "false", QByteArray("false"), false, true, true, 0,
     true},
    {"no settings file, panel false, document", false, "false", QByteArray("false"), true, true,
     true, 0, false},
    // No settings window recorded: nothing else opens, so it stands in.
    {"panel absent", true, "false", std::nullopt, false, false, false, 0, true},
    {"panel true with line end", true, "false", QByteArray("true\n"), false, false, false, 0, true},
    // First run: the settings read itself shows the settings window.
    {"no settings file", false, "false", std::nullopt, false, true, true, 0, true},
};

void PrintTo(const StartupCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupDecision : public StartupTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupDecision, OpensTheRightFirstWindow) {
    const StartupCase& c = GetParam();
    if (c.settingsFile)
        WriteMainSettings(QString::fromLatin1(c.createNewEntry));
    if (c.panelPrefs)
        WriteBytes(Prefs(QStringLiteral("panel.prefs")), *c.panelPrefs);
    QSignalSpy finished(app, &App::StartupFinished);

    app->Event_Open();
    if (c.withDocument)
        app->OpenHandedOverFiles({QStringLiteral("/tmp/entry.md")});
    EXPECT_EQ(SettingsVisible(), c.settingsVisibleAfterOpen);
    EXPECT_EQ(!settingsWindow.isNull(), c.settingsExistsAfterOpen);
    if (c.panelPrefs == QByteArray("false")) {
        EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("panel.prefs"))), QByteArray("false"));
        EXPECT_FALSE(app->PanelVisible);
    }

    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(newEntries, c.newEntries);
    EXPECT_EQ(SettingsVisible(), c.settingsVisibleAtEnd);
    EXPECT_EQ(app->AppOpenDocument, c.withDocument);
    if (c.withDocument) {
        EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/entry.md")});
    }
}

INSTANTIATE_TEST_SUITE_P(StartupTable, StartupDecision, ::testing::ValuesIn(kStartupCases),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

TEST_F(StartupTest, UnreadablePanelPrefsCountsAsNoRecord) {
    WriteMainSettings(QStringLiteral("false"));
    // A folder of that name cannot be read as text.
    ASSERT_TRUE(QDir().mkpath(Prefs(QStringLiteral("panel.prefs"))));
    QSignalSpy finished(app, &App::StartupFinished);

    app->Event_Open();

    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(SettingsVisible()); // nothing else opened: the settings window stands in
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(StartupTest, OpenEventPreparesSharedState) {
    WriteMainSettings(QStringLiteral("false"));
    QSignalSpy finished(app, &App::StartupFinished);
    app->Event_Open();
    EXPECT_EQ(app->PreferencesHeight, 272);
    EXPECT_EQ(app->CurrentLanguage, QStringLiteral("en_us"));
    ASSERT_TRUE(app->APICache);
    EXPECT_EQ(app->APICache->Count(), 0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(app->EditorWidth, static_cast<int>(screen.width() * 0.7));
    EXPECT_EQ(app->EditorHeight, static_cast<int>(screen.height() * 0.8));
    ASSERT_NE(MenuWindowPropertiesItem(0), nullptr);
    EXPECT_FALSE(MenuWindowPropertiesItem(0)->Visible());
    // The test program has no session bus: reports fall back to message boxes.
    EXPECT_FALSE(app->IsMavericks);
    EXPECT_EQ(app->NotificationCenter, nullptr);
    app->CreateMessage(QStringLiteral("title"), QStringLiteral("text"));
    ASSERT_TRUE(finished.wait(3000));
}

TEST_F(StartupTest, QuitWritesTheGeneralFlagsKeepsPanelPrefsAndRemovesTheWorkingFolder) {
    QWidget* settings = app->EntryPoints.PreferencesInstance();
    ASSERT_TRUE(app->_AppPreferences_Action());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(app->PanelVisible);
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("panel.prefs"))), QByteArray("true"));
    app->LinkInsertAsHTML = true;
    app->ImageInsertAsHTML = false;
    const QString working = app->GetWorkingDir();
    WriteBytes(working + QStringLiteral("/entry.md"), "# Title");

    EXPECT_TRUE(app->_FileQuit_Action());

    EXPECT_EQ(settingsWindow->Closes, 1);
    // The settings window closed while quitting: it stays recorded as open.
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("panel.prefs"))), QByteArray("true"));
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("vorn.preferences.general"))),
              QByteArray(R"({"LinkInsertAsHTML":"true","ImageInsertAsHTML":"false"})"));
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_TRUE(QFileInfo(QFileInfo(working).path()).isDir()); // "Cleanup At Startup" stays
}

TEST_F(StartupTest, ClosingTheLastVisibleWindowQuits) {
    app->TestHooks.QuitOnLastWindow = true;
    app->MonitoringTimer_Action(); // nothing to open: the settings window stands in
    ASSERT_TRUE(SettingsVisible());
    StandInWindow* editor = MakeWindow();
    editor->show();
    StandInWindow* watcher = MakeWindow();
    app->SetWindowRole(watcher, WindowRole::Service);
    watcher->show(); // service windows do not keep the program running

    editor->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->Quitting);
    settingsWindow->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->Quitting; }))
        << "closing the last window never quit";
    EXPECT_TRUE(QFileInfo::exists(Prefs(QStringLiteral("vorn.preferences.general"))));
    app->TestHooks.QuitOnLastWindow = false;
}

TEST_F(StartupTest, CancelledQuitClearsTheQuittingFlag) {
    app->EntryPoints.PreferencesInstance();
    StandInWindow* editor = MakeWindow(QStringLiteral("Unsaved"));
    editor->RefuseClose = true;
    editor->show();
    app->ImageInsertAsHTML = true;

    app->_FileQuit_Action();

    EXPECT_FALSE(app->Quitting);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("vorn.preferences.general"))),
              QByteArray("<missing>"));
    // A later close of the settings window is recorded again.
    app->_AppPreferences_Action();
    settingsWindow->close();
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("panel.prefs"))), QByteArray("false"));
}

// A settings folder that cannot be written (read only, or a full disk): what
// VORN writes for itself unasked is said once, naming the file and why, and
// the program goes on: the settings window opens and closes, Quit quits.
TEST_F(StartupTest, AFolderThatCannotBeWrittenIsSaidOnceAndQuitStillQuits) {
    const QString folder = SettingsStore::PreferencesFolder();
    SettingsStore::FailWritesForTest(folder, EROFS);
    ASSERT_TRUE(app->_AppPreferences_Action()); // records the window as in use
    EXPECT_TRUE(SettingsVisible());
    for (int activation = 0; activation < 5; ++activation)
        app->WritePanelPrefs(activation % 2 == 0);
    app->LinkInsertAsHTML = true;
    EXPECT_TRUE(app->_FileQuit_Action());
    SettingsStore::FailWritesForTest(QString(), 0);
    EXPECT_EQ(settingsWindow->Closes, 1);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Message,
              App::Translate(app->kErrorWritingFile(), Prefs(QStringLiteral("panel.prefs"))));
    EXPECT_EQ(prompts[0].Explanation, app->kReasonReadOnly());
    EXPECT_FALSE(QFileInfo::exists(Prefs(QStringLiteral("vorn.preferences.general"))));

    // Once the folder takes a write again, a new failure is said again.
    app->WritePanelPrefs(false);
    SettingsStore::FailWritesForTest(folder, EROFS);
    app->WritePanelPrefs(true);
    SettingsStore::FailWritesForTest(QString(), 0);
    EXPECT_EQ(prompts.size(), 2);
}

// A cache folder that cannot be made (here a file stands where a folder
// belongs; on a read-only disk every step fails the same way): each step that
// works there (a preview, a download, a capture) fails on its own, and what the
// user hears is one message naming the folder and why, not a box without a
// word for each; Quit quits, its general settings written.
TEST_F(StartupTest, ACacheFolderThatCannotBeMadeIsSaidOnceAndQuitStillQuits) {
    const QString base = TestEnvironment::Root() + QStringLiteral("/unmade-cache");
    ASSERT_TRUE(QDir().mkpath(base));
    WriteBytes(base + QStringLiteral("/file"), "a file where a folder belongs");
    const QString cache = base + QStringLiteral("/file/cache");
    EnvironmentValue cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
    for (int step = 0; step < 5; ++step)
        QTimer::singleShot(0, app, Guarded([this] { app->GetTemporaryItem(true); }));
    QThread* worker = QThread::create([] { RunGuarded([] { SettingsStore::CacheFolder(); }); });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    QTest::qWait(50);
    ASSERT_EQ(prompts.size(), 1) << seam.Messages().join(u'|').toStdString();
    EXPECT_EQ(prompts[0].Message,
              App::Translate(app->kErrorMakingFolder(), cache + QStringLiteral("/VORN")));
    EXPECT_EQ(prompts[0].Explanation, app->kReasonNotAFolder());

    app->LinkInsertAsHTML = true;
    EXPECT_NO_THROW(EXPECT_TRUE(app->_FileQuit_Action()));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("vorn.preferences.general"))),
              QByteArray("{\"LinkInsertAsHTML\":\"true\",\"ImageInsertAsHTML\":\"false\"}"));
}

struct ReopenCase {
    const char* createNewEntry;
    int editorsListed;
    const char* eventClass;
    const char* eventID;
    int newEntries;
};

void PrintTo(const ReopenCase& c, std::ostream* os) {
    *os << c.createNewEntry << "," << c.editorsListed << "," << c.eventClass << "," << c.eventID;
}

class Reopen : public StartupTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(Reopen, OpensANewEditorOnlyWithoutListedEditors) {
    const ReopenCase& c = GetParam();
    app->CreateNewEntry = QString::fromLatin1(c.createNewEntry);
    for (int i = 0; i < c.editorsListed; ++i)
        app->AddWindowMenuItem(MakeWindow(QStringLiteral("Listed")));
    EXPECT_FALSE(app->Event_HandleAppleEvent(QString::fromLatin1(c.eventClass),
                                             QString::fromLatin1(c.eventID)));
    EXPECT_EQ(newEntries, c.newEntries);
}

INSTANTIATE_TEST_SUITE_P(ReopenTable, Reopen,
                         ::testing::Values(ReopenCase{"true", 0, "aevt", "rapp", 1},
                                           ReopenCase{"True", 0, "AEVT", "RAPP", 1},
                                           ReopenCase{"true", 1, "aevt", "rapp", 0},
                                           ReopenCase{"false", 0, "aevt", "rapp", 0},
                                           ReopenCase{"true", 0, "aevt", "odoc", 0}));

TEST_F(StartupTest, DocumentHandedOverAfterActivationDoesNotCountAsStart) {
    app->Event_Activate();
    app->Event_OpenDocument(QStringLiteral("/tmp/later.md"));
    EXPECT_FALSE(app->AppOpenDocument);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/later.md")});
}

} // namespace
