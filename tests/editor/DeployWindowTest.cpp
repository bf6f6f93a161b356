#include "dataapi/DataApiClient.h"
#include "editor/Deploy.h"
#include "editor/DocumentSave.h"
#include "editor/EditEntryWidgets.h"
#include "editor/EntryEditors.h"
#include "metadata/EntryDates.h"
#include "platform/UnansweredWrites.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/MachineZone.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// An editor of a blog on the stand-in, deploying a typed entry.
class DeployTest : public EditorTest {
protected:
    StandInServer server;
    int site = 0;
    int melody = 0; // the user's id
    // Held weakly: an editor closed after its deploy deletes itself.
    QPointer<EditEntry> editor;

    void SetUp() override {
        EditorTest::SetUp();
        // No unanswered create of an earlier test is looked for.
        QDir(UnansweredWrites::Folder()).removeRecursively();
        QFile::remove(UnansweredWrites::Folder());
        app->ShowMetadata = QStringLiteral("false");
        app->DeployTextFormat = QStringLiteral("Markdown");
        melody = server.AddUser("melody", "secret");
        site = server.AddSite("Blog");
        NewEditor();
    }

    void TearDown() override {
        app->TestHooks.EditorClient = nullptr;
        EditorTest::TearDown();
    }

    // A new editor of the entry "Hello". The one before is closed as the
    // writer closes one with nothing left to save, so that the record of an
    // entry it made goes with it.
    void NewEditor() {
        if (editor) {
            editor->SaveChanges = false;
            editor->SaveChangesOnline = false;
            editor->close();
        }
        editor = MakeEditor();
        editor->BlogID = site;
        editor->APISettings = AppTestSupport::EditorSettingsFor(server, site, app->Endpoint);
        editor->BodyArea()->setPlainText("# Hello\n\nSome *text*");
        editor->YMDField()->setText("2026-01-02");
        editor->HMSField()->setText("03:04:05");
    }

    // Runs the event loop until the editor's deploy has been handled.
    void WaitForDeploy() {
        QDeadlineTimer deadline(20000);
        while (editor && editor->DeployPending() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(!editor || !editor->DeployPending());
    }
    // Deploys the editor's new entry: its id on the server.
    int DeployNew() {
        seam.Answer = "OK";
        editor->UpdateEntry();
        WaitForDeploy();
        EXPECT_GT(editor->EntryID, 0);
        return editor->EntryID;
    }
    int Creates() const {
        return server.Count("POST", QStringLiteral("/sites/%1/entries").arg(site));
    }
    QString Address() const { return server.CGIPath() + StandInServer::Script(); }
    // Saves the editor's document as `path` (the file the save dialog gives),
    // in the format of `extension`.
    bool SaveTo(const QString& path, const QString& extension) {
        app->SaveFileExtension = extension;
        DocumentSave::SaveDialog() = [path](QWidget*, const QString&, DocumentSave::Format) {
            return path;
        };
        const bool saved = editor->SaveFile(false);
        DocumentSave::SaveDialog() = [](QWidget*, const QString&, DocumentSave::Format) {
            return QString();
        };
        return saved;
    }
    // A new editor beside the one before, which stays open with what it holds.
    void AnotherEditor() {
        editor = nullptr;
        NewEditor();
    }
    // Deploys the editor's new entry through a connection dropped once the
    // server has made it: the creates the server holds.
    int CreateWithoutAnAnswer() {
        seam.Answer = "OK";
        server.SetFault(StandInServer::Fault::DropAfterApplying, 1,
                        QStringLiteral("POST /sites/%1/entries$").arg(site));
        editor->UpdateEntry();
        WaitForDeploy();
        return Creates();
    }
    // Another client of the same user changes the entry's body on the server
    // (`change`), or deletes the entry: the server's reply.
    QJsonObject ChangeElsewhere(int id, std::optional<QJsonObject> change) {
        DataApiClient other;
        other.CGIPath = server.CGIPath();
        other.UserName = "melody";
        other.Password = "secret";
        other.APIVersion = "v2";
        return OffWindowThread(
            [&] { return other.UpdateEntry(site, change ? &*change : nullptr, id); });
    }
    bool ChangeElsewhere(int id) {
        return ChangeElsewhere(id, QJsonObject{{"body", "Changed elsewhere"}}).contains("id");
    }
    // Deploys the editor's entry, a question answered with `answer`.
    void DeployAnswering(const char* answer) {
        seam.Answer = answer;
        seam.Requests.clear();
        editor->UpdateEntry();
        WaitForDeploy();
    }
};

} // namespace

TEST_F(DeployTest, CreateThenUpdateKeepsTheUsersTextAndSpacesTheRequests) {
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->SaveChanges = true;
    editor->UpdateEntry();
    editor->UpdateEntry(); // refused: one is pending
    WaitForDeploy();
    ASSERT_EQ(Creates(), 1);
    ASSERT_GT(editor->EntryID, 0);
    EXPECT_EQ(server.RevisionNotes(editor->EntryID), QStringList{"First Commit."});
    const auto stored = server.Entry(editor->EntryID);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("title").toString(), "Hello");
    EXPECT_TRUE(editor->IsOnline);
    EXPECT_TRUE(editor->SyncOnline);
    EXPECT_FALSE(editor->SaveChangesOnline);
    EXPECT_TRUE(editor->SaveChanges); // a deploy is no save
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Hello\n\nSome *text*");
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Explanation, "Entry 'Hello' registered to Movable Type.");

    // The next deploy updates that entry (how long it waits after the reply
    // is the gate's, tested on its own without a clock).
    const int id = editor->EntryID;
    editor->BodyArea()->setPlainText("# Hello again\n\nMore text");
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(Creates(), 1);
    EXPECT_EQ(server.Count("PUT", QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id)), 1);
    EXPECT_EQ(editor->EntryID, id);
    EXPECT_EQ(server.Entry(id)->value("title").toString(), "Hello again");
    EXPECT_FALSE(editor->EntryJSON.toObject().contains("revision-note"));
}

TEST_F(DeployTest, AFailureKeepsTextMarksAndNoteForTheRetry) {
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->EntryJSON = QJsonObject{{"revision-note", "My note"}};
    editor->SaveChanges = true;
    editor->IsClosing = true;
    server.SetFault(StandInServer::Fault::ServerError, 1, QStringLiteral("/entries"));
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(editor->EntryID, 0);
    EXPECT_FALSE(editor->IsClosing);
    EXPECT_FALSE(editor->SyncOnline);
    EXPECT_TRUE(editor->SaveChanges);
    EXPECT_EQ(editor->EntryJSON.toObject().value("revision-note").toString(), "My note");
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Hello\n\nSome *text*");
    // What did not happen and where; a page that is no reply is named as one.
    ASSERT_EQ(seam.Messages(), QStringList{"The entry \"Hello\" was not deployed to " +
                                           server.CGIPath() + "mt-data-api.cgi."});
    EXPECT_EQ(seam.Requests[0].Explanation, "The server answered with an error page (HTTP 500).");

    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_GT(editor->EntryID, 0);
    EXPECT_EQ(server.RevisionNotes(editor->EntryID), QStringList{"My note"});
    EXPECT_FALSE(editor->EntryJSON.toObject().contains("revision-note"));
}

// A server that cannot be reached is named as such: no HTTP status it never sent.
TEST_F(DeployTest, AnUnreachableServerIsShownWithItsReason) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    QJsonObject settings = editor->APISettings.toObject();
    settings.insert("CGIPath", QStringLiteral("http://127.0.0.1:%1/cgi-bin/").arg(closedPort));
    editor->APISettings = settings;
    editor->DataAPI.reset();
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(seam.Messages(),
              QStringList{QStringLiteral("The entry \"Hello\" was not deployed to "
                                         "http://127.0.0.1:%1/cgi-bin/mt-data-api.cgi.")
                              .arg(closedPort)});
    EXPECT_EQ(seam.Requests[0].Explanation, "Connection refused");
    EXPECT_EQ(editor->EntryID, 0);
}

