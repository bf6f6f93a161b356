// The settings window at work, against a real App object and the Data API
// stand-in server: the connection test, the blog list, saving, the rule list,
// panel switching and the window state file.

#include "app/App.h"
#include "app/MenuBar.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"
#include "platform/WindowPlacement.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesPrompts.h"
#include "preferences/Register.h"
#include "preferences/RuleEditor.h"
#include "preferences/WindowState.h"
#include "settings/ControlNames.h"
#include "settings/FileHelpers.h"
#include "settings/SettingsStore.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/StandInServer.h"
#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"
#include "texts/AppTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct Shown {
    QString Message;
    QString Detail;
    QString Icon;
    bool ShowCancel = false;
};

Shown ShownFrom(const MsgBoxRequest& request) {
    return {request.Message, request.Explanation,
            request.Caution ? QStringLiteral("Caution") : QStringLiteral("Note"),
            request.ShowCancel};
}

QString ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Each test gets a fresh settings folder, a fresh settings window, no saved
// connection and message boxes answered by a seam.
class PreferencesWindowTest : public ::testing::Test {
protected:
    class App* app = App();
    QList<Shown> shown;
    QString answer = QStringLiteral("OK");
    int beeps = 0;
    Preferences* window = nullptr;

    void SetUp() override {
        ASSERT_NE(app, nullptr);
        QDir(SettingsStore::PreferencesFolder()).removeRecursively();
        WindowMenu()->RemoveAll();
        app->TestHooks.PromptSeam = [this](const MsgBoxRequest& r) {
            shown.append(ShownFrom(r));
            return answer;
        };
        PreferencesPrompts::SetBeeper([this] { ++beeps; });
        static_cast<AppSettings&>(*app) = AppSettings();
        app->PanelVisible = false;
        app->Quitting = false;
        app->PreferencesHeight = 272;
        app->DataAPI.set(nullptr);
        app->ListWindowRef = 0;
        app->ListImageWindowRef = 0;
        app->EntryPoints = AppEntryPoints();
        RegisterPreferencesWindow();
        Preferences::RuleEditorRunner() = nullptr;
    }

