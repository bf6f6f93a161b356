#include "tests/app/AppFixture.h"

#include "app/AboutWindow.h"
#include "app/FileTypes.h"
#include "app/MsgBox.h"
#include "app/Notifications.h"
#include "app/SingleInstance.h"
#include "dataapi/DataApiClient.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"
#include "texts/Pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using HelpersTest = AppTest;

TEST(Translate, ReplacesTheFirstOccurrenceOfEachPlaceholderInTurn) {
    const struct {
        const char* text;
        const char* v1;
        const char* v2;
        const char* v3;
        const char* expected;
    } cases[] = {
        {"Set status of selected [_1] entry(entries) to [_2].", "3", "Draft", "",
         "Set status of selected 3 entry(entries) to Draft."},
        {"[_1] and [_1]", "a", "", "", "a and [_1]"},       // the second stays
        {"[_1] then [_2]", "[_2]", "b", "", "b then [_2]"}, // a copied-in "[_2]" is the first
        {"left[_3]right", "", "", "", "leftright"},         // empty value removes it
        {"no placeholders", "x", "y", "z", "no placeholders"},
        {"", "x", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(App::Translate(QString::fromUtf8(c.text), QString::fromUtf8(c.v1),
                                 QString::fromUtf8(c.v2), QString::fromUtf8(c.v3)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST_F(HelpersTest, MessageBoxShowsItsButtonsAndReturnsThePressedCaption) {
    QWidget* parent = MakeWindow();
    answer = AppTexts::kButtonCancel();
    EXPECT_EQ(app->MessageBox(parent, QStringLiteral("Sure?"), true, QStringLiteral("Really"),
                              QStringLiteral("OK"), QStringLiteral("CANCEL"), QString(),
                              QStringLiteral("cAuTiOn")),
              AppTexts::kButtonCancel());
    ASSERT_EQ(prompts.size(), 1);
    const MsgBoxRequest& confirm = prompts.last();
    EXPECT_EQ(confirm.Parent, parent);
    EXPECT_EQ(confirm.Message, QStringLiteral("Sure?"));
    EXPECT_EQ(confirm.Explanation, QStringLiteral("Really"));
    EXPECT_TRUE(confirm.Caution);
    EXPECT_TRUE(confirm.ShowCancel);
    EXPECT_EQ(confirm.CancelCaption, AppTexts::kButtonCancel());
    EXPECT_FALSE(confirm.ShowAlternate);

    // Without cancel the cancel caption is not looked at; no cancel to press.
    answer = QStringLiteral("Cancel");
    EXPECT_EQ(app->MessageBox(parent, QStringLiteral("Done"), false, QString(),
                              QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
                              QStringLiteral("Note")),
              QString());
    EXPECT_FALSE(prompts.last().ShowCancel);
    EXPECT_FALSE(prompts.last().Caution);

    // The close prompt form with its alternate button.
    answer = AppTexts::kButtonRemove();
    EXPECT_EQ(app->MessageBox(parent, QStringLiteral("Save?"), true, QString(),
                              AppTexts::kButtonSaveEntry(), AppTexts::kButtonCancel(),
                              AppTexts::kButtonRemove(), QStringLiteral("Caution")),
              AppTexts::kButtonRemove());
    EXPECT_TRUE(prompts.last().ShowAlternate);

    // An empty action caption returns the empty text when pressed.
    answer = QString();
    EXPECT_EQ(app->MessageBox(parent, QStringLiteral("Hint"), true, QString(), QString(), QString(),
                              QStringLiteral("Show Editor Settings"), QStringLiteral("Caution")),
              QString());
}

TEST_F(HelpersTest, ErrorInAHandlerIsReportedAndTheProgramGoesOn) {
    StandInWindow* window = MakeWindow();
    app->BuildMenuBar(window);
    int runs = 0;
    app->AddMenuHandler(window, QStringLiteral("FilePrint"), [&]() -> bool {
        if (++runs == 1)
            throw std::runtime_error("broken handler");
        return true;
    });
    Activate(window);
    app->ActiveWindow = window;
    // The enabling that runs before a menu shows, since an earlier test may
    // have left the item off while no window handled it.
    app->EnableMenuItems();
    QAction* print = MenuItemNamed(QStringLiteral("FilePrint"))->Action();
    ASSERT_TRUE(print->isEnabled());
    QMetaObject::invokeMethod(print, "trigger", Qt::QueuedConnection);
    ASSERT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1))
        << "messages: the error the menu item threw";
    EXPECT_EQ(prompts.first().Message, QStringLiteral("An Error Occurred."));
    EXPECT_EQ(prompts.first().Parent, window);
    EXPECT_TRUE(prompts.first().Caution);
    EXPECT_FALSE(prompts.first().ShowCancel);
    EXPECT_EQ(prompts.first().ActionCaption, QStringLiteral("OK"));

    QMetaObject::invokeMethod(print, "trigger", Qt::QueuedConnection);
    ASSERT_TRUE(WaitForEqual([&] { return runs; }, 2)) << "runs of the print handler";
    EXPECT_EQ(prompts.size(), 1);
    // The menu dispatch caught it: nothing unwound through Qt to notify().
    EXPECT_EQ(app->TestHooks.ErrorsReachingNotify, 0);
}

// Timer actions and the hand-over of a second launch catch their errors at
// their own boundary, as menu commands do.
TEST_F(HelpersTest, ErrorsInTimerActionsAndHandOversStopAtTheirGuard) {
    app->EntryPoints.OpenDocument = [](const QString&) { throw std::runtime_error("open"); };
    SingleInstance running;
    app->SetSingleInstance(&running);
    emit running.FilesReceived({QStringLiteral("/tmp/x.md")});
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Message, QStringLiteral("An Error Occurred."));

    QTimer::singleShot(0, app, Guarded([] { throw std::runtime_error("timer"); }));
    EXPECT_TRUE(WaitForEqual([&] { return prompts.size(); }, 2)) << "messages: the timer's error";
    EXPECT_EQ(app->TestHooks.ErrorsReachingNotify, 0);
}

// A file that could not be written is named with why, in words where the
// system's reason is a common one, else in the system's own.
TEST_F(HelpersTest, AWriteFailureSaysWhy) {
    const QString folder = SettingsStore::PreferencesFolder();
    const struct {
        int Error;
        QString Reason;
    } cases[] = {
        {ENOSPC, app->kReasonNoSpace()},      {EDQUOT, app->kReasonNoSpace()},
        {EACCES, app->kReasonNoPermission()}, {EPERM, app->kReasonNoPermission()},
        {EROFS, app->kReasonReadOnly()},      {EIO, QString::fromLocal8Bit(std::strerror(EIO))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        SettingsStore::FailWritesForTest(folder, c.Error);
        try {
            app->WriteToFile(folder + QStringLiteral("/x.prefs"), QStringLiteral("x"));
            ADD_FAILURE() << "written";
        } catch (const SettingsStore::SettingsError& error) {
            EXPECT_EQ(error.Path, folder + QStringLiteral("/x.prefs"));
            EXPECT_EQ(App::WriteFailureReason(error), c.Reason);
        }
    }
    SettingsStore::FailWritesForTest(QString(), 0);
}

TEST_F(HelpersTest, ErrorReportNeverAttachesToAWindowThatIsGone) {
    int resets = 0;
    app->EntryPoints.PreferencesResetProgress = [&] { ++resets; };
    auto* gone = new QWidget;
    app->ActiveWindow = gone;
    delete gone;
    StandInWindow* sheet = MakeWindow(); // a hidden window with many controls
    app->SetWindowRole(sheet, WindowRole::Large);

    EXPECT_TRUE(app->Event_UnhandledException());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Parent, sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(resets, 0); // the settings window is not in use

    // Closed but not yet destroyed counts as gone too.
    StandInWindow* closed = MakeWindow();
    closed->show();
    closed->close();
    app->ActiveWindow = closed;
    app->Event_UnhandledException();
    EXPECT_EQ(prompts.last().Parent, sheet);

    // Nothing fitting: the About window carries the report.
    delete sheet;
    app->PanelVisible = true;
    EXPECT_TRUE(app->Event_UnhandledException());
    EXPECT_EQ(prompts.last().Parent, AboutWindow::Existing());
    EXPECT_EQ(resets, 1);
    delete AboutWindow::Existing();
}

TEST_F(HelpersTest, ErrorOnAWorkerThreadReachesTheHandler) {
    QThread* worker =
        QThread::create([] { RunGuarded([] { throw std::runtime_error("worker"); }); });
    worker->start();
    ASSERT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1)) << "messages: the worker's error";
    EXPECT_EQ(prompts.first().Message, QStringLiteral("An Error Occurred."));
    worker->wait();
    delete worker;

    // An event handled by a worker's own event loop throws: the report still
    // comes up on the main thread.
    QThread* reportedOn = nullptr;
    app->TestHooks.PromptSeam = [&](const MsgBoxRequest& request) {
        reportedOn = QThread::currentThread();
        prompts.append(request);
        return QString();
    };
    QThread loop;
    auto* target = new QObject;
    target->moveToThread(&loop);
    loop.start();
    QMetaObject::invokeMethod(
        target, [] { throw std::runtime_error("worker event"); }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitForEqual([&] { return prompts.size(); }, 2))
        << "messages: the worker event's error";
    EXPECT_EQ(reportedOn, app->thread());
    loop.quit();
    loop.wait();
    delete target;
    delete AboutWindow::Existing();
}

TEST_F(HelpersTest, InitAPIBuildsANewClientOnlyFromCompleteSettings) {
    app->DataAPI.set(nullptr);
    app->Username = QStringLiteral("melody");
    app->Password = QStringLiteral("secret");
    app->InitAPI(); // no CGI path
    EXPECT_TRUE(app->DataAPI == nullptr);

    app->CGIPath = QStringLiteral("http://127.0.0.1/cgi-bin/mt/");
    app->DataAPIScript = QStringLiteral("mt-data-api.cgi");
    app->APIVersion = QStringLiteral("v4");
    app->InitAPI();
    const std::shared_ptr<DataApiClient> first = app->DataAPI.get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->UserName, QStringLiteral("melody"));
    EXPECT_EQ(first->Password, QStringLiteral("secret"));
    EXPECT_EQ(first->CGIPath, QStringLiteral("http://127.0.0.1/cgi-bin/mt/"));
    EXPECT_EQ(first->APIVersion, QStringLiteral("v4"));
    EXPECT_EQ(first->ClientID, QStringLiteral("VORN"));
    EXPECT_TRUE(first->AuthRemember);
    EXPECT_TRUE(first->AccessToken().isEmpty());

    app->InitAPI();
    EXPECT_NE(app->DataAPI.get(), first);
    app->Password.clear(); // incomplete again: the last client stays
    const auto second = app->DataAPI.get();
    app->InitAPI();
    EXPECT_EQ(app->DataAPI.get(), second);

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_LE(std::abs(App::GetEpoc() - now), 1);
}