// By hand, under a real display: the toolbar with and without changes, a
// segment's tooltip, and the message of a deploy to a server that is not there.
TEST_F(DeployTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    editor->show();
    editor->move(60, 60);
    editor->SaveChanges = false;
    editor->SetIcons();
    QTest::qWait(800);
    editor->grab().save(folder + "/editor-unchanged.png");
    editor->SaveChanges = true;
    editor->SyncOnline = true;
    editor->SaveChangesOnline = true;
    editor->SetIcons();
    QTest::qWait(300);
    editor->grab().save(folder + "/editor-changed.png");
    QWidget* strong = editor->ActionsControls()->findChildren<QToolButton*>().value(4);
    if (strong)
        QToolTip::showText(strong->mapToGlobal(QPoint(10, 20)), strong->toolTip(), strong);
    QTest::qWait(800);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/editor-tooltip.png");
    QToolTip::hideText();

    // A deploy waiting for a server that does not answer: the wheel and Cancel.
    server.SetFault(StandInServer::Fault::Stall, 1,
                    QStringLiteral("POST /sites/%1/entries$").arg(site));
    editor->UpdateEntry();
    if (!QTest::qWaitFor([this] { return Creates() == 1; }, 10000))
        ADD_FAILURE() << "the create did not reach the server";
    QTest::qWait(300);
    editor->grab().save(folder + "/editor-deploy-waiting.png");
    editor->CancelDeploy();
    WaitForDeploy();

    QJsonObject settings = editor->APISettings.toObject();
    settings.insert("CGIPath", QStringLiteral("http://127.0.0.1:9/cgi-bin/"));
    editor->APISettings = settings;
    editor->DataAPI.reset();
    app->TestHooks.PromptSeam = nullptr; // the real message box
    QTimer::singleShot(2500, [folder] {
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/editor-deploy-error.png");
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    editor->UpdateEntry();
    WaitForDeploy();
}

// A server without the og:image field drops it without a word: the report
// says so, and the editor keeps its og:image for a server that has the field.
TEST_F(DeployTest, AnOGImageTheServerDroppedIsReported) {
    const auto DeployWithAnOGImage = [this] {
        editor->OGImageCF = QStringLiteral("og_image");
        editor->OGImageID = QStringLiteral("7");
        editor->OGImageURL = QStringLiteral("http://127.0.0.1/og.png");
        seam.Requests.clear();
        editor->UpdateEntry();
        WaitForDeploy();
        ASSERT_EQ(seam.Requests.size(), 1);
    };
    seam.Answer = "OK";
    ASSERT_NO_FATAL_FAILURE(DeployWithAnOGImage());
    EXPECT_EQ(seam.Requests[0].Explanation,
              "Entry 'Hello' registered to Movable Type.\nThe server did not keep the og:image: "
              "the blog has no custom field \"og_image\".");
    EXPECT_EQ(editor->OGImageURL, "http://127.0.0.1/og.png");

    server.SetCustomFields({QStringLiteral("og_image")});
    NewEditor();
    ASSERT_NO_FATAL_FAILURE(DeployWithAnOGImage());
    EXPECT_EQ(seam.Requests[0].Explanation, "Entry 'Hello' registered to Movable Type.");
    const auto fields = server.Entry(editor->EntryID)->value("customFields").toArray();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(Deploy::ParseOGImageMarkup(fields[0].toObject().value("value").toString()).ID, "7");
}

TEST_F(DeployTest, EmptyTagsOfAnOlderObjectClearTheServersTags) {
    seam.Answer = "OK";
    seam.Requests.clear();
    const int id = server.AddEntry(site, {{"title", "Old"}, {"tags", QJsonArray{"a", "b"}}});
    editor->EntryID = id;
    editor->EntryJSON = QJsonObject{{"id", id},
                                    {"tags", QJsonObject()},
                                    {"modifiedDate", server.Entry(id)->value("modifiedDate")}};
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
    EXPECT_TRUE(server.Entry(id)->value("tags").toArray().isEmpty());
}

TEST_F(DeployTest, WhatStopsADeployBeforeAnythingIsSent) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        const char* ExplanationHolds;
    };
    const Case cases[] = {
        {"no account",
         [&] {
             editor->APISettings = QJsonObject{{"CGIPath", server.CGIPath()}};
         },
         "Username, Password, BlogID"},
        {"impossible date", [&] { editor->YMDField()->setText("2026-02-30"); }, "2026-02-30"},
        {"time cut short", [&] { editor->HMSField()->setText("10:"); }, "10:"},
    };
    for (const Case& c : cases) {
        NewEditor();
        seam.Answer = "OK";
        seam.Requests.clear();
        c.Arrange();
        editor->UpdateEntry();
        EXPECT_FALSE(editor->DeployPending()) << c.Name;
        ASSERT_EQ(seam.Messages(), QStringList{"An Error Occurred."}) << c.Name;
        EXPECT_TRUE(seam.Requests[0].Explanation.contains(c.ExplanationHolds))
            << c.Name << ": " << seam.Requests[0].Explanation.toStdString();
        EXPECT_EQ(Creates(), 0) << c.Name;
    }
}

TEST_F(DeployTest, SaveInTheServerQuestionDeploysAndThenCloses) {
    const int id = server.AddEntry(site, {{"title", "Old"}});
    editor->EntryID = id;
    editor->EntryJSON =
        QJsonObject{{"id", id}, {"modifiedDate", server.Entry(id)->value("modifiedDate")}};
    editor->SyncOnline = true;
    editor->SaveChangesOnline = true;
    editor->show();
    QPointer<EditEntry> watched = editor;
    {
        seam.Answer = "Save";
        seam.Requests.clear();
        editor->close();
        ASSERT_TRUE(watched);
        EXPECT_TRUE(editor->IsClosing);
        EXPECT_TRUE(editor->isVisible());
        ASSERT_EQ(seam.Requests.size(), 1);
        EXPECT_EQ(seam.Requests[0].Message,
                  "Save changes for this entry \"Hello\" to Movable Type before closing?");
        // A close while the deploy runs waits for its reply.
        editor->close();
        EXPECT_TRUE(editor->isVisible());
    }
    seam.Answer = "OK";
    seam.Requests.clear();
    WaitForDeploy();
    EXPECT_EQ(server.Count("PUT", QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id)), 1);
    EXPECT_TRUE(!editor || !editor->isVisible());
}

// Typing and metadata saved while the request runs are not in it: the reply
// leaves them marked, the close asks about them, and the next deploy sends them.
TEST_F(DeployTest, EditsMadeWhileTheDeployRunsStayToDeploy) {
    seam.Answer = "OK";
    editor->show();
    editor->BodyArea()->moveCursor(QTextCursor::End);
    server.SetReplyDelay(600, 1, QStringLiteral("/entries"));
    editor->UpdateEntry();
    ASSERT_TRUE(editor->DeployPending());
    QTest::keyClicks(editor->BodyArea(), " typed meanwhile");
    // What the metadata sheet does when it is saved.
    QJsonObject entry = editor->EntryObject().toObject();
    entry.insert("basename", "my_basename");
    entry.insert("revision-note", "Second note");
    editor->SetEntryObject(entry);
    editor->MarkChanged();
    WaitForDeploy();
    ASSERT_GT(editor->EntryID, 0);
    const int id = editor->EntryID;
    EXPECT_EQ(server.Entry(id)->value("body").toString(), "Some *text*");
    EXPECT_TRUE(editor->SyncOnline);
    EXPECT_TRUE(editor->SaveChangesOnline);
    EXPECT_TRUE(editor->SaveChanges);
    EXPECT_EQ(editor->EntryJSON.toObject().value("basename").toString(), "my_basename");
    EXPECT_EQ(editor->EntryJSON.toObject().value("revision-note").toString(), "Second note");
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Hello\n\nSome *text* typed meanwhile");

    seam.Answer = "Cancel";
    seam.Requests.clear();
    EXPECT_FALSE(editor->close());
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests[0].Message,
              "Save changes for this entry \"Hello\" to Movable Type before closing?");

    seam.Answer = "OK";
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(server.Entry(id)->value("body").toString(), "Some *text* typed meanwhile");
    EXPECT_EQ(server.Entry(id)->value("basename").toString(), "my_basename");
    EXPECT_EQ(server.RevisionNotes(id).value(1), "Second note");
    EXPECT_FALSE(editor->SaveChangesOnline); // nothing changed during this one
}

// A document older than the server's entry (the entry changed elsewhere since
// this editor last had it): the update is not sent until the user chooses.
TEST_F(DeployTest, ANewerVersionOnTheServerIsNotOverwrittenWithoutAsking) {
    const int id = DeployNew();
    ASSERT_GT(id, 0);
    const QString put = QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id);
    // As a document saved before the server's last change holds it.
    QJsonObject old = editor->EntryJSON.toObject();
    old.insert("modifiedDate", "2001-01-01T00:00:00+09:00");
    editor->EntryJSON = old;
    editor->BodyArea()->setPlainText("# Hello\n\nOld text");

    QJsonObject opened;
    app->EntryPoints.OpenEntryReply = [&opened](QWidget*, const QJsonObject& reply) {
        opened = reply;
        return nullptr;
    };
    for (const char* answer : {"Cancel", "Open the Server's Version"}) {
        seam.Answer = answer;
        seam.Requests.clear();
        editor->UpdateEntry();
        WaitForDeploy();
        ASSERT_EQ(seam.Requests.size(), 1) << answer;
        EXPECT_EQ(seam.Requests[0].Message,
                  "The entry \"Hello\" was changed on the server after this editor last had it.");
        EXPECT_EQ(server.Count("PUT", put), 0) << answer;
        EXPECT_EQ(server.Entry(id)->value("body").toString(), "Some *text*");
    }
    EXPECT_EQ(opened.value("id").toVariant().toInt(), id);
    EXPECT_EQ(opened.value("body").toString().isEmpty(), false);
    app->EntryPoints.OpenEntryReply = nullptr;

    seam.Answer = "Overwrite";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy(); // the question's answer sends the update in the same turn
    EXPECT_EQ(server.Count("PUT", put), 1);
    EXPECT_EQ(server.Entry(id)->value("body").toString(), "Old text");
    // The editor has the server's version now: the next deploy asks nothing.
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->BodyArea()->setPlainText("# Hello\n\nNewest text");
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(server.Count("PUT", put), 2);
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
}