    void TearDown() override {
        if (Preferences* open = Preferences::Existing()) {
            app->Quitting = true; // no trace of the window in "panel.prefs"
            open->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->TestHooks.PromptSeam = nullptr;
        PreferencesPrompts::SetBeeper({});
        Preferences::RuleEditorRunner() = nullptr;
    }

    // Opens the window and marks it in use, as its activation does.
    Preferences* Open() {
        window = Preferences::Instance();
        app->PanelVisible = true;
        return window;
    }

    bool SaveEnabled() const {
        for (int i = 0; i < 8; ++i) {
            if (window->SaveButton(i)->isEnabled() != window->SaveButton(0)->isEnabled())
                ADD_FAILURE() << "Save buttons differ at " << i;
        }
        return window->SaveButton(0)->isEnabled();
    }

    QString PreferencesFile(const char* name) const {
        return SettingsStore::GetPreferencesFile(QString::fromLatin1(name));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Connection test

TEST_F(PreferencesWindowTest, ConnectionTestNeedsSavedSettings) {
    StandInServer server;
    server.AddUser("melody", "secret");
    AppTestSupport::ConnectTo(*app, server, "melody", QString());
    Open();
    window->PasswordField()->setText("secret"); // typed, not saved: not used
    window->AuthenticationButton()->click();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Message, "You do not have a API configured.  Please set this first, "
                                "save it, then try the test again.");
    EXPECT_EQ(shown[0].Icon, "Caution");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(PreferencesWindowTest, ConnectionTestSucceedsWithoutShowingTheToken) {
    StandInServer server;
    server.AddUser("melody", "secret");
    AppTestSupport::ConnectTo(*app, server, "melody", "secret");
    Open();
    window->AuthenticationButton()->click();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(shown.size(), 1);
    // It says that it worked: a masked token and when the sign-in expires.
    EXPECT_EQ(shown[0].Message, QStringLiteral("AccessToken : ") + QString(8, QChar(0x2022)));
    ASSERT_TRUE(app->DataAPI);
    const QDateTime expires =
        QDateTime::fromSecsSinceEpoch(app->DataAPI.get()->TokenExpires()).toLocalTime();
    EXPECT_GT(expires, QDateTime::currentDateTime());
    EXPECT_EQ(shown[0].Detail,
              "Signed in until " + QLocale().toString(expires, QLocale::ShortFormat) + ".");
    EXPECT_NE(shown[0].Icon, "Caution");
    const QString token = app->DataAPI.get()->AccessToken();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_FALSE(shown[0].Message.contains(token));
    EXPECT_FALSE(shown[0].Detail.contains(token));
    EXPECT_FALSE(window->AuthProgressBar()->isVisible());
}

TEST_F(PreferencesWindowTest, ConnectionTestFailureShowsTheGeneralError) {
    StandInServer server;
    server.AddUser("melody", "secret");
    AppTestSupport::ConnectTo(*app, server, "melody", "wrong");
    Open();
    window->AuthenticationButton()->click();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(shown.size(), 1);
    // The server answered with its own error: the general message, and below
    // it what the server said.
    EXPECT_EQ(shown[0].Message, "An Error Occurred.");
    EXPECT_EQ(shown[0].Detail, "Invalid login (401)");
    EXPECT_EQ(shown[0].Icon, "Caution");
    EXPECT_EQ(server.Count("POST", "/authentication"), 1);
    EXPECT_FALSE(window->AuthProgressBar()->isVisible());
}

// ---------------------------------------------------------------------------
// Blog list

TEST_F(PreferencesWindowTest, LoadBlogsListsEveryBlogAndAChoiceFillsTheId) {
    StandInServer server;
    server.AddUser("melody", "secret");
    // More blogs than the server sends in one reply.
    QStringList ids;
    for (int i = 1; i <= 12; ++i)
        ids << QString::number(server.AddSite(QStringLiteral("Blog %1").arg(i)));
    AppTestSupport::ConnectTo(*app, server, "melody", "secret");
    Open();
    WriteFile(
        PreferencesFile(SettingsStore::kBlogsFile),
        QJsonDocument(
            QJsonObject{{app->Endpoint, QJsonObject{{"ogimage", QJsonObject{{ids[0], "og_one"},
                                                                            {ids[1], "og_two"}}}}}})
            .toJson());
    window->EndpointField()->setText(app->Endpoint);
    window->BlogIDField()->setText(ids[1]);

    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    EXPECT_TRUE(shown.isEmpty());
    QComboBox* menu = window->BlogNameMenu();
    ASSERT_EQ(menu->count(), 12);
    EXPECT_EQ(menu->itemText(0), "Blog 1 (website)");
    EXPECT_EQ(menu->itemText(11), "Blog 12 (website)");
    EXPECT_EQ(window->BlogsJSON.toArray().size(), 12);
    // The saved blog id picks its row and brings its og:image field along.
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_EQ(window->OgImageCFField()->text(), "og_two");
    // A load picks the saved row anew, also the first row, which the
    // refilled menu starts on: the stored og:image field comes back.
    window->BlogIDField()->setText(ids[0]);
    window->OgImageCFField()->setText("typed");
    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(window->OgImageCFField()->text(), "og_one");

    menu->setCurrentIndex(10);
    EXPECT_EQ(window->BlogIDField()->text(), ids[10]);
    EXPECT_EQ(window->OgImageCFField()->text(), ""); // nothing stored for that blog
    EXPECT_TRUE(SaveEnabled());
}

TEST_F(PreferencesWindowTest, FailedBlogLoadKeepsThePreviousList) {
    StandInServer server;
    server.AddUser("melody", "secret");
    server.AddSite("Only");
    AppTestSupport::ConnectTo(*app, server, "melody", "secret");
    Open();
    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(window->BlogNameMenu()->count(), 1);

    app->Password = "wrong";
    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Message, "An Error Occurred.");
    // The sign-in's own refusal: the list is not asked for without a token.
    EXPECT_EQ(shown[0].Detail, "Invalid login (401)");
    EXPECT_EQ(window->BlogNameMenu()->count(), 1);
    EXPECT_EQ(window->BlogsJSON.toArray().size(), 1);
    EXPECT_FALSE(window->BlogsProgressBar()->isVisible());
}

TEST_F(PreferencesWindowTest, BlogLoadBeforeTheFirstSaveSaysWhatIsMissing) {
    Open();
    window->EndpointField()->setText("http://127.0.0.1:9/cgi-bin/mt/");
    window->ListBlogsButton()->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Message, "An Error Occurred.");
    EXPECT_EQ(shown[0].Detail, app->kErrorServerSettingsNotSaved());
    EXPECT_EQ(window->BlogNameMenu()->count(), 0);
}

// The saved blog's row needs no save, so nothing else would tell the
// application its name: the list and the editors' titles would go without it.
TEST_F(PreferencesWindowTest, ALoadNamesTheSavedBlogWithoutASave) {
    StandInServer server;
    server.AddUser("melody", "secret");
    server.AddSite("Notes");
    const int diary = server.AddSite("Diary");
    AppTestSupport::ConnectTo(*app, server, "melody", "secret");
    app->BlogID = QString::number(diary);
    Open();
    window->BlogIDField()->setText(app->BlogID);
    window->SaveButton(0)->setEnabled(false); // as after the last save
    for (int i = 1; i < 8; ++i)
        window->SaveButton(i)->setEnabled(false);

    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(window->BlogNameMenu()->currentText(), "Diary (website)");
    EXPECT_EQ(app->BlogName, "Diary");
    EXPECT_TRUE(app->BlogURL.endsWith(QStringLiteral("/site%1/").arg(diary)))
        << app->BlogURL.toStdString();
    EXPECT_FALSE(SaveEnabled());

    // A blog id with a leading zero is the same blog: its row is chosen, and
    // the field shows the id as the server gives it.
    app->BlogName.clear();
    app->BlogID = QStringLiteral("0%1").arg(diary);
    window->BlogIDField()->setText(app->BlogID);
    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    EXPECT_EQ(window->BlogNameMenu()->currentText(), "Diary (website)");
    EXPECT_EQ(window->BlogIDField()->text(), QString::number(diary));
    EXPECT_EQ(app->BlogName, "Diary");

    // A saved blog the server does not list keeps the name it had; so does a
    // list that arrives after another server was saved.
    app->BlogID = QStringLiteral("9999");
    app->BlogName = QStringLiteral("Kept");
    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    EXPECT_EQ(app->BlogName, "Kept");
    app->BlogID = QString::number(diary);
    window->ListBlogsButton()->click();
    const QString endpoint = app->Endpoint;
    app->Endpoint = QStringLiteral("http://127.0.0.1:9/other/mt-data-api.cgi");
    AppTestSupport::WaitForReplies();
    EXPECT_EQ(app->BlogName, "Kept");
    app->Endpoint = endpoint;
}

// By hand, under a real display: Load Blogs before the first save, and
// against a server that is not there.
TEST_F(PreferencesWindowTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    Open();
    window->show();
    window->SetPanel("BlogsToolButton");
    app->TestHooks.PromptSeam = nullptr; // the real message boxes
    const auto shoot = [folder](const QString& name) {
        QTimer::singleShot(1500, [folder, name] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name);
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
    };
    shoot("settings-loadblogs-unsaved.png");
    window->ListBlogsButton()->click();
    app->Username = "melody";
    app->Password = "secret";
    app->Endpoint = "http://127.0.0.1:9/cgi-bin/mt/mt-data-api.cgi";
    app->CGIPath = "http://127.0.0.1:9/cgi-bin/mt/";
    app->DataAPIScript = "mt-data-api.cgi";
    shoot("settings-loadblogs-refused.png");
    window->ListBlogsButton()->click();
}

// ---------------------------------------------------------------------------
// Admin screens

TEST_F(PreferencesWindowTest, AdminButtonsFollowTheFieldButOpenTheSavedAddress) {
    UrlCatcher catcher({QStringLiteral("https")});
    Open();
    window->AdminCGIField()->setText("https://typed.test/mt.cgi");
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(window->ViewButton(i)->isEnabled()) << i;
    window->ViewButton(0)->click();
    EXPECT_TRUE(catcher.OpenedTexts().isEmpty()); // typed but not saved

    app->AdminCGI = "https://saved.test/mt.cgi";
    app->BlogID = "3";
    window->SetPanel("EntryToolButton");
    window->ViewButton(7)->click();
    ASSERT_EQ(catcher.OpenedTexts().size(), 1);
    EXPECT_EQ(catcher.OpenedTexts()[0],
              "https://saved.test/mt.cgi?__mode=list&_type=entry&blog_id=3");

    window->AdminCGIField()->clear();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(window->ViewButton(i)->isEnabled()) << i;
}

// Where no browser takes the address (the test platform has none for http),
// the button says which address could not be opened and why.
TEST_F(PreferencesWindowTest, AnAdminScreenThatNoBrowserOpensIsSaidSo) {
    Open();
    app->AdminCGI = "http://saved.test/mt.cgi";
    app->BlogID = "3";
    window->AdminCGIField()->setText(app->AdminCGI);
    window->SetPanel("EntryToolButton");
    shown.clear();
    window->ViewButton(7)->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Message,
              "http://saved.test/mt.cgi?__mode=list&_type=entry&blog_id=3 could not be opened.");
    EXPECT_EQ(shown[0].Detail, app->kErrorNoLauncher());
    EXPECT_EQ(shown[0].Icon, "Caution");
}