TEST_F(HelpersTest, TheTestClockStandsInForTheSystemClockWhileItLives) {
    const QDateTime fixed(QDate(2024, 2, 29), QTime(23, 59, 30), Qt::UTC);
    {
        AppTestSupport::FixedClock clock(fixed);
        EXPECT_EQ(App::CurrentTime(), fixed);
        EXPECT_EQ(App::GetEpoc(), fixed.toSecsSinceEpoch());
        clock.Advance(45);
        EXPECT_EQ(App::GetEpoc(), fixed.toSecsSinceEpoch() + 45);
    }
    EXPECT_LE(std::abs(App::GetEpoc() - QDateTime::currentSecsSinceEpoch()), 1);
}

TEST_F(HelpersTest, CompletionReportsFallBackToANoteWithoutNotifications) {
    QWidget* editor = MakeWindow();
    app->IsMavericks = false;
    app->ReportCompletion(editor, QStringLiteral("Entry deploy completed."),
                          QStringLiteral("Entry 'A' registered to Movable Type."));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Parent, editor);
    EXPECT_EQ(prompts.first().Message, QStringLiteral("Entry deploy completed."));
    EXPECT_EQ(prompts.first().Explanation, QStringLiteral("Entry 'A' registered to Movable Type."));
    EXPECT_FALSE(prompts.first().Caution);
    EXPECT_FALSE(prompts.first().ShowCancel);
    EXPECT_EQ(prompts.first().ActionCaption, QStringLiteral("OK"));
    // Reports that show nothing without notifications.
    app->ReportCompletion(editor, QStringLiteral("Upload complete."), QString(), false);
    EXPECT_EQ(prompts.size(), 1);

    // With notifications the report is a notification, never a box.
    DesktopNotifications centre;
    app->NotificationCenter = &centre;
    app->IsMavericks = true;
    app->ReportCompletion(editor, QStringLiteral("Upload complete."),
                          QStringLiteral("Uploaded 2 file(s)."));
    EXPECT_EQ(prompts.size(), 1);
    app->NotificationCenter = nullptr;
    app->IsMavericks = false;
}