// A create whose reply never came: the server may have made the entry. The
// next deploy looks for it and asks whether to update it or create another.
TEST_F(DeployTest, ACreateWithoutAReplyIsLookedForBeforeTheNextOne) {
    seam.Answer = "OK";
    server.SetFault(StandInServer::Fault::HtmlPage, 1, QStringLiteral("/entries"));
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(editor->EntryID, 0);
    const int attempts = Creates(); // the lost one
    // What the server made of it, although its reply was lost.
    const int made = server.AddEntry(
        site,
        {{"title", "Hello"}, {"author", QJsonObject{{"id", melody}}}, {"body", "Some *text*"}});
    // Another user's entry of that title is not this editor's.
    server.AddEntry(site, {{"title", "Hello"}, {"author", QJsonObject{{"id", melody + 100}}}});

    seam.Answer = "Cancel";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"Hello\" was found on the server.");
    EXPECT_EQ(Creates(), attempts);

    seam.Answer = "Update It";
    seam.Requests.clear();
    editor->BodyArea()->setPlainText("# Hello\n\nSecond try");
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(editor->EntryID, made);
    EXPECT_EQ(Creates(), attempts);
    EXPECT_EQ(server.Entry(made)->value("body").toString(), "Second try");

    // Once a create went through nothing is looked for; "Create Another"
    // after a lost one makes a second entry.
    editor->EntryID = 0;
    editor->EntryJSON = QJsonValue();
    server.SetFault(StandInServer::Fault::HtmlPage, 1, QStringLiteral("/entries"));
    seam.Answer = "OK";
    editor->UpdateEntry();
    WaitForDeploy();
    const int again = Creates();
    seam.Answer = "Create Another";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"Hello\" was found on the server.");
    EXPECT_EQ(Creates(), again + 1);
    EXPECT_GT(editor->EntryID, 0);
    EXPECT_NE(editor->EntryID, made);
}

// The date fields mean the blog's clock, read from the site's "timezone":
// a wall time typed into a new entry reaches the server as typed whatever
// the machine's zone, and the fields keep showing it.
TEST_F(DeployTest, ANewEntrysTypedTimeIsTheBlogsWhateverTheMachinesZone) {
    const MachineZone machine("<-05>5");
    struct Case {
        int Clock;
        const char* Zone;
        const char* Stored;
    };
    const Case cases[] = {{9 * 3600, "+09:00", "2026-12-29T10:15:00+09:00"},
                          {-5 * 3600, "-05:00", "2026-12-29T10:15:00-05:00"},
                          {5 * 3600 + 1800, "+05:30", "2026-12-29T10:15:00+05:30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Zone);
        EntryEditors::ForgetBlogClocks();
        server.SetSiteClock(site, c.Clock);
        NewEditor();
        editor->YMDField()->setText("2026-12-29");
        editor->HMSField()->setText("10:15:00");
        seam.Answer = "OK";
        editor->UpdateEntry();
        WaitForDeploy();
        ASSERT_GT(editor->EntryID, 0);
        EXPECT_EQ(server.Entry(editor->EntryID)->value("date").toString(), c.Stored);
        EXPECT_EQ(editor->YMDField()->text(), "2026-12-29");
        EXPECT_EQ(editor->HMSField()->text(), "10:15:00");
        EXPECT_EQ(editor->DateZone()->text(), c.Zone);
    }
}

// A server that gives no zone (version 1): the machine's clock stands in,
// and the editor says so beside the fields until a date of the blog's comes.
TEST_F(DeployTest, WithoutTheBlogsZoneTheMachinesIsUsedAndSaidSo) {
    const MachineZone machine("<-05>5");
    QJsonObject settings = editor->APISettings.toObject();
    settings.insert("APIVersion", "v1");
    editor->APISettings = settings;
    editor->mSelectedDate = QDateTime();
    editor->YMDField()->setText("2026-01-03");
    app->AddWindowMenuItem(editor); // listed: the answer reaches it
    EntryEditors::LearnBlogClock(*editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !EntryEditors::BlogClockToLearn(*editor); }, 10000));
    EXPECT_EQ(editor->DateZone()->text(), "-05:00?");
    EXPECT_EQ(editor->DateZone()->toolTip(),
              "The blog's time zone is not known: the date is in this computer's time zone "
              "(-05:00).");
    seam.Answer = "OK";
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_GT(editor->EntryID, 0);
    // Sent at the machine's clock; the server holds that moment in the blog's.
    EXPECT_EQ(server.Entry(editor->EntryID)->value("date").toString(), "2026-01-03T17:04:05+09:00");
    EXPECT_EQ(editor->DateZone()->text(), "+09:00");
    EXPECT_EQ(editor->HMSField()->text(), "17:04:05");
}

// A new editor asks for the blog's zone without holding up the user, and
// shows the current moment in the blog's clock once it is in.
TEST_F(DeployTest, ANewEditorShowsNowInTheBlogsClock) {
    const MachineZone machine("<-05>5");
    app->CurrentSetting = editor->APISettings;
    app->BlogID = QString::number(site);
    QPointer<EditEntry> made = EntryEditors::NewEntry(false);
    ASSERT_TRUE(made);
    editors.append(made);
    ASSERT_TRUE(
        WaitForEqual([&] { return made->DateZone()->text(); }, QStringLiteral("+09:00"), 10000));
    EXPECT_EQ(made->mSelectedDate.offsetFromUtc(), 9 * 3600);
    EXPECT_LT(qAbs(made->mSelectedDate.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_EQ(made->YMDField()->text(), EntryDates::DateToYMD(made->mSelectedDate));
    EXPECT_EQ(made->HMSField()->text(), EntryDates::DateToHMS(made->mSelectedDate));
    EXPECT_FALSE(made->isWindowModified());
}

// The guard compares the server's last change with the one this editor last
// had: its own update asks nothing, a later change elsewhere stops the next
// deploy until the user chooses, and the question names the change in the
// blog's clock.
TEST_F(DeployTest, AChangeElsewhereAfterTheEditorsOwnUpdateIsAskedAbout) {
    const int id = DeployNew();
    ASSERT_GT(id, 0);
    const QString put = QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id);
    server.AdvanceClock(60);
    editor->BodyArea()->setPlainText("# Hello\n\nUpdated here");
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(server.Count("PUT", put), 1);
    EXPECT_EQ(seam.Messages(), (QStringList{"Entry deploy completed.", "Entry deploy completed."}));

    server.AdvanceClock(60);
    ASSERT_TRUE(ChangeElsewhere(id));
    const QString changed = server.Entry(id)->value("modifiedDate").toString();

    seam.Answer = "Cancel";
    seam.Requests.clear();
    editor->BodyArea()->setPlainText("# Hello\n\nMine");
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Message,
              "The entry \"Hello\" was changed on the server after this editor last had it.");
    const QDateTime at = DataApiClient::StrToDate(changed);
    EXPECT_TRUE(seam.Requests[0].Explanation.contains(EntryDates::DateToYMD(at) + " " +
                                                      EntryDates::DateToHMS(at) + " (UTC+09:00)"))
        << seam.Requests[0].Explanation;
    EXPECT_EQ(server.Count("PUT", put), 2); // the editor's own and the one elsewhere
    EXPECT_EQ(server.Entry(id)->value("body").toString(), "Changed elsewhere");
}