// ---------------------------------------------------------------------------
// Change tracking and saving

TEST_F(PreferencesWindowTest, EditsEnableSaveOnlyWhileTheWindowIsInUse) {
    window = Preferences::Instance();
    app->PanelVisible = false;
    window->UserNameField()->setText("melody");
    EXPECT_FALSE(SaveEnabled());
    app->PanelVisible = true;
    window->ThumbnailRB(2)->setChecked(true);
    EXPECT_TRUE(SaveEnabled());
}

TEST_F(PreferencesWindowTest, UploadAndCaptureOptionsActAtOnce) {
    Open();
    window->CaptureModeRB(1)->setChecked(true);
    EXPECT_TRUE(window->CaptureWithDontShadowCB()->isEnabled());
    window->CaptureModeRB(2)->setChecked(true);
    EXPECT_FALSE(window->CaptureWithDontShadowCB()->isEnabled());
    window->autoRenameIfExistsCB()->setChecked(true);
    window->autoRenameIfExistsCB()->setChecked(false);
    EXPECT_EQ(app->autoRenameIfExists, "false");
    window->normalizeOrientationCB()->setChecked(false);
    window->normalizeOrientationCB()->setChecked(true);
    EXPECT_EQ(app->normalizeOrientation, "true");
}

TEST_F(PreferencesWindowTest, HandedOverFilesJoinTheUploadQueue) {
    // Files handed over together are all queued before the one armed timer fires.
    app->EntryPoints.QueueUpload(QStringLiteral("/tmp/one.png"), false);
    app->EntryPoints.QueueUpload(QStringLiteral("/tmp/two photo.jpg"), false);
    window = Preferences::Existing();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->DroppedItems.size(), 2);
    EXPECT_EQ(window->DroppedItems.at(1).absoluteFilePath(), "/tmp/two photo.jpg");
    EXPECT_TRUE(window->UploadDroppedItems()->isActive());
    EXPECT_TRUE(window->UploadDroppedItems()->isSingleShot());
    EXPECT_FALSE(window->CreateEntry);
    app->EntryPoints.QueueUpload(QStringLiteral("/tmp/three.png"), true);
    EXPECT_TRUE(window->CreateEntry);
    app->EntryPoints.QueueUpload(QStringLiteral("/tmp/four.png"), false);
    EXPECT_TRUE(window->CreateEntry) << "nothing here clears the request";
}

TEST_F(PreferencesWindowTest, SaveAsksBeforeAChangedEndpointReplacesTheSavedOne) {
    app->Endpoint = "https://old.test/mt-data-api.cgi";
    Open();
    window->SetPanel("ImagesToolButton");
    window->EndpointField()->setText("https://new.test/mt-data-api.cgi");
    window->BlogsJSON = QJsonArray{QJsonObject{{"id", 1}, {"name", "Old"}, {"class", "blog"}}};
    ASSERT_TRUE(SaveEnabled());

    answer = "Cancel";
    window->SaveButton(3)->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Message,
              "The endpoint has been changed. You may not be able to deploy saved "
              "entries or the entries you are editing.");
    EXPECT_TRUE(shown[0].ShowCancel);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(SaveEnabled());
    EXPECT_FALSE(QFile::exists(PreferencesFile(SettingsStore::kMainFile)));
    EXPECT_EQ(window->BlogsJSON.toArray().size(), 1);

    answer = "OK";
    window->SaveButton(3)->click();
    EXPECT_FALSE(SaveEnabled());
    EXPECT_TRUE(window->BlogsJSON.isUndefined() || window->BlogsJSON.isNull());
    const QJsonObject saved =
        QJsonDocument::fromJson(ReadFile(PreferencesFile(SettingsStore::kMainFile)).toUtf8())
            .object();
    EXPECT_EQ(saved.value("Endpoint").toString(), "https://new.test/mt-data-api.cgi");
    EXPECT_FALSE(saved.contains("Blogs")); // the old endpoint's blogs are not carried over
    EXPECT_EQ(app->Endpoint, "https://new.test/mt-data-api.cgi");
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelImages);
}