// Nothing to open an address or a file with (the test platform has no
// launcher): a message box names it and says why; a handler that takes it
// shows nothing.
TEST_F(HelpersTest, AFailureToOpenSaysWhatAndWhy) {
    QWidget parent;
    EXPECT_FALSE(app->OpenURL(&parent, QUrl(QStringLiteral("https://blog.example/a.html"))));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Parent, &parent);
    EXPECT_EQ(prompts[0].Message, "https://blog.example/a.html could not be opened.");
    EXPECT_EQ(prompts[0].Explanation, app->kErrorNoLauncher());
    EXPECT_TRUE(prompts[0].Caution);
    EXPECT_FALSE(app->OpenURL(&parent, QUrl::fromLocalFile(QStringLiteral("/tmp/b c.png"))));
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].Message, "/tmp/b c.png could not be opened.");

    UrlCatcher catcher;
    EXPECT_TRUE(app->OpenURL(&parent, QUrl(QStringLiteral("https://blog.example/a.html"))));
    EXPECT_EQ(prompts.size(), 2);
}

TEST(ResponseCacheTest, KeysByEndpointAndBlogAndKeepsNullReplies) {
    ResponseCache cache;
    const QString key = ResponseCache::CategoriesKey(QStringLiteral("http://127.0.0.1/api.cgi"), 2);
    EXPECT_EQ(key, QStringLiteral("http://127.0.0.1/api.cgi/sites/2/categories?fields=label,id,"
                                  "parent&updated_at=category"));
    QJsonValue value;
    EXPECT_FALSE(cache.Lookup(key, &value));
    cache.Store(key, QJsonValue());
    EXPECT_TRUE(cache.Lookup(key, &value));
    EXPECT_TRUE(value.isNull());
}