// Dates the server cannot hold as typed are refused before anything is sent;
// a time typed without its separators goes as the writer meant it; an entry
// without a date is dated by the server and then shows that date.
TEST_F(DeployTest, WhatTheDateFieldsHoldIsSentAsMeantOrNotAtAll) {
    seam.Answer = "OK";
    editor->YMDField()->setText("20266-01-15");
    editor->HMSField()->setText("10:15:00");
    seam.Requests.clear();
    editor->UpdateEntry();
    EXPECT_FALSE(editor->DeployPending());
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Explanation,
              "The date fields do not form a valid date: 20266-01-15 10:15:00.\n"
              "The year 20266 is not one the server keeps: years go from 1000 to 9999.");
    EXPECT_EQ(Creates(), 0);

    // A time typed into the date field is named as it was read.
    editor->YMDField()->setText("2026-12-29 25:00");
    seam.Requests.clear();
    editor->UpdateEntry();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Explanation,
              "The date fields do not form a valid date: 2026-12-29 25:00:00.\n"
              "There is no hour 25: hours go from 0 to 23.");
    EXPECT_EQ(Creates(), 0);

    editor->YMDField()->setText("2026-12-29");
    editor->HMSField()->setText("101500");
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_GT(editor->EntryID, 0);
    EXPECT_EQ(server.Entry(editor->EntryID)->value("date").toString(), "2026-12-29T10:15:00+09:00");
    EXPECT_EQ(editor->HMSField()->text(), "10:15:00");

    // A date and time still whole in the date field (its editing not ended)
    // goes as it reads, whatever the time field holds, and shows split.
    editor->HMSField()->setText("03:04:05");
    editor->YMDField()->setText("2026-12-30 11:20");
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(server.Entry(editor->EntryID)->value("date").toString(), "2026-12-30T11:20:00+09:00");
    EXPECT_EQ(editor->YMDField()->text(), "2026-12-30");
    EXPECT_EQ(editor->HMSField()->text(), "11:20:00");

    NewEditor();
    editor->YMDField()->clear();
    editor->HMSField()->clear();
    editor->mSelectedDate = QDateTime();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_GT(editor->EntryID, 0);
    const QString dated = server.Entry(editor->EntryID)->value("date").toString();
    const QDateTime at = DataApiClient::StrToDate(dated);
    EXPECT_LT(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())), 60) << dated;
    EXPECT_EQ(editor->YMDField()->text(), EntryDates::DateToYMD(at));
    EXPECT_EQ(editor->HMSField()->text(), EntryDates::DateToHMS(at));
}

// A deployed entry document is older than its editor (it lacks the entry's
// id): the mark stays, the quit asks about the document, and the document
// saved then deploys to the same entry when opened again.
TEST_F(DeployTest, ADeployedDocumentKeepsItsMarkAndItsLinkThroughAQuit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("entry.json");
    TestFiles::Write(path, "");
    app->SaveFileExtension = ".json";
    editor->SavedFile = path;
    ASSERT_TRUE(editor->SaveFile(false));
    ASSERT_FALSE(editor->isWindowModified());
    seam.Answer = "OK";
    editor->UpdateEntry();
    WaitForDeploy();
    const int id = editor->EntryID;
    ASSERT_GT(id, 0);
    EXPECT_TRUE(editor->isWindowModified());
    EXPECT_TRUE(editor->SaveChanges);

    editor->show();
    seam.Answer = "Save";
    seam.Requests.clear();
    app->_FileQuit_Action();
    EXPECT_EQ(seam.Messages(),
              QStringList{"Save changes for this entry \"Hello\" before closing?"});
    const QJsonObject saved = QJsonDocument::fromJson(TestFiles::Read(path)).object();
    EXPECT_EQ(saved.value("vorn").toObject().value("entry_id").toInt(), id);
    app->Quitting = false;

    editor = EntryEditors::OpenEntryFile(path);
    ASSERT_TRUE(editor);
    editors.append(editor);
    editor->APISettings = editors.first()->APISettings;
    seam.Answer = "OK";
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(Creates(), 1);
    EXPECT_EQ(editor->EntryID, id);
}

// The quit question's deploy holds the quit until the deploy has gone
// through; then the editor closes and the quit goes on with the other
// windows. A close asked for while a deploy runs waits for it the same way.
TEST_F(DeployTest, AQuitOrCloseThatADeployHeldGoesOnAfterIt) {
    seam.Answer = "OK";
    editor->UpdateEntry();
    WaitForDeploy();
    const int id = editor->EntryID;
    editor->BodyArea()->setPlainText("# Hello\n\nChanged");
    editor->SaveChanges = false;
    editor->show();

    seam.Answer = "Save";
    seam.Requests.clear();
    app->_FileQuit_Action();
    EXPECT_EQ(seam.Messages(), QStringList{"Save changes for this entry \"Hello\" to Movable Type "
                                           "before closing?"});
    EXPECT_FALSE(app->Quitting); // held by the deploy
    EXPECT_TRUE(editor->isVisible());
    WaitForDeploy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->Quitting; }, 10000)) << "the quit went on";
    EXPECT_TRUE(!editor || !editor->isVisible());
    EXPECT_FALSE(app->QuitHeldByDeploy);
    EXPECT_EQ(server.Entry(id)->value("body").toString(), "Changed");
    app->Quitting = false;

    NewEditor();
    editor->show();
    seam.Answer = "OK";
    editor->UpdateEntry();
    ASSERT_TRUE(editor->DeployPending());
    EXPECT_FALSE(editor->close());
    WaitForDeploy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }, 10000))
        << "the editor closed after its deploy";
    EXPECT_EQ(Creates(), 2);
}

// An entry of the server kept as its document, changed, then Quit with Save:
// the one question's Save stands for both, so the document is saved, the
// entry deployed, and what the deploy gave the entry goes into the document
// without a second question. A quit while a deploy waits on a server that
// never answers does not wait for it: the editor asks about its document
// only and closes, and the quit goes on; the create's record stays for the
// next start, as after a kill.
TEST_F(DeployTest, AQuitAsksOnceAndNeverWaitsForADeploysAnswer) {
    const int id = DeployNew();
    QTemporaryDir dir;
    const QString path = dir.filePath("entry.json");
    ASSERT_TRUE(SaveTo(path, ".json"));
    editor->BodyArea()->setPlainText("# Hello\n\nChanged");
    editor->show();
    seam.Answer = "Save";
    seam.Requests.clear();
    app->_FileQuit_Action();
    WaitForDeploy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }, 10000))
        << "the editor stayed after its deploy";
    // The completion is said, and nothing more is asked.
    EXPECT_EQ(seam.Messages(), QStringList({"Save changes for this entry \"Hello\" to Movable Type "
                                            "and to its document before closing?",
                                            "Entry deploy completed."}));
    const QJsonObject saved =
        QJsonDocument::fromJson(TestFiles::Read(path)).object().value("entry").toObject();
    EXPECT_TRUE(saved.value("body").toString().endsWith("Changed"));
    EXPECT_EQ(saved.value("modifiedDate").toString(),
              server.Entry(id)->value("modifiedDate").toString())
        << "the document lacks what the deploy gave the entry";
    app->Quitting = false;

    NewEditor();
    editor->show();
    server.SetFault(StandInServer::Fault::Stall, 1,
                    QStringLiteral("POST /sites/%1/entries$").arg(site));
    // The program's end of every request; here the editor's own end ends it.
    int ended = 0;
    app->EndRequestsAtQuit = [&] { ++ended; };
    seam.Answer = "OK";
    editor->UpdateEntry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !UnansweredWrites::ReadAll().isEmpty(); }, 10000))
        << "the create was not recorded before it went";
    ASSERT_TRUE(editor->DeployPending());
    seam.Answer = "Don't Save";
    seam.Requests.clear();
    app->_FileQuit_Action();
    app->EndRequestsAtQuit = nullptr;
    EXPECT_TRUE(app->Quitting) << "the deploy held the quit";
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(seam.Messages(), QStringList{"Do you want to keep this new document \"Hello\"?"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor; }, 10000)) << "the editor stayed";
    QTest::qWait(100); // what its deploy's worker handed back meets no window
    EXPECT_EQ(seam.Messages().size(), 1);
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1);
    app->Quitting = false;
}

// A close asked for while a deploy runs says that the editor closes once the
// deploy has ended, and the note goes with the editor.
TEST_F(DeployTest, ACloseDuringADeploySaysItWaitsForIt) {
    server.SetReplyDelay(800, 1, QStringLiteral("POST /sites/%1/entries$").arg(site));
    editor->show();
    seam.Answer = "OK";
    editor->UpdateEntry();
    ASSERT_TRUE(editor->DeployPending());
    EXPECT_FALSE(editor->close());
    QWidget* note = editor->ClosingNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(note->isModal()); // the deploy's reply comes meanwhile
    const auto* box = qobject_cast<QMessageBox*>(note);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "This editor closes once its deploy has ended.");
    EXPECT_FALSE(editor->close()); // asked again: still the one note
    EXPECT_EQ(editor->findChildren<QMessageBox*>().size(), 1);
    QPointer<QWidget> held(note);
    WaitForDeploy();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor || !editor->isVisible(); }, 10000))
        << "the editor never closed after its deploy";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull() || !held->isVisible());
}

// The modified mark shows exactly when closing (and so quitting) asks: an
// entry deployed without a document has nothing left to save, one changed
// since has.
TEST_F(DeployTest, TheModifiedMarkShowsWhatClosingWouldAsk) {
    editor->show();
    ASSERT_TRUE(editor->isWindowModified());
    DeployNew();
    EXPECT_FALSE(editor->isWindowModified());
    editor->BodyArea()->setPlainText("# Hello\n\nChanged");
    EXPECT_TRUE(editor->isWindowModified());
    seam.Answer = "Cancel";
    seam.Requests.clear();
    app->_FileQuit_Action();
    EXPECT_EQ(seam.Messages(), QStringList{"Save changes for this entry \"Hello\" to Movable Type "
                                           "before closing?"});
    EXPECT_TRUE(editor->isVisible());
}