TEST_F(PreferencesWindowTest, AChangedEndpointShowsTheBlogsStoredForIt) {
    app->Endpoint = "https://old.test/mt-data-api.cgi";
    WriteFile(PreferencesFile(SettingsStore::kBlogsFile),
              QJsonDocument(
                  QJsonObject{{"https://new.test/mt-data-api.cgi",
                               QJsonObject{{"Blogs",
                                            QJsonArray{QJsonObject{
                                                {"id", 7}, {"name", "New"}, {"class", "blog"}}}}}}})
                  .toJson());
    Open();
    window->BlogsJSON = QJsonArray{QJsonObject{{"id", 1}, {"name", "Old"}, {"class", "blog"}}};
    window->BlogNameMenu()->addItem("Old (blog)", 1);
    window->BlogIDField()->setText("7");
    window->EndpointField()->setText("https://new.test/mt-data-api.cgi");
    window->SaveButton(3)->click();
    ASSERT_EQ(window->BlogNameMenu()->count(), 1);
    EXPECT_EQ(window->BlogNameMenu()->itemText(0), "New (blog)");
    EXPECT_EQ(window->BlogNameMenu()->currentIndex(), 0);
    EXPECT_EQ(window->BlogsJSON.toArray().size(), 1);
    EXPECT_FALSE(SaveEnabled());

    // An endpoint without a stored list: no blogs at all.
    window->EndpointField()->setText("https://other.test/mt-data-api.cgi");
    window->SaveButton(3)->click();
    EXPECT_EQ(window->BlogNameMenu()->count(), 0);
    EXPECT_TRUE(window->BlogsJSON.isUndefined() || window->BlogsJSON.isNull());
}

namespace {
// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};
} // namespace

// While a request waits on a server that never answers (off the windows'
// thread, as every request is), the window goes on painting and its busy bar
// moves.
TEST_F(PreferencesWindowTest, AWaitOnASilentServerKeepsPainting) {
    StandInServer server;
    server.SetFault(StandInServer::Fault::Stall);
    Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QProgressBar* bar = window->AuthProgressBar();
    bar->show();
    PaintCounter counter(bar);
    HttpExchangeRequest request;
    request.Url = QUrl(server.CGIPath() + StandInServer::Script() + "/v4/authentication");
    request.Method = "POST";
    request.TimeoutSeconds = 2;
    EXPECT_EQ(OffWindowThread([&] { return HttpExchange(std::move(request)).Status; }), 0);
    EXPECT_GE(counter.Paints, 4);
}

TEST_F(PreferencesWindowTest, SaveCalledOffByTheListWindowQuestionResetsNothing) {
    app->Endpoint = "https://old.test/mt-data-api.cgi";
    Open();
    // An open entry list: the save asks whether to close it.
    QWidget list;
    app->ListWindowRef = App::WindowHandle(&list);
    bool closed = false;
    app->EntryPoints.CloseEntryList = [&] { closed = true; };
    window->EndpointField()->setText("https://new.test/mt-data-api.cgi");
    const QJsonArray blogs{QJsonObject{{"id", 1}, {"name", "Old"}, {"class", "blog"}}};
    window->BlogsJSON = blogs;
    app->Blogs = blogs;
    int marked = 0;
    app->EntryPoints.MarkEditorUndeployable = [&](QWidget*) { ++marked; };
    QWidget editor;
    app->AddWindowMenuItem(&editor);

    // "OK" to the endpoint question, "Cancel" to closing the list.
    QStringList answers{"OK", "Cancel"};
    app->TestHooks.PromptSeam = [&](const MsgBoxRequest& r) {
        shown.append(ShownFrom(r));
        return answers.isEmpty() ? QStringLiteral("OK") : answers.takeFirst();
    };
    window->SaveButton(0)->click();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(window->BlogsJSON.toArray(), blogs);
    EXPECT_EQ(app->Blogs.toArray(), blogs);
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelGeneral);
    EXPECT_FALSE(QFile::exists(PreferencesFile(SettingsStore::kMainFile)));

    // Saved after all: the listed editor is marked, the Blogs panel follows.
    window->SaveButton(0)->click();
    EXPECT_TRUE(closed);
    EXPECT_EQ(marked, 1);
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelBlogs);
    EXPECT_EQ(window->windowTitle(), "Settings \u2014 Blogs");
    EXPECT_EQ(window->CurrentPanel, "APIToolButton");
    app->ListWindowRef = 0;
}