TEST(FileTypesTest, TypesAreRegisteredOnceAndOwnDocumentsAreRecognised) {
    EXPECT_EQ(FileTypes::ToText(FileTypes::Markdown()), QStringLiteral("Markdown"));
    EXPECT_EQ(FileTypes::ToText(FileTypes::Markdown()), QStringLiteral("Markdown"));
    EXPECT_EQ(FileTypes::RegistrationCount(FileTypes::Markdown()), 1);
    EXPECT_TRUE(FileTypes::Untitled().Name.isEmpty());
    EXPECT_EQ(FileTypes::Untitled().MacCreator, QStringLiteral("????"));
    EXPECT_EQ(FileTypes::JSON().MacCreator, FileTypes::Markdown().MacCreator);

    // Every ending of the types the desktop entry registers opens as a document,
    // never as an upload.
    for (const char* name : {"/tmp/a.MD", "/tmp/a.json", "/tmp/notes.markdown", "/tmp/n.mkd",
                             "/tmp/n.mdown", "/tmp/N.Markdown", "/tmp/map.geojson"})
        EXPECT_TRUE(FileTypes::IsOwnDocument(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(FileTypes::IsOwnDocument(QStringLiteral("/tmp/photo.jpg")));
    const QTemporaryDir scratch; // another run of the suites may be under way beside this one
    const QString text = scratch.filePath(QStringLiteral("vorn-own-document.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(FileTypes::IsOwnDocument(text));
    if (FileTypes::StampCreator(text)) { // where the file system keeps the mark
        EXPECT_TRUE(FileTypes::IsOwnDocument(text));
    }
    QFile::remove(text);
}

// A box whose window goes while it is up (closed, let go, hidden) ends with
// it, answered as if closed; the window is deleted only once the box has
// returned, so the code after the box never meets a deleted window.
TEST_F(HelpersTest, ABoxEndsWithItsWindow) {
    const struct {
        const char* Name;
        void (*Away)(QWidget*);
        bool Goes;
    } cases[] = {{"closed", [](QWidget* window) { window->close(); }, true},
                 {"let go", [](QWidget* window) { window->deleteLater(); }, true},
                 {"hidden", [](QWidget* window) { window->hide(); }, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QPointer<QWidget> window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(400, 300);
        window->show();
        RealBoxes boxes;
        boxes.WhenUp([&](QMessageBox*) { c.Away(window); });
        EXPECT_EQ(app->MessageBox(window, QStringLiteral("Delete it?"), true, QString(),
                                  QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
                                  QStringLiteral("Caution")),
                  QString());
        EXPECT_EQ(boxes.Seen, QStringList{QStringLiteral("Delete it?")});
        EXPECT_EQ(RealBoxes::Up(), nullptr) << "the box stayed up";
        ASSERT_FALSE(window.isNull()) << "the window went before its box returned";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), c.Goes);
        delete window.data();
    }
}

// What a server says is shown as it came: markup as typed, and no link in it
// can be opened from the box.
TEST(MsgBoxTest, ServerWordsShowAsPlainText) {
    const QString message = QStringLiteral("<b>Sign-in failed</b>");
    const QString explanation =
        QStringLiteral("<a href=\"file:///etc/passwd\">sign in</a> <img src=\"x.png\">");
    const MsgBoxRequest request =
        MsgBox::Request(nullptr, message, false, explanation, QStringLiteral("OK"), QString(),
                        QString(), QStringLiteral("Caution"));
    struct Seen {
        QString Text;
        Qt::TextFormat Format = Qt::AutoText;
        bool OpensLinks = true;
        bool LinksReachable = true;
    };
    QList<Seen> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
            if (auto* label = box->findChild<QLabel*>(QLatin1String(name)))
                seen.append({label->text(), label->textFormat(), label->openExternalLinks(),
                             bool(label->textInteractionFlags() &
                                  (Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard))});
        box->buttons().first()->click();
    });
    poll.start(10);
    EXPECT_EQ(MsgBox::Show(request), MsgBoxButton::Action);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].Text, message);
    EXPECT_EQ(seen[1].Text, explanation);
    for (const Seen& label : seen) {
        EXPECT_EQ(label.Format, Qt::PlainText) << label.Text.toStdString();
        EXPECT_FALSE(label.OpensLinks) << label.Text.toStdString();
        EXPECT_FALSE(label.LinksReachable) << label.Text.toStdString();
    }
}

int ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

// The socket lies in a folder no other user can enter: the session's runtime
// folder where it is private, else VORN's own 0700 caches folder (never the
// shared temporary folder, where another user could make our folder's name
// first). Where that place is not ours, there is no socket: a launch neither
// hands over nor listens, and starts on its own.
TEST(SingleInstanceTest, TheSocketLivesInAPrivateFolderOrNowhere) {
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkdir(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner));
    ASSERT_TRUE(QDir().mkdir(temp));
    ::chmod(QFile::encodeName(temp).constData(), 01777);
    EnvironmentValue runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    EnvironmentValue tempDir("TMPDIR", QFile::encodeName(temp));
    EnvironmentValue cacheDir("XDG_CACHE_HOME", QFile::encodeName(cache));
    EXPECT_EQ(QFileInfo(SingleInstance::ServerName()).absolutePath(), runtime);

    // A runtime folder others may enter is passed over; so is another user's
    // folder of our name in the temporary folder, made there first.
    ::chmod(QFile::encodeName(runtime).constData(), 0755);
    const QString own = cache + QStringLiteral("/VORN");
    const QString inTemp = temp + QStringLiteral("/vorn-%1").arg(::geteuid());
    ASSERT_TRUE(QDir().mkdir(inTemp));
    ::chmod(QFile::encodeName(inTemp).constData(), 0777);
    EXPECT_EQ(QFileInfo(SingleInstance::ServerName()).absolutePath(), own);
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_EQ(ModeOf(own), 0700);
    {
        SingleInstance running;
        ASSERT_TRUE(running.Listen());
        QSignalSpy files(&running, &SingleInstance::FilesReceived);
        EXPECT_EQ(SingleInstance::SendToRunning({QStringLiteral("/tmp/a.md")}),
                  SingleInstance::Sent::Taken);
        EXPECT_TRUE(WaitForEqual([&] { return files.size(); }, 1))
            << "files received: the sent one";
    }
    // Ours but opened up: closed again, and used.
    ::chmod(QFile::encodeName(own).constData(), 0755);
    EXPECT_EQ(QFileInfo(SingleInstance::ServerName()).absolutePath(), own);
    EXPECT_EQ(ModeOf(own), 0700);
    QDir(own).removeRecursively();

    // Not ours: a file, a link to someone else's folder; as root, also a
    // folder of another user.
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkdir(theirs));
    const std::function<void()> takes[] = {
        [&] {
            QFile file(own);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a folder");
        },
        [&] { QFile::link(theirs, own); },
        [&] {
            QDir().mkdir(own,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            if (::geteuid() == 0) {
                EXPECT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
            }
        },
    };
    for (size_t i = 0; i < std::size(takes); ++i) {
        SCOPED_TRACE(i);
        if (i == 2 && ::geteuid() != 0)
            continue;
        takes[i]();
        EXPECT_EQ(SingleInstance::ServerName(), QString());
        EXPECT_EQ(SingleInstance::SendToRunning({QStringLiteral("/tmp/x.md")}, 200),
                  SingleInstance::Sent::NoOne);
        SingleInstance alone;
        EXPECT_FALSE(alone.Listen());
        QFile::remove(own);
        QDir(own).removeRecursively();
    }
}