// The date field: a whole date and time that comes whole (pasted, set) is
// split between the two fields at once; typed key by key it is split once no
// key can change it, else when its editing ends, and is read as meant
// meanwhile. Ctrl+A selects a field's text, and an emptied date is said as
// such with what a deploy without one does.
TEST_F(DeployTest, TheToolbarsDateFieldsAsTheWriterTypesThem) {
    const struct {
        const char* Pasted;
        const char* Date;
        const char* Time;
    } cases[] = {
        {"2026-12-29 10:15:00", "2026-12-29", "10:15:00"},
        {" 2026-12-29T10:15 ", "2026-12-29", "10:15:00"},
        {"20261229 101500", "2026-12-29", "10:15:00"},
        {"2026-1-5 9:5", "2026-01-05", "09:05:00"},
        {"2026-12-29", "2026-12-29", "03:04:05"}, // a date alone leaves the time
    };
    for (const auto& c : cases) {
        editor->HMSField()->setText("03:04:05");
        editor->YMDField()->setText(QString::fromLatin1(c.Pasted));
        EXPECT_EQ(editor->YMDField()->text(), c.Date) << c.Pasted;
        EXPECT_EQ(editor->HMSField()->text(), c.Time) << c.Pasted;
    }

    editor->show();
    editor->activateWindow();
    QLineEdit* day = editor->YMDField();
    day->show();
    day->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return day->hasFocus(); }))
        << "the date field never took the focus";
    // The wall time the editor reads from the fields, in its clock.
    const auto read = [&] { return editor->mSelectedDate.toString("yyyy-MM-dd HH:mm:ss"); };
    // Typed key by key, the whole of it: it stays whole until its last key.
    editor->HMSField()->setText("03:04:05");
    day->clear();
    QTest::keyClicks(day, "2026-12-29 10:15:0");
    EXPECT_EQ(day->text(), "2026-12-29 10:15:0");
    EXPECT_EQ(editor->HMSField()->text(), "03:04:05");
    EXPECT_EQ(read(), "2026-12-29 10:15:00");
    QTest::keyClicks(day, "5");
    EXPECT_EQ(day->text(), "2026-12-29");
    EXPECT_EQ(editor->HMSField()->text(), "10:15:05");
    EXPECT_EQ(read(), "2026-12-29 10:15:05");
    // A shorter form typed stays whole until its editing ends.
    day->clear();
    QTest::keyClicks(day, "2026-12-29 9:5");
    EXPECT_EQ(day->text(), "2026-12-29 9:5");
    EXPECT_EQ(read(), "2026-12-29 09:05:00");
    QTest::keyClick(day, Qt::Key_Return);
    EXPECT_EQ(day->text(), "2026-12-29");
    EXPECT_EQ(editor->HMSField()->text(), "09:05:00");
    // Pasted by its key over the text: whole.
    QApplication::clipboard()->setText("2026-12-31T08:30");
    day->selectAll();
    QTest::keySequence(day, QKeySequence::Paste);
    EXPECT_EQ(day->text(), "2026-12-31");
    EXPECT_EQ(editor->HMSField()->text(), "08:30:00");

    for (QLineEdit* field : {editor->YMDField(), editor->HMSField()}) {
        field->show();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }))
            << "the date field never took the focus";
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(field->selectedText(), field->text()) << field->objectName().toStdString();
    }

    // The date emptied, the time kept: said as an empty date.
    editor->YMDField()->clear();
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->UpdateEntry();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Explanation,
              "The date field is empty. Type a date, or empty the time as well to deploy the "
              "entry without a date.");
    // Both emptied: the question; Cancel sends nothing, Deploy sends no date.
    editor->HMSField()->clear();
    seam.Answer = "Cancel";
    seam.Requests.clear();
    editor->UpdateEntry();
    EXPECT_EQ(seam.Messages(), QStringList{"The date of this entry is empty."});
    EXPECT_FALSE(editor->DeployPending());
    EXPECT_EQ(Creates(), 0);
    seam.Answer = "Deploy";
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(Creates(), 1);
    ASSERT_GT(editor->EntryID, 0);
    const QDateTime at =
        DataApiClient::StrToDate(server.Entry(editor->EntryID)->value("date").toString());
    EXPECT_LT(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_EQ(editor->YMDField()->text(), EntryDates::DateToYMD(at)); // the server's date
}

// A server that takes a create and never answers: the deploy can be ended
// from its editor, by Escape or the button beside the busy wheel, and the
// text and its marks stay as they were. What it may have made is looked for
// next time.
TEST_F(DeployTest, ADeployUnderWayIsCancelledFromItsEditor) {
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->SaveChanges = true;
    editor->setWindowModified(true);
    const QString entries = QStringLiteral("/sites/%1/entries").arg(site);
    server.SetFault(StandInServer::Fault::Stall, 2, "POST " + entries + u'$');
    for (const char* how : {"Escape", "button"}) {
        SCOPED_TRACE(how);
        const int before = Creates();
        editor->UpdateEntry();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Creates() == before + 1; }, 10000));
        ASSERT_TRUE(editor->DeployCancellable());
        EXPECT_TRUE(editor->CancelDeployButton()->isVisible());
        if (QLatin1String(how) == QLatin1String("Escape"))
            QTest::keyClick(editor->BodyArea(), Qt::Key_Escape);
        else
            QTest::mouseClick(editor->CancelDeployButton(), Qt::LeftButton);
        EXPECT_FALSE(editor->DeployProgressWheel()->isVisible());
        EXPECT_FALSE(editor->CancelDeployButton()->isVisible());
        WaitForDeploy();
        EXPECT_TRUE(seam.Requests.isEmpty()); // the user's choice: no message
        EXPECT_EQ(editor->EntryID, 0);
        EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Hello\n\nSome *text*");
        EXPECT_TRUE(editor->SaveChanges);
        EXPECT_TRUE(editor->isWindowModified());
        EXPECT_FALSE(editor->SyncOnline);
        ASSERT_TRUE(editor->UnansweredCreates);
        EXPECT_EQ(editor->UnansweredCreates->Titles, QStringList{"Hello"});
    }
    // Escape means nothing to a deploy once none is under way.
    QTest::keyClick(editor->BodyArea(), Qt::Key_Escape);
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Hello\n\nSome *text*");
}

// A proxy that forwards a create and drops the connection before the reply:
// the create reaches the server once, the deploy says it did not complete,
// and every entry the lost creates made is offered at the next deploy, also
// after the document was saved, closed and opened again.
TEST_F(DeployTest, ADroppedCreateIsSentOnceAndRememberedWithTheDocument) {
    QTemporaryDir dir;
    const QString entries = QStringLiteral("/sites/%1/entries").arg(site);
    seam.Answer = "OK";
    for (int drop = 1; drop <= 2; ++drop) {
        seam.Requests.clear();
        server.SetFault(StandInServer::Fault::DropAfterApplying, 1, "POST " + entries + u'$');
        editor->UpdateEntry();
        WaitForDeploy();
        EXPECT_EQ(Creates(), drop) << "sent once, never again by the network stack";
        ASSERT_FALSE(seam.Requests.isEmpty());
        // The entry is there: the message says what is known.
        EXPECT_EQ(seam.Requests.last().Message, "The entry \"Hello\" may have been created on " +
                                                    server.CGIPath() + StandInServer::Script() +
                                                    ".")
            << drop;
        EXPECT_TRUE(seam.Requests.last().Explanation.startsWith(
            "The connection closed before the server's answer came ("))
            << seam.Requests.last().Explanation;
        EXPECT_TRUE(seam.Requests.last().Explanation.endsWith(
            "VORN looks for the entry on the server before it sends it again."));
        // The next deploy looks first; "Create Another" makes the second.
        seam.Answer = "Create Another";
    }
    ASSERT_EQ(seam.Requests.size(), 2); // the question, then the second drop's failure
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"Hello\" was found on the server.");
    ASSERT_TRUE(editor->UnansweredCreates);

    const QString path = dir.filePath("Hello.json");
    ASSERT_TRUE(SaveTo(path, ".json"));
    ASSERT_TRUE(Deploy::LostCreateFromJson(
        QJsonDocument::fromJson(TestFiles::Read(path)).object()["vorn"].toObject()["lost_create"]));
    const QJsonValue settings = editor->APISettings;
    editor->SaveChanges = false;
    editor->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }));

    editor = EntryEditors::OpenEntryFile(path);
    ASSERT_TRUE(editor);
    editors.append(editor);
    editor->APISettings = settings;
    editor->BlogID = site;
    ASSERT_TRUE(editor->UnansweredCreates);
    seam.Answer = "Cancel";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Message, "2 entries \"Hello\" were found on the server.");
    int listed = 0;
    for (int id = 1; id < 50; ++id)
        if (const auto entry = server.Entry(id); entry && (*entry)["title"] == "Hello")
            listed += seam.Requests[0].Explanation.contains(QStringLiteral("id %1").arg(id));
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(Creates(), 2);
}