TEST_F(PreferencesWindowTest, StoredFontIsKeptBeforeTheMenuListsTheFonts) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    Open();
    ASSERT_TRUE(window->SavePreferences(true)); // a settings file to fill from
    const struct {
        QString stored;
        QString chosen; // what the menu shows and a save writes
    } cases[] = {
        {families.first().toLower(), families.first()},
        {"No Such Font", "Default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        app->Quitting = true;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->FontName = c.stored;
        Open();
        EXPECT_FALSE(window->FontsListed());
        EXPECT_EQ(window->FontMenu()->currentText(), c.chosen);
        ASSERT_TRUE(window->SavePreferences(false));
        const QJsonObject saved =
            QJsonDocument::fromJson(ReadFile(PreferencesFile(SettingsStore::kMainFile)).toUtf8())
                .object();
        EXPECT_EQ(saved.value("FontName").toString(), c.chosen);
    }

    // Listed on the Entry panel with the choice kept; a new choice is an edit.
    window->SetPanel("EntryToolButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->FontsListed(); }))
        << "the fonts were never listed";
    EXPECT_EQ(window->FontMenu()->currentText(), "Default");
    EXPECT_FALSE(SaveEnabled());
    window->FontMenu()->setCurrentIndex(1);
    EXPECT_TRUE(SaveEnabled());
}

// ---------------------------------------------------------------------------
// Upload-path rules

TEST_F(PreferencesWindowTest, RuleListAddsEditsAndProtectsTheDefaultRule) {
    Open();
    QTableWidget* list = window->Pathsbox();
    ASSERT_EQ(list->rowCount(), 2);

    // Nothing selected: Edit, Delete and a double-click do nothing.
    int editorRuns = 0;
    Preferences::RuleEditorRunner() = [&](PathEditor&) { ++editorRuns; };
    list->clearSelection();
    window->EditButton_Action();
    window->Pathsbox_DoubleClick();
    window->DeleteButton_Action();
    EXPECT_EQ(editorRuns, 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(SaveEnabled());

    // A new rule with an empty path.
    Preferences::RuleEditorRunner() = [](PathEditor& editor) {
        editor.LabelField()->setText("Docs");
        editor.ExtensionsField()->setText("pdf,txt");
        editor.OKButton()->click();
    };
    window->AddButton()->click();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(2, 0)->text(), "Docs");
    EXPECT_EQ(list->item(2, 2)->text(), "");
    EXPECT_TRUE(SaveEnabled());

    // The default rule: only its path changes.
    bool wasDefault = false;
    Preferences::RuleEditorRunner() = [&](PathEditor& editor) {
        wasDefault = editor.IsDefaut && editor.ExtensionsField()->isReadOnly();
        editor.PathField()->setText("uploads/");
        editor.OKButton()->click();
    };
    list->selectRow(0);
    window->Pathsbox_DoubleClick();
    EXPECT_TRUE(wasDefault);
    EXPECT_EQ(list->item(0, 2)->text(), "uploads/");
    EXPECT_EQ(list->item(0, 1)->text(), "*");

    // Delete: never the default rule; another only after "OK".
    window->DeleteButton_Action();
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_TRUE(shown.isEmpty());
    window->SelCheck_Action();
    EXPECT_FALSE(window->DeleteButton()->isEnabled());
    EXPECT_TRUE(window->EditButton()->isEnabled());

    list->selectRow(1);
    window->SelCheck_Action();
    EXPECT_TRUE(window->DeleteButton()->isEnabled());
    answer = "Cancel";
    window->DeleteButton()->click();
    EXPECT_EQ(list->rowCount(), 3);
    answer = "OK";
    window->DeleteButton()->click();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(1, 0)->text(), "Docs");
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Message, "Are you sure you want to remove this setting?");

    list->clearSelection();
    window->SelCheck_Action();
    EXPECT_FALSE(window->EditButton()->isEnabled());
    EXPECT_FALSE(window->DeleteButton()->isEnabled());
}

TEST_F(PreferencesWindowTest, CancelledRuleEditorChangesNothing) {
    Open();
    Preferences::RuleEditorRunner() = [](PathEditor& editor) {
        editor.LabelField()->setText("Changed");
        editor.CancelButton()->click();
    };
    window->Pathsbox()->selectRow(1);
    window->EditButton_Action();
    EXPECT_EQ(window->Pathsbox()->item(1, 0)->text(), "Images");
    EXPECT_FALSE(SaveEnabled());
}

// ---------------------------------------------------------------------------
// Panels and the window state file

// Keys reach only the panel on the screen: a field of a panel out of sight
// that still holds the focus (the toolbar was pressed while the window was not
// the active one) gives it to the panel shown, and what is typed lands there.
TEST_F(PreferencesWindowTest, KeysReachOnlyThePanelOnTheScreen) {
    Open();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->AppPreferencesToolbar()->Item("BlogsToolButton")->trigger();
    window->BlogIDField()->setText("1");
    window->BlogIDField()->setFocus();
    window->AppPreferencesToolbar()->Item("APIToolButton")->trigger();
    ASSERT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelGeneral);
    EXPECT_EQ(QApplication::focusWidget(), window->EndpointField());

    // However the focus stayed behind, the keys go to the panel shown.
    window->BlogIDField()->setFocus();
    for (const char key : {'7', '7'})
        QTest::keyClick(window->windowHandle(), key);
    EXPECT_EQ(window->BlogIDField()->text(), "1");
    EXPECT_EQ(window->EndpointField()->text(), "77");
    EXPECT_EQ(QApplication::focusWidget(), window->EndpointField());

    // Also a key or an input method's text that reaches the control out of
    // sight straight, without the shortcuts' look first.
    window->BlogIDField()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, QStringLiteral("8"));
    QCoreApplication::sendEvent(window->BlogIDField(), &press);
    EXPECT_EQ(window->EndpointField()->text(), "778");
    window->BlogIDField()->setFocus();
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("9"));
    QCoreApplication::sendEvent(window->BlogIDField(), &composed);
    EXPECT_EQ(window->BlogIDField()->text(), "1");
    EXPECT_EQ(window->EndpointField()->text(), "7789");
    EXPECT_EQ(QApplication::focusWidget(), window->EndpointField());
}