// Both ends check the other is this user: a listener of someone else gets no
// paths (and the launch starts on its own), a sender of someone else is cut
// off unread.
TEST(SingleInstanceTest, APeerOfAnotherUserIsRefused) {
    SingleInstance running;
    ASSERT_TRUE(running.Listen());
    QSignalSpy files(&running, &SingleInstance::FilesReceived);

    SingleInstance::SetOwnUserForTest(::geteuid() + 1);
    EXPECT_EQ(SingleInstance::SendToRunning({QStringLiteral("/tmp/secret.md")}, 1000),
              SingleInstance::Sent::NoOne);
    QLocalSocket sender;
    sender.connectToServer(SingleInstance::ServerName());
    ASSERT_TRUE(sender.waitForConnected(1000));
    sender.write(R"({"files":["/tmp/planted.md"]})");
    sender.flush();
    // The listener, taking this process for another user, closes the socket.
    ASSERT_TRUE(WaitForEqual([&] { return sender.state(); }, QLocalSocket::UnconnectedState))
        << "the listener never closed the other user's socket";
    SingleInstance::SetOwnUserForTest(::geteuid());

    EXPECT_EQ(SingleInstance::SendToRunning({QStringLiteral("/tmp/own.md")}),
              SingleInstance::Sent::Taken);
    ASSERT_TRUE(WaitForEqual([&] { return files.size(); }, 1)) << "files received: the own one";
    EXPECT_EQ(files.first().first().toStringList(), QStringList{QStringLiteral("/tmp/own.md")});
}