// An update whose reply never came although the server applied it: the
// next deploy finds the server's entry changed since this editor had it, but
// the change is the editor's own text, so it goes on without the question.
TEST_F(DeployTest, TheEditorsOwnUnansweredUpdateIsNoChangeOnTheServer) {
    seam.Answer = "OK";
    editor->UpdateEntry();
    WaitForDeploy();
    const int id = editor->EntryID;
    ASSERT_GT(id, 0);
    const QString put = QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id);
    editor->BodyArea()->setPlainText("# Hello\n\nSecond text");
    server.SetFault(StandInServer::Fault::DropAfterApplying, 1, "PUT " + put + u'$');
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(server.Count("PUT", put), 1);
    ASSERT_EQ(server.Entry(id)->value("body").toString(), "Second text");
    // The message says what is known: the update may have gone through.
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests.last().Message, "The entry \"Hello\" may have been updated on " +
                                                server.CGIPath() + StandInServer::Script() + ".");
    // As if the server's change came later than the editor's last copy.
    QJsonObject known = editor->EntryJSON.toObject();
    known.insert("modifiedDate", "2001-01-01T00:00:00+09:00");
    editor->EntryJSON = known;

    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
    EXPECT_EQ(server.Count("PUT", put), 2);

    // Another text on the server is still someone else's change.
    ASSERT_TRUE(ChangeElsewhere(id));
    editor->EntryJSON = known;
    seam.Answer = "Cancel";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Message,
              "The entry \"Hello\" was changed on the server after this editor last had it.");
}

// The blog's clock, while it is not known, is asked for by the deploy's own
// worker: a site that never answers holds up no window, the busy wheel and
// Cancel are on, and Escape ends the deploy with nothing sent.
TEST_F(DeployTest, TheBlogsClockIsAskedForOffTheWindowsThread) {
    EntryEditors::ForgetBlogClocks();
    const QString siteItself = QStringLiteral("/sites/%1").arg(site);
    server.SetFault(StandInServer::Fault::Stall, 1, "GET " + siteItself + u'$');
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->UpdateEntry();
    ASSERT_TRUE(WaitForEqual([&] { return server.Count("GET", siteItself); }, 1, 10000))
        << "the site's clock is asked for";
    EXPECT_TRUE(editor->DeployPending());
    EXPECT_TRUE(editor->DeployCancellable());
    EXPECT_TRUE(editor->DeployProgressWheel()->isVisible());
    EXPECT_TRUE(editor->CancelDeployButton()->isVisible());
    QTest::keyClick(editor->BodyArea(), Qt::Key_Escape);
    WaitForDeploy();
    EXPECT_EQ(Creates(), 0);
    EXPECT_TRUE(seam.Requests.isEmpty());    // the user's choice: no message
    EXPECT_FALSE(editor->UnansweredCreates); // nothing went that may have made one
    EXPECT_EQ(editor->BodyArea()->toPlainText(), "# Hello\n\nSome *text*");
}

// A typed date goes in the blog's clock, learnt when the deploy needs it; when
// the site does not give it in time, nothing goes in another clock unasked: the
// writer is told and chooses.
TEST_F(DeployTest, ATypedDateGoesInNoOtherClockThanTheBlogsUnasked) {
    const MachineZone machine("UTC0");
    server.SetSiteClock(site, -5 * 3600);
    app->TestHooks.EditorClient = [](DataApiClient& client) { client.GetTimeout = 1; };
    const QString siteItself = QStringLiteral("GET /sites/%1$").arg(site);
    struct Case {
        const char* Name;
        bool SiteAnswers; // late, within its time
        const char* Answer;
        const char* Stored; // empty: no entry
    };
    const Case cases[] = {
        {"slow site", true, "OK", "2026-12-29T10:15:00-05:00"},
        {"no site, cancelled", false, "Cancel", ""},
        {"no site, machine's zone chosen", false, "Deploy in This Computer's Zone",
         "2026-12-29T05:15:00-05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EntryEditors::ForgetBlogClocks();
        NewEditor();
        editor->YMDField()->setText("2026-12-29");
        editor->HMSField()->setText("10:15:00");
        if (c.SiteAnswers)
            server.SetReplyDelay(600, 1, siteItself);
        else
            server.SetFault(StandInServer::Fault::Stall, 2,
                            siteItself); // asked again after the choice
        const int before = Creates();
        seam.Answer = c.Answer;
        seam.Requests.clear();
        editor->UpdateEntry();
        WaitForDeploy();
        if (!c.SiteAnswers) {
            ASSERT_FALSE(seam.Requests.isEmpty());
            EXPECT_EQ(seam.Requests[0].Message, "The blog's time zone could not be learned.");
            EXPECT_EQ(seam.Requests[0].Explanation,
                      "The server did not give it (Timed out). The date 2026-12-29 10:15:00 "
                      "(UTC+00:00, this computer's time zone) would go in this computer's time "
                      "zone. Deploy it so, or cancel and try again later?");
        }
        if (QByteArray(c.Stored).isEmpty()) {
            EXPECT_EQ(Creates(), before);
            EXPECT_EQ(editor->EntryID, 0);
            EXPECT_EQ(seam.Requests.size(), 1);
            continue;
        }
        ASSERT_GT(editor->EntryID, 0);
        EXPECT_EQ(server.Entry(editor->EntryID)->value("date").toString(), c.Stored);
        EXPECT_EQ(seam.Messages().last(), "Entry deploy completed.");
    }
}

// A server that publishes for longer than a look-up may take before it
// answers the create: the create waits the POST's idle time, not the
// look-ups' deadline, and the deploy completes.
TEST_F(DeployTest, APublishingServerThatAnswersLateCompletesTheDeploy) {
    // The times scaled down: a look-up's 1 s, the POST's 4 s of idle time.
    app->TestHooks.EditorClient = [](DataApiClient& client) {
        client.AuthTimeout = 1;
        client.GetTimeout = 1;
        client.RequestDeadlineMs = 1000;
        client.PostTimeout = 4;
    };
    server.SetReplyDelay(1500, 1, QStringLiteral("POST /sites/%1/entries$").arg(site));
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    EXPECT_GT(editor->EntryID, 0);
    EXPECT_EQ(Creates(), 1);
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
}

// An editor whose settings are no longer the current ones: Deploy Entry is
// off, its deploy segment deploys with the settings it was opened with. Only
// an entry whose id is another server's than the one those settings reach is
// refused, with nothing sent.
TEST_F(DeployTest, AnEditorOfFormerSettingsDeploysWithThemFromItsSegment) {
    const QString current = app->Endpoint;
    app->Endpoint = QStringLiteral("http://elsewhere.example/mt/mt-data-api.cgi");
    editor->SetIcons();
    EXPECT_FALSE(editor->Uploadable);
    Activate(editor);
    app->EnableMenuItems();
    EXPECT_FALSE(FileDeployEntry()->Enabled());
    seam.Answer = "OK";
    seam.Requests.clear();
    editor->SaveControls_Action(1);
    WaitForDeploy();
    EXPECT_GT(editor->EntryID, 0);
    EXPECT_EQ(Creates(), 1);
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});

    // A document of an entry on the other server, opened into settings of this one.
    app->Endpoint = current;
    NewEditor();
    editor->EntryID = 7;
    editor->setProperty("VornDocumentLink",
                        QJsonObject{{"endpoint", "http://elsewhere.example/mt/mt-data-api.cgi"},
                                    {"blog_id", site},
                                    {"entry_id", 7},
                                    {"is_online", true}});
    seam.Requests.clear();
    editor->SaveControls_Action(1);
    EXPECT_FALSE(editor->DeployPending());
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Explanation,
              "This entry belongs to another server (http://elsewhere.example/mt/mt-data-api.cgi). "
              "Open the settings of that server to deploy it.");
    EXPECT_EQ(Creates(), 1);
    EXPECT_EQ(server.Count("POST", QStringLiteral("/sites/%1/entries/7").arg(site)), 0);
}

// In test runs an exchange on the windows' thread ends the program and names
// its callers; the same request off that thread goes as usual.
TEST(WindowThreadGuard, AnExchangeOnTheWindowsThreadEndsTheProgramNamingItsCallers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StandInServer server;
    server.AddSite("Blog");
    DataApiClient client;
    client.CGIPath = server.CGIPath();
    client.APIVersion = "v2";
    EXPECT_DEATH(client.Get("/sites/1", false),
                 "HTTP exchange on the window thread .*/sites/1.*called by:.*DataApiClient::Get");
    EXPECT_TRUE(OffWindowThread([&] { return client.Get("/sites/1", false); }).contains("id"));
}