// A BlogID the server could not hold is refused at the save, from any panel,
// with the Blogs panel shown and the field ready for a new number; nothing
// is written.
TEST_F(PreferencesWindowTest, ABlogIDTheServerCannotHoldIsNotSaved) {
    Open();
    window->BlogIDField()->setText("12700118101");
    ASSERT_TRUE(SaveEnabled());
    window->SaveButton(0)->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Message,
              "The BlogID \"12700118101\" names no blog: enter the blog's number, a whole "
              "number from 1 to 2147483647.");
    EXPECT_EQ(shown[0].Icon, "Caution");
    EXPECT_FALSE(QFile::exists(PreferencesFile(SettingsStore::kMainFile)));
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelBlogs);
    EXPECT_EQ(window->BlogIDField()->selectedText(), "12700118101");

    window->BlogIDField()->setText("2147483647");
    window->SaveButton(1)->click();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(app->BlogID, "2147483647");
}

// The windows' titles name the blog they read and deploy to: a blog id typed
// in takes its name from the blog list of the endpoint (also when the window
// has not loaded it this time), and one no list knows names no blog rather
// than the one before.
TEST_F(PreferencesWindowTest, ATypedBlogIDNamesItsOwnBlog) {
    app->Endpoint = "https://blog.test/mt-data-api.cgi";
    const QJsonArray blogs{
        QJsonObject{{"id", "1"}, {"name", "First"}, {"url", "https://blog.test/first/"}},
        QJsonObject{{"id", "2"}, {"name", "Second"}, {"url", "https://blog.test/second/"}}};
    WriteFile(PreferencesFile(SettingsStore::kBlogsFile),
              QJsonDocument(QJsonObject{{app->Endpoint, QJsonObject{{"Blogs", blogs}}}}).toJson());
    app->BlogID = "2";
    app->BlogName = "Second";
    app->BlogURL = "https://blog.test/second/";
    Open();
    window->EndpointField()->setText(app->Endpoint);
    window->BlogsJSON = QJsonValue(QJsonValue::Undefined);
    const struct {
        const char* Typed;
        const char* Name;
        const char* Url;
    } cases[] = {
        {"1", "First", "https://blog.test/first/"},
        {"2", "Second", "https://blog.test/second/"},
        {"9", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        window->BlogIDField()->setText(QString::fromLatin1(c.Typed));
        window->SaveButton(1)->click();
        EXPECT_EQ(app->BlogID, c.Typed);
        EXPECT_EQ(app->BlogName, c.Name);
        EXPECT_EQ(app->BlogURL, c.Url);
        EXPECT_EQ(Texts::WithBlogName(app->kListEntries(), app->BlogName),
                  *c.Name ? QStringLiteral("List Entries - ") + c.Name : "List Entries");
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.value(0).Message.toStdString();
}

TEST_F(PreferencesWindowTest, ToolbarAndNamesChooseThePanelAndItsHeight) {
    Open();
    const auto click = [this](const char* name) {
        window->AppPreferencesToolbar()->Item(QString::fromLatin1(name))->trigger();
    };
    click("BlogsToolButton");
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelBlogs);
    EXPECT_EQ(window->windowTitle(), "Settings \u2014 Blogs");
    EXPECT_EQ(window->CurrentPanel, "BlogsToolButton");
    EXPECT_TRUE(WaitForEqual([&] { return window->ContentArea()->height(); }, 200))
        << "the Blogs panel's height";
    click("EntryToolButton");
    EXPECT_TRUE(WaitForEqual([&] { return window->ContentArea()->height(); }, 310))
        << "the Entry panel's height";
    click("PathsToolButton");
    EXPECT_TRUE(window->SelCheck()->isActive());
    EXPECT_TRUE(WaitForEqual([&] { return window->ContentArea()->height(); }, 300))
        << "the Paths panel's height";
    click("APIToolButton");
    EXPECT_FALSE(window->SelCheck()->isActive());
    EXPECT_TRUE(WaitForEqual([&] { return window->ContentArea()->height(); }, 272))
        << "the API panel's height";

    window->SetPanel("entrytoolbutton");
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelEntry);
    EXPECT_TRUE(window->AppPreferencesToolbar()->Item("EntryToolButton")->isChecked());
    EXPECT_EQ(window->windowTitle(), "Settings \u2014 Entry");
    EXPECT_EQ(window->CurrentPanel, "APIToolButton"); // a choice by name is not remembered
    window->SetPanel("no such panel");
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelGeneral);
    EXPECT_EQ(window->ContentArea()->height(), 272); // at once, without animation
}