// Which launch is the first is settled by the lock beside the socket: while
// another process holds it a launch waits for that one to listen and never
// takes its socket over; a socket left behind with a free lock is taken over.
TEST(SingleInstanceTest, TheLockDecidesWhichLaunchListens) {
    const QString name = SingleInstance::ServerName();
    ASSERT_FALSE(name.isEmpty());
    // Another launch, between claiming the folder and listening (a lock of
    // another open file conflicts with this process's own as with another's).
    const int holder = ::open(QFile::encodeName(name + QStringLiteral(".lock")).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    {
        SingleInstance late;
        EXPECT_EQ(late.Claim({QStringLiteral("/tmp/a.md")}, 300),
                  SingleInstance::Claimed::NoAnswer);
        EXPECT_FALSE(QFileInfo::exists(name));
    }
    // The holder listens now: the launch hands over.
    {
        SingleInstance holderSocket;
        ASSERT_TRUE(holderSocket.Listen());
        QSignalSpy files(&holderSocket, &SingleInstance::FilesReceived);
        SingleInstance late;
        EXPECT_EQ(late.Claim({QStringLiteral("/tmp/a.md")}, 300),
                  SingleInstance::Claimed::HandedOver);
        EXPECT_TRUE(WaitForEqual([&] { return files.size(); }, 1)) << "files received";
    }
    ::close(holder);
    // A VORN that ended without closing its socket left the name behind: the
    // lock is free, so the next launch takes the name over and listens.
    {
        QFile leftover(name);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    SingleInstance next;
    EXPECT_EQ(next.Claim({}, 300), SingleInstance::Claimed::First);
    SingleInstance after;
    EXPECT_EQ(after.Claim({}, 300), SingleInstance::Claimed::HandedOver);
}

// A listener that closes the connection without an answer (a VORN that
// stopped listening as it ends) has not taken the files: no one has, and the
// launch goes on to wait for the folder's lock rather than say the files were
// handed over.
TEST(SingleInstanceTest, AListenerThatClosesUnansweredIsNoOne) {
    QLocalServer ending;
    ending.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(SingleInstance::ServerName());
    ASSERT_TRUE(ending.listen(SingleInstance::ServerName()));
    QObject::connect(&ending, &QLocalServer::newConnection, [&ending] {
        while (QLocalSocket* socket = ending.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    EXPECT_EQ(SingleInstance::SendToRunning({QStringLiteral("/tmp/a.md")}, 1000, 5000),
              SingleInstance::Sent::NoOne);
}

TEST(SingleInstanceTest, SecondLaunchHandsOverItsFilesOrReopens) {
    EXPECT_TRUE(QFileInfo(SingleInstance::ServerName()).isAbsolute());
    EXPECT_EQ(SingleInstance::SendToRunning({QStringLiteral("/tmp/x.md")}, 200),
              SingleInstance::Sent::NoOne);

    SingleInstance running;
    ASSERT_TRUE(running.Listen());
    QSignalSpy files(&running, &SingleInstance::FilesReceived);
    QSignalSpy reopen(&running, &SingleInstance::ReopenRequested);
    EXPECT_EQ(SingleInstance::SendToRunning(
                  {QStringLiteral("/tmp/a b.md"), QStringLiteral("/tmp/c.png")}),
              SingleInstance::Sent::Taken);
    ASSERT_TRUE(WaitForEqual([&] { return files.size(); }, 1)) << "files received: the two";
    EXPECT_EQ(files.first().first().toStringList(),
              (QStringList{QStringLiteral("/tmp/a b.md"), QStringLiteral("/tmp/c.png")}));
    EXPECT_EQ(SingleInstance::SendToRunning({}), SingleInstance::Sent::Taken);
    EXPECT_TRUE(WaitForEqual([&] { return reopen.size(); }, 1)) << "reopen requests";

    // A message beyond the cap is not taken, whole JSON or not; one right
    // below it is.
    // Sent from a thread of their own, so this one reads while they write.
    const int wrapper = QByteArray("{\"files\":[\"/\"]}").size();
    const QString atCap = QLatin1Char('/') + QString(SingleInstance::kMaxMessage - wrapper, u'a');
    for (const QString& path : {atCap + QLatin1Char('a'), atCap}) {
        std::atomic<bool> taken = false;
        QThread* sender = QThread::create([&] {
            taken = SingleInstance::SendToRunning({path}, 5000) == SingleInstance::Sent::Taken;
        });
        sender->start();
        // (The send gives up after its own 5 s.)
        EXPECT_TRUE(QTest::qWaitFor([&] { return sender->isFinished(); }, 10000))
            << "the sender never finished";
        sender->wait();
        delete sender;
        // The one beyond the cap is cut off unacknowledged.
        EXPECT_EQ(taken, path == atCap);
    }
    ASSERT_TRUE(WaitForEqual([&] { return files.size(); }, 2))
        << "files received: the one at the cap";
    EXPECT_EQ(files.last().first().toStringList(), QStringList{atCap});
    EXPECT_EQ(reopen.size(), 1);
}

TEST(SingleInstanceTest, HandOverMessages) {
    struct Case {
        QByteArray Message;
        std::optional<QStringList> Files;
    };
    for (const Case& c : {Case{"{\"files\":[\"/a\",\"\",3,\"/b\"]}", QStringList{"/a", "/b"}},
                          Case{"{}", QStringList{}}, Case{"[\"/a\"]", std::nullopt},
                          Case{"{\"files\":", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(SingleInstance::ParseHandOver(c.Message), c.Files) << c.Message.toStdString();
    // Whole JSON beyond the cap is no hand-over; at the cap it is.
    QByteArray large =
        "{\"files\":[\"/" + QByteArray(SingleInstance::kMaxMessage - 15, 'a') + "\"]}";
    ASSERT_EQ(large.size(), SingleInstance::kMaxMessage);
    EXPECT_TRUE(SingleInstance::ParseHandOver(large));
    large.insert(12, 'a');
    EXPECT_FALSE(SingleInstance::ParseHandOver(large));
}

TEST_F(HelpersTest, GetExtensionIsTheLowerCaseTextAfterTheLastDot) {
    const struct {
        const char* Name;
        const char* Extension;
    } cases[] = {{"photo.PNG", "png"}, {"archive.tar.GZ", "gz"}, {"README", ""},
                 {"/a.b/README", ""},  {"trailing.", ""},        {".json", "json"}};
    for (const auto& c : cases)
        EXPECT_EQ(app->GetExtension(QString::fromLatin1(c.Name)), QLatin1String(c.Extension))
            << c.Name;
}

TEST_F(HelpersTest, ForeignFilesGoToTheUploadQueue) {
    StandInWindow* settings = MakeWindow(QStringLiteral("Settings"));
    app->EntryPoints.PreferencesInstance = [settings] {
        settings->show();
        return settings;
    };
    QStringList queued, opened;
    QList<bool> createEntry;
    app->EntryPoints.QueueUpload = [&](const QString& path, bool create) {
        queued << path;
        createEntry << create;
    };
    app->EntryPoints.OpenDocument = [&](const QString& path) { opened << path; };
    const QTemporaryDir scratch; // another run of the suites may be under way beside this one
    const QString photo = scratch.filePath(QStringLiteral("vorn-handed-over.png"));
    QFile(photo).open(QIODevice::WriteOnly);

    // Not in use: the settings window stays hidden and is recorded as closed.
    app->UploadWithEntry = QStringLiteral("TRUE");
    app->Event_OpenDocument(photo);
    app->HandOverForUpload(photo, true);
    EXPECT_EQ(queued, (QStringList{photo, photo}));
    EXPECT_EQ(createEntry, (QList<bool>{false, true}));
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("panel.prefs"))), "false");
    EXPECT_TRUE(app->AppOpenDocument);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(app->windowIcon().pixmap(64).toImage(),
              QIcon(Vorn0()).pixmap(64).toImage()); // the upload animation's first frame

    // In use: neither changes; Shift without the setting asks for no entry.
    app->UploadWithEntry = QStringLiteral("false");
    app->PanelVisible = true;
    app->WritePanelPrefs(true);
    settings->show();
    app->HandOverForUpload(photo, true);
    EXPECT_EQ(createEntry.last(), false);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(ReadBytes(Prefs(QStringLiteral("panel.prefs"))), "true");

    // Own documents are opened, never queued.
    app->Event_OpenDocument(QStringLiteral("/tmp/some entry.md"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/some entry.md")});
    EXPECT_EQ(queued.size(), 3);
    QFile::remove(photo);
}

} // namespace

namespace {

// A VORN that holds the lock and whose socket takes connections but never
// answers, as a stopped one does: the system queues the connection and the
// message for it, and nothing acknowledges them. A message the socket holds
// whole is handed over (it is read when that VORN runs on); one too large
// for the socket to hold is not.
TEST(SingleInstanceTest, ARunningVornThatDoesNotAnswerIsSaidSo) {
    const QString name = SingleInstance::ServerName();
    ASSERT_FALSE(name.isEmpty());
    const int lock = ::open(QFile::encodeName(name + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    QLocalServer::removeServer(name);
    const int stopped = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(stopped, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(stopped, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(stopped, 8), 0);

    EXPECT_EQ(SingleInstance::SendToRunning({QStringLiteral("/tmp/doc.md")}, 1000, 300),
              SingleInstance::Sent::Delivered);
    SingleInstance late;
    late.AnswerWaitMs = 300;
    EXPECT_EQ(late.Claim({QStringLiteral("/tmp/doc.md")}, 300),
              SingleInstance::Claimed::HandedOverUnanswered);
    // Far more than a socket's buffer holds (a few hundred KiB).
    const QStringList many(4000, QStringLiteral("/tmp/") + QString(200, u'n') + ".md");
    EXPECT_EQ(SingleInstance::SendToRunning(many, 1000, 300), SingleInstance::Sent::Unanswered);
    EXPECT_EQ(late.Claim(many, 300), SingleInstance::Claimed::NoAnswer);
    // The launch neither took the socket over nor started to listen.
    EXPECT_FALSE(late.findChild<QLocalServer*>());

    ::close(stopped);
    ::close(lock);
    QLocalServer::removeServer(name);
}

} // namespace

namespace {

// The endings of VORN's own documents are known in any letter case, also
// the ones this machine's type list does not name.
TEST(FileTypesTest, OwnDocumentEndingsInAnyCase) {
    for (const char* name : {"/tmp/N.MDOWN", "/tmp/n.Mdown", "/tmp/N.MKD", "/tmp/N.JSON"})
        EXPECT_TRUE(FileTypes::IsOwnDocument(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(FileTypes::IsOwnDocument(QStringLiteral("/tmp/N.MDOWNX")));
}

} // namespace