// A look-up that fails is no "nothing found": the deploy ends with the
// reason, nothing is sent, and the record stays for the next deploy.
TEST_F(DeployTest, ALookUpThatFailsSendsNothingAndKeepsTheRecord) {
    const QString entries = QStringLiteral("/sites/%1/entries").arg(site);
    ASSERT_EQ(CreateWithoutAnAnswer(), 1);
    ASSERT_EQ(UnansweredWrites::ReadAll().size(), 1);
    const struct {
        const char* Name;
        StandInServer::Fault Fault;
        QString Match;
        const char* Reason;
    } rows[] = {
        {"the user answers 500", StandInServer::Fault::ServerError, "GET /users/me$", "HTTP 500"},
        {"the title search is an HTML page", StandInServer::Fault::HtmlPage,
         "GET " + entries + u'$', "HTTP 502"},
        {"the title search is cut short", StandInServer::Fault::BrokenJson, "GET " + entries + u'$',
         "cut short"},
        {"the user is an empty answer", StandInServer::Fault::EmptyBody, "GET /users/me$", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        seam.Requests.clear();
        server.SetFault(row.Fault, 1, row.Match);
        editor->UpdateEntry();
        WaitForDeploy();
        EXPECT_EQ(Creates(), 1) << "nothing sent";
        ASSERT_EQ(seam.Requests.size(), 1);
        EXPECT_TRUE(seam.Requests[0].Message.contains("was not deployed"));
        EXPECT_TRUE(seam.Requests[0].Explanation.contains("could not look on the server"));
        EXPECT_TRUE(seam.Requests[0].Explanation.contains(row.Reason))
            << seam.Requests[0].Explanation;
        EXPECT_EQ(editor->EntryID, 0);
        EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1) << "the record stays";
    }
    // Once the server answers, the entry is found.
    seam.Answer = "Cancel";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"Hello\" was found on the server.");
    EXPECT_EQ(Creates(), 1);
}

// Escape while the look-up for an unanswered create waits ends the deploy
// there: nothing is sent and nothing is asked afterwards, as for any cancel.
TEST_F(DeployTest, EscapeDuringTheLookUpForAnUnansweredCreateAsksNothing) {
    const QString entries = QStringLiteral("/sites/%1/entries").arg(site);
    ASSERT_EQ(CreateWithoutAnAnswer(), 1);
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    seam.Requests.clear();
    const int searches = server.Count("GET", entries);
    server.SetFault(StandInServer::Fault::Stall, 1, "GET " + entries + u'$');
    editor->UpdateEntry();
    ASSERT_TRUE(WaitForEqual([&] { return server.Count("GET", entries); }, searches + 1, 10000))
        << "the title is searched for";
    QTest::keyClick(editor->BodyArea(), Qt::Key_Escape);
    WaitForDeploy();
    EXPECT_EQ(Creates(), 1);
    EXPECT_TRUE(seam.Requests.isEmpty()) << seam.Requests.value(0).Message;
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1) << "the record stays";
}

// The record on disk is found by any editor of the same title and blog, and
// the look-up runs on the server about to receive the create, whatever
// address the lost create went to; the writer's answer about what was found
// there leaves the record of the other address to its own server.
TEST_F(DeployTest, AnotherEditorAndAnotherAddressLookForTheUnansweredCreate) {
    ASSERT_EQ(CreateWithoutAnAnswer(), 1);
    const QList<UnansweredWrites::Record> records = UnansweredWrites::ReadAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].Title, "Hello");
    EXPECT_EQ(records[0].Server, server.CGIPath() + StandInServer::Script());
    editor->close();
    delete editor.data();

    NewEditor(); // knows nothing of it in memory
    QJsonObject settings = editor->APISettings.toObject();
    settings["CGIPath"] = QStringLiteral("http://localhost:%1/cgi-bin/mt/").arg(server.Port());
    editor->APISettings = settings;
    seam.Answer = "Update It";
    seam.Requests.clear();
    editor->UpdateEntry();
    WaitForDeploy();
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"Hello\" was found on the server.");
    EXPECT_EQ(Creates(), 1);
    EXPECT_GT(editor->EntryID, 0);
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1);
}

// A create goes only once its record is on disk: where the record cannot be
// written (a file stands where its folder should be), nothing is sent and
// the writer is told why; once it can be, the deploy goes.
TEST_F(DeployTest, ACreateWhoseRecordCannotBeWrittenIsNotSent) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(UnansweredWrites::Folder()).path()));
    TestFiles::Write(UnansweredWrites::Folder(), "not a folder");
    DeployAnswering("OK");
    EXPECT_EQ(Creates(), 0) << "nothing goes unrecorded";
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_EQ(seam.Requests[0].Message,
              "The entry \"Hello\" was not deployed to " + Address() + ".");
    EXPECT_TRUE(seam.Requests[0].Explanation.startsWith(
        "VORN writes a record of every create before it sends it, and could not write this "
        "one: "))
        << seam.Requests[0].Explanation;
    // The system's reason is a sentence of its own before the next one.
    EXPECT_TRUE(seam.Requests[0].Explanation.endsWith(": Not a directory. Nothing was sent."))
        << seam.Requests[0].Explanation;
    EXPECT_EQ(editor->EntryID, 0);
    EXPECT_FALSE(editor->UnansweredCreates) << "nothing to look for";

    ASSERT_TRUE(QFile::remove(UnansweredWrites::Folder()));
    DeployNew();
    EXPECT_EQ(Creates(), 1);
}

// A sign-in that is held until its time runs out, answered without a token
// or cut off: only the sign-in went, so no entry may have been made. The
// same for a server whose tokens do not last, so that the create signs in
// again itself, when that second sign-in fails. The deploy says the sign-in
// failed and why, keeps no record and looks for nothing next time.
TEST_F(DeployTest, AFailedSignInIsSaidAsSuchAndLeavesNoRecord) {
    EntryEditors::LearnBlogClock(*editor); // its date goes in the blog's clock
    ASSERT_TRUE(QTest::qWaitFor([&] { return !EntryEditors::BlogClockToLearn(*editor); }, 10000));
    app->TestHooks.EditorClient = [](DataApiClient& client) { client.AuthTimeout = 1; };
    const QString signIn = QStringLiteral("POST /authentication$");
    const struct {
        const char* Name;
        StandInServer::Fault Fault;
        const char* Reason;
        bool Renewal; // the first sign-in answered with a token of no lifetime
    } rows[] = {
        {"held", StandInServer::Fault::Stall, "(Timed out)", false},
        {"answered without a token", StandInServer::Fault::EmptyObject,
         "(its answer held no access token)", false},
        {"closed before its answer", StandInServer::Fault::DropAfterApplying, "", false},
        {"renewal held", StandInServer::Fault::Stall, "(Timed out)", true},
        {"renewal closed before its answer", StandInServer::Fault::DropAfterApplying, "", true},
        {"renewal answered 500", StandInServer::Fault::ServerError, "HTTP 500", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        server.SetTokenLifetime(row.Renewal ? 0 : 3600);
        if (row.Renewal)
            server.SetFault(StandInServer::Fault::Answered, 1, signIn);
        server.SetFault(row.Fault, 1, signIn);
        DeployAnswering("OK");
        EXPECT_EQ(Creates(), 0);
        ASSERT_EQ(seam.Requests.size(), 1);
        EXPECT_EQ(seam.Requests[0].Message,
                  "The entry \"Hello\" was not deployed to " + Address() + ".");
        EXPECT_TRUE(seam.Requests[0].Explanation.startsWith("The sign-in to the server failed ("))
            << seam.Requests[0].Explanation;
        EXPECT_TRUE(seam.Requests[0].Explanation.contains(row.Reason))
            << seam.Requests[0].Explanation;
        EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty()) << "no record stays";
        EXPECT_FALSE(editor->UnansweredCreates);
    }
    server.SetTokenLifetime(3600);
    seam.Requests.clear();
    DeployNew();
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."}) << "nothing asked";
    EXPECT_EQ(Creates(), 1);
}