TEST_F(PreferencesWindowTest, StateFileRoundTripWithoutCreep) {
    Open();
    WindowPlacement::Restore(window, QPoint(120, 90));
    window->SetPanel("ImagesToolButton");
    window->CurrentPanel = "ImagesToolButton";
    window->_PanelsHide_Action();
    window->SetWindowPrefs();
    const QString path = PreferencesFile(WindowState::kFileName);
    const QJsonObject stored = QJsonDocument::fromJson(ReadFile(path).toUtf8()).object();
    EXPECT_EQ(stored.value("toolbar").toString(), "false");
    EXPECT_EQ(stored.value("left").toString(), "120");
    EXPECT_EQ(stored.value("top").toString(), "146");
    EXPECT_EQ(stored.value("currentpanel").toString(), "ImagesToolButton");

    // Reopened twice, and restored once more while the toolbar is hidden: the
    // window stays where it was.
    for (int round = 0; round < 2; ++round) {
        app->Quitting = true;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Open();
        EXPECT_EQ(WindowPlacement::Origin(window), QPoint(120, 90)) << round;
        EXPECT_FALSE(window->ToolBarVisible);
        EXPECT_FALSE(window->AppPreferencesToolbar()->isVisible());
        EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelImages);
        EXPECT_EQ(window->windowTitle(), "Settings \u2014 Images");
    }
    window->InitPanel();
    EXPECT_EQ(WindowPlacement::Origin(window), QPoint(120, 90));

    // No change: nothing is written again.
    QFile::remove(path);
    window->SetWindowPrefs();
    window->SetWindowPrefs();
    EXPECT_TRUE(QFile::exists(path)); // a new window writes its first state
    QFile::remove(path);
    window->SaveWindowSettings_Action();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PreferencesWindowTest, AFailedFillLeavesNoWindowThatCanSave) {
    Open();
    ASSERT_TRUE(window->SavePreferences(false)); // a complete set of settings files
    app->Quitting = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shown.clear();

    const auto rule = [](const char* label) {
        return QJsonObject{{"label", label}, {"extensions", "x"}, {"path", "p/"}};
    };
    app->ItemsJSON = QJsonObject{{"0", rule("a")}, {"2", rule("c")}};
    EXPECT_EQ(Preferences::Instance(), nullptr);
    EXPECT_EQ(Preferences::Existing(), nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Message, "An Error Occurred.");
    EXPECT_TRUE(shown[0].Detail.contains("vorn.paths.preferences"))
        << shown[0].Detail.toStdString();

    // Mended, the next call builds and fills a new window.
    app->ItemsJSON = QJsonObject{{"0", rule("a")}, {"1", rule("c")}};
    window = Preferences::Instance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pathsbox()->rowCount(), 2);
}

// The window's side of the settings store's seam knows every control name the
// store may use, and refuses any other as a programming error.
TEST_F(PreferencesWindowTest, EveryDeclaredControlNameReachesAControl) {
    Open();
    SettingsWindowControls& controls = *window;
    for (const char* name : ControlNames::kTexts)
        EXPECT_NO_THROW(controls.ControlText(QLatin1String(name))) << name;
    for (const char* name : ControlNames::kCheckBoxes)
        EXPECT_NO_THROW(controls.IsChecked(QLatin1String(name))) << name;
    for (const ControlNames::Group& group : ControlNames::kRadioGroups)
        EXPECT_NO_THROW(controls.SelectedMember(QLatin1String(group.Name))) << group.Name;
    for (const char* name : ControlNames::kLists)
        EXPECT_NO_THROW(controls.RowCount(QLatin1String(name))) << name;
    EXPECT_THROW(controls.ControlText(QStringLiteral("EndpointFeild")),
                 ControlNames::UnknownControl);
    EXPECT_THROW(controls.SelectedMember(QStringLiteral("ReductionCB")),
                 ControlNames::UnknownControl);
}

TEST_F(PreferencesWindowTest, DamagedStateFileIsDropped) {
    const QString path = PreferencesFile(WindowState::kFileName);
    WriteFile(path, R"({"toolbar":"true","left":"30","top":"40"})");
    Open();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(WindowPlacement::Origin(window), QPoint(30, 40)); // what came before the fault stays
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelGeneral);

    app->Quitting = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WriteFile(path, "");
    beeps = 0;
    Open();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PreferencesWindowTest, ToolbarMenuItemsFollowTheToolbar) {
    Open();
    window->show();
    window->_PanelsHide_Action();
    window->Event_EnableMenuItems();
    EXPECT_FALSE(window->AppPreferencesToolbar()->isVisible());
    EXPECT_TRUE(PanelsShow()->Enabled());
    EXPECT_FALSE(PanelsHide()->Enabled());
    window->_PanelsShow_Action();
    window->Event_EnableMenuItems();
    EXPECT_TRUE(window->AppPreferencesToolbar()->isVisible());
    EXPECT_FALSE(PanelsShow()->Enabled());
    EXPECT_TRUE(PanelsHide()->Enabled());
}

TEST_F(PreferencesWindowTest, PanelPrefsFollowsTheWindow) {
    const QString path = PreferencesFile("panel.prefs");
    // An open editor's temporary folder lies in the working folder, which goes
    // with the settings window.
    const QString editorFolder = SettingsStore::GetTemporaryItem(true);
    ASSERT_TRUE(QDir(editorFolder).exists());
    Open();
    window->Event_Activate();
    EXPECT_EQ(ReadFile(path), "true");
    window->Event_Minimize();
    EXPECT_EQ(ReadFile(path), "false");
    EXPECT_FALSE(app->PanelVisible);
    window->Event_Activate();
    EXPECT_TRUE(app->PanelVisible);
    app->Quitting = false;
    window->close();
    EXPECT_EQ(ReadFile(path), "false");
    EXPECT_FALSE(app->PanelVisible);
    EXPECT_FALSE(QDir(editorFolder).exists());
}

// A settings folder that cannot be written (here a full disk): the window
// opens, activations and closing pile up no boxes, and Save says which file
// failed and why, and keeps the window and its changes.
TEST_F(PreferencesWindowTest, AFolderThatCannotBeWrittenKeepsTheWindowUsable) {
    SettingsStore::FailWritesForTest(SettingsStore::PreferencesFolder(), ENOSPC);
    ASSERT_NE(Open(), nullptr);
    for (int activation = 0; activation < 4; ++activation)
        window->Event_Activate();
    EXPECT_LE(shown.size(), 1) << "one message at most for the window's own records";
    const qsizetype before = shown.size();
    const QString endpoint = QStringLiteral("https://blog.example/mt/mt-data-api.cgi");
    window->EndpointField()->setText(endpoint);
    ASSERT_TRUE(SaveEnabled());
    window->SaveButton(0)->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.last().Message,
              App::Translate(AppTexts::kErrorWritingFile(), PreferencesFile("vorn.preferences")));
    EXPECT_EQ(shown.last().Detail, AppTexts::kReasonNoSpace());
    EXPECT_TRUE(SaveEnabled());
    EXPECT_EQ(window->EndpointField()->text(), endpoint);
    // It closes, and says nothing more.
    app->Quitting = false;
    EXPECT_TRUE(window->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), before + 1);
    SettingsStore::FailWritesForTest(QString(), 0);
}