// A create whose answer came: its record names the entry it made and stays
// until the document holds that id (an entry document saved; Markdown keeps
// no id) or the editor closes. Meanwhile another editor of that title asks
// and updates that entry; an entry deleted since is not there, and the
// create goes.
TEST_F(DeployTest, AnAnsweredCreatesRecordNamesItsEntryUntilTheDocumentHoldsIt) {
    QTemporaryDir dir;
    const int made = DeployNew();
    const auto records = UnansweredWrites::ReadAll();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].Entry, made);
    ASSERT_TRUE(SaveTo(dir.filePath("Hello.md"), ".md"));
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1) << "a Markdown document holds no id";

    AnotherEditor();
    editor->BodyArea()->setPlainText("# Hello\n\nFrom another editor");
    DeployAnswering("Update It");
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"Hello\" was found on the server.");
    // Its answer came: the entry is known, and said as made.
    EXPECT_TRUE(seam.Requests[0].Explanation.startsWith(
        QStringLiteral("The last deploy of this entry made it as entry %1 (created ").arg(made)))
        << seam.Requests[0].Explanation;
    EXPECT_TRUE(seam.Requests[0].Explanation.contains("the document was not saved with it"));
    EXPECT_EQ(editor->EntryID, made);
    EXPECT_EQ(Creates(), 1);
    EXPECT_EQ(server.Entry(made)->value("body").toString(), "From another editor");
    EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty()) << "settled by the writer's answer";

    for (const char* how : {"saved as an entry document", "closed"}) {
        SCOPED_TRACE(how);
        NewEditor();
        editor->BodyArea()->setPlainText(QStringLiteral("# Hello %1\n\nText").arg(how));
        DeployNew();
        ASSERT_EQ(UnansweredWrites::ReadAll().size(), 1);
        if (QLatin1String(how) == QLatin1String("closed")) {
            editor->SaveChanges = false;
            editor->close();
        } else {
            ASSERT_TRUE(SaveTo(dir.filePath("entry.json"), ".json"));
        }
        EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty());
    }

    // Deleted on the server since: nothing of it is found.
    NewEditor();
    editor->BodyArea()->setPlainText("# Deleted since\n\nText");
    const int deleted = DeployNew();
    ChangeElsewhere(deleted, std::nullopt);
    ASSERT_FALSE(server.Entry(deleted));
    AnotherEditor();
    editor->BodyArea()->setPlainText("# Deleted since\n\nAgain");
    seam.Requests.clear();
    const int again = DeployNew();
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
    EXPECT_NE(again, deleted);
    const auto left = UnansweredWrites::ReadAll();
    ASSERT_EQ(left.size(), 1) << "the deleted entry's record is settled";
    EXPECT_EQ(left[0].Entry, again);
}

// Records name their server. A deploy of the same title to another server
// may look there by title, but what it finds or does not find there settles
// none of the first server's records, and an entry id one of them holds is
// never looked for elsewhere. Back on their own server both are found.
TEST_F(DeployTest, ADeployToAnotherServerSettlesNoneOfTheFirstServersRecords) {
    StandInServer other;
    other.AddUser("melody", "secret");
    ASSERT_EQ(other.AddSite("Blog"), site);
    const auto recordsHere = [&] {
        int count = 0;
        for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll())
            count += record.Server == Address();
        return count;
    };
    ASSERT_EQ(CreateWithoutAnAnswer(), 1); // "Hello": its answer is unknown
    AnotherEditor();
    editor->BodyArea()->setPlainText("# Made here\n\nText");
    const int made = DeployNew(); // answered: the record names the entry
    ASSERT_EQ(recordsHere(), 2);
    // The other server holds an entry of that id, someone else's.
    while (other.AddEntry(site, {{"title", "Someone else's"}}) < made) {
    }

    for (const char* title : {"Hello", "Made here"}) {
        SCOPED_TRACE(title);
        AnotherEditor();
        QJsonObject settings = editor->APISettings.toObject();
        settings["CGIPath"] = other.CGIPath();
        editor->APISettings = settings;
        editor->BodyArea()->setPlainText(QStringLiteral("# %1\n\nElsewhere").arg(title));
        DeployAnswering("OK");
        EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
        EXPECT_EQ(recordsHere(), 2) << "the first server's records stay";
    }
    EXPECT_EQ(other.Count("GET", QStringLiteral("/sites/%1/entries/%2").arg(site).arg(made)), 0);

    for (const char* title : {"Hello", "Made here"}) {
        SCOPED_TRACE(title);
        AnotherEditor();
        editor->BodyArea()->setPlainText(QStringLiteral("# %1\n\nBack here").arg(title));
        DeployAnswering("Cancel");
        ASSERT_EQ(seam.Requests.size(), 1);
        EXPECT_EQ(seam.Requests[0].Message,
                  QStringLiteral("An entry \"%1\" was found on the server.").arg(title));
    }
}

// An answer to a create that is a gateway's page (the create reached the
// server behind it) or holds no entry VORN can read says nothing of what the
// server did: the entry may have been created, its record stays and the
// next deploy looks for it.
TEST_F(DeployTest, ACreateAnswerThatIsNoEntryMayHaveMadeIt) {
    const QString create = QStringLiteral("POST /sites/%1/entries$").arg(site);
    const QString gateway = QStringLiteral(
        "A gateway answered with a page of its own (HTTP 502), which does not say what the "
        "server behind it did.");
    const QString unread = QStringLiteral("The server sent no answer that VORN could read.");
    const struct {
        const char* Name;
        std::function<void()> Arrange;
        QString Reason;
    } rows[] = {
        {"a gateway's page", [&] { server.SetFault(StandInServer::Fault::HtmlPage, 1, create); },
         gateway},
        {"a gateway's page with a style",
         [&] { server.SetFault(StandInServer::Fault::HtmlWithBrace, 1, create); }, gateway},
        {"an id that is no number and a title that is no text",
         [&] { server.SetReplyBody(R"({"id":"abc","title":12})", 1, create); }, unread},
        {"an id no editor can hold",
         [&] { server.SetReplyBody(R"({"id":4294967296,"title":"Hello"})", 1, create); }, unread},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QDir(UnansweredWrites::Folder()).removeRecursively();
        editor->UnansweredCreates.reset();
        row.Arrange();
        DeployAnswering("OK");
        ASSERT_EQ(seam.Requests.size(), 1);
        EXPECT_EQ(seam.Requests[0].Message,
                  "The entry \"Hello\" may have been created on " + Address() + ".");
        EXPECT_EQ(seam.Requests[0].Explanation,
                  row.Reason + " VORN looks for the entry on the server before it sends it again.");
        EXPECT_EQ(editor->EntryID, 0);
        EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1) << "the record stays";
        EXPECT_TRUE(editor->UnansweredCreates) << "the next deploy looks";
    }
}

// An entry document that names the entry but knows no version of it (no
// "modifiedDate": one received from someone else, or written by another
// program): the deploy reads the server's entry and asks before replacing
// it, as for a newer version on the server.
TEST_F(DeployTest, AnEntryDocumentThatKnowsNoVersionAsksBeforeReplacingTheEntry) {
    QTemporaryDir dir;
    const QString path = dir.filePath("entry.json");
    const int id = DeployNew();
    ASSERT_TRUE(SaveTo(path, ".json"));
    QJsonObject document = QJsonDocument::fromJson(TestFiles::Read(path)).object();
    QJsonObject entry = document.value("entry").toObject();
    ASSERT_TRUE(entry.contains("modifiedDate"));
    entry.remove("modifiedDate");
    document.insert("entry", entry);
    TestFiles::Write(path, QJsonDocument(document).toJson());
    const QString put = QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id);
    ASSERT_TRUE(ChangeElsewhere(id));
    const int puts = server.Count("PUT", put); // the change elsewhere

    const QJsonValue settings = editor->APISettings;
    editor = EntryEditors::OpenEntryFile(path);
    ASSERT_TRUE(editor);
    editors.append(editor);
    editor->APISettings = settings;
    ASSERT_EQ(editor->EntryID, id);
    editor->BodyArea()->setPlainText("# Hello\n\nFrom the document");
    app->EntryPoints.OpenEntryReply = [](QWidget*, const QJsonObject&) { return nullptr; };
    for (const char* answer : {"Cancel", "Open the Server's Version"}) {
        SCOPED_TRACE(answer);
        DeployAnswering(answer);
        ASSERT_EQ(seam.Requests.size(), 1);
        EXPECT_EQ(seam.Requests[0].Message,
                  "VORN does not know which version of the entry \"Hello\" this editor started "
                  "from.");
        EXPECT_EQ(server.Count("PUT", put), puts);
        EXPECT_EQ(server.Entry(id)->value("body").toString(), "Changed elsewhere");
    }
    app->EntryPoints.OpenEntryReply = nullptr;

    DeployAnswering("Overwrite");
    EXPECT_EQ(server.Count("PUT", put), puts + 1);
    EXPECT_EQ(server.Entry(id)->value("body").toString(), "From the document");
    // The editor knows the server's version now: the next deploy asks nothing.
    editor->BodyArea()->setPlainText("# Hello\n\nAgain");
    DeployAnswering("OK");
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
    EXPECT_EQ(server.Count("PUT", put), puts + 2);

    // Where the server's version cannot be read, nothing replaces it.
    NewEditor();
    editor->EntryID = id;
    editor->EntryJSON = QJsonObject{{"id", id}};
    server.SetFault(StandInServer::Fault::HtmlPage, 1, "GET " + put + u'$');
    DeployAnswering("OK");
    ASSERT_EQ(seam.Requests.size(), 1);
    EXPECT_TRUE(seam.Requests[0].Message.contains("was not deployed"));
    EXPECT_TRUE(seam.Requests[0].Explanation.contains("could not read the server's version"))
        << seam.Requests[0].Explanation;
    EXPECT_EQ(server.Count("PUT", put), puts + 2);
}