// While an editor (and with it an image sheet) is open, closing the settings
// window leaves the working folder alone: their files are in it.
TEST_F(PreferencesWindowTest, AnOpenEditorKeepsTheWorkingFolder) {
    const QString sheetFolder = SettingsStore::GetTemporaryItem(true);
    auto editor = std::make_unique<QWidget>();
    app->SetWindowRole(editor.get(), WindowRole::Editor);
    EXPECT_TRUE(Preferences::WorkingFolderInUse());
    Open();
    app->Quitting = false;
    window->close();
    EXPECT_TRUE(QDir(sheetFolder).exists());
    editor.reset();
    EXPECT_FALSE(Preferences::WorkingFolderInUse());
    Open();
    window->close();
    EXPECT_FALSE(QDir(sheetFolder).exists());
}

// ---------------------------------------------------------------------------
// A newcomer's first run, from an empty settings folder to a restart

TEST_F(PreferencesWindowTest, FirstRunSettingsSurviveARestart) {
    StandInServer server;
    server.AddUser("melody", "secret");
    server.AddSite("Notes");
    const int diary = server.AddSite("Diary");
    const QString endpoint = server.CGIPath() + StandInServer::Script();

    // No settings file: the start-up read shows the settings window.
    app->ReadPreferences();
    window = Preferences::Existing();
    ASSERT_NE(window, nullptr);
    app->PanelVisible = true;
    window->EndpointField()->setText(endpoint);
    window->UserNameField()->setText("melody");
    window->PasswordField()->setText("secret");
    window->APIVersionField()->setText("v2");
    window->SaveButton(0)->click();
    EXPECT_TRUE(shown.isEmpty()); // the first endpoint is not asked about
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelBlogs);

    window->SetPanel("APIToolButton");
    window->AuthenticationButton()->click();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].Message.startsWith("AccessToken : "));
    EXPECT_NE(shown[0].Icon, "Caution");

    window->AppPreferencesToolbar()->Item("BlogsToolButton")->trigger();
    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(window->BlogNameMenu()->count(), 2);
    window->BlogNameMenu()->setCurrentIndex(1);
    EXPECT_EQ(window->BlogIDField()->text(), QString::number(diary));
    window->OgImageCFField()->setText("og_field");
    window->SaveButton(1)->click();
    EXPECT_FALSE(SaveEnabled());

    // Restart: a fresh application state read from the files.
    app->Quitting = true;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    static_cast<AppSettings&>(*app) = AppSettings();
    app->Quitting = false;
    app->PanelVisible = false;
    app->ReadPreferences();
    EXPECT_EQ(app->Endpoint, endpoint);
    EXPECT_EQ(app->Username, "melody");
    EXPECT_EQ(app->Password, "secret");
    EXPECT_EQ(app->BlogID, QString::number(diary));
    Open();
    EXPECT_EQ(window->EndpointField()->text(), endpoint);
    EXPECT_EQ(window->PasswordField()->text(), "secret");
    EXPECT_EQ(window->BlogIDField()->text(), QString::number(diary));
    ASSERT_EQ(window->BlogNameMenu()->count(), 2);
    EXPECT_EQ(window->BlogNameMenu()->currentText(), "Diary (website)");
    EXPECT_EQ(window->OgImageCFField()->text(), "og_field");
    EXPECT_EQ(window->PreferencesPanel()->currentIndex(), Preferences::kPanelBlogs);
    EXPECT_FALSE(SaveEnabled());
    // The password is not stored as typed.
    EXPECT_FALSE(ReadFile(PreferencesFile(SettingsStore::kMainFile)).contains("secret"));
}

// The settings window's Window menu: off while no editor is listed (it would
// open nothing), then it opens on a click and lists the editors. The window's
// bar has no Markdown menu and none of an entry's items.
TEST_F(PreferencesWindowTest, WindowMenuOpensWithTheEditorsAndIsOffWithout) {
    Open();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenuBar* bar = window->menuBar();
    QAction* title = nullptr;
    QStringList titles;
    for (QAction* action : bar->actions()) {
        titles.append(action->menu()->objectName());
        if (action->menu()->objectName() == QLatin1String("WIndowMenu"))
            title = action;
    }
    EXPECT_EQ(titles, (QStringList{"FileMenu", "EditMenu", "Panels", "WIndowMenu", "HelpMenu"}));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->isEnabled());
    const QList<QAction*> file = bar->findChild<QMenu*>(QStringLiteral("FileMenu"))->actions();
    for (const char* item : {"FileMetaData", "FileCalendar", "FilePrint"})
        EXPECT_FALSE(file.contains(MenuItemNamed(QString::fromLatin1(item))->Action())) << item;
    EXPECT_EQ(bar->findChild<QMenu*>(QStringLiteral("FileStatus")), nullptr);

    QWidget editor;
    editor.setWindowTitle(QStringLiteral("Entry"));
    app->AddWindowMenuItem(&editor);
    ASSERT_TRUE(title->isEnabled());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Entry"));
    EXPECT_TRUE(menu->actions().first()->isChecked()); // the current editor
    menu->close();
    WindowMenu()->RemoveAll();
}
