// Upload runs against the Data API stand-in: the two passes on the worker
// thread, the result records and error lines, the report, the markup phase,
// the icon frames and the progress, one run at a time, and the end of a run.

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "editor/EditEntry.h"
#include "editor/MarkdownEditing.h"
#include "editor/Register.h"
#include "platform/UnansweredWrites.h"
#include "preferences/Preferences.h"
#include "preferences/Register.h"
#include "preferences/UploadProgressWindow.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/Waits.h"
#include "tests/uploads/Pipes.h"
#include "uploads/Register.h"
#include "uploads/UploadEngine.h"
#include "uploads/UploadRecords.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

const AppTestSupport::AtStart kRegister([] {
    RegisterUploadPipeline();
    RegisterEditorWindow();
    RegisterPreferencesWindow();
});

QJsonObject Record(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

class UploadRunTest : public AppTestSupport::WindowTest {
protected:
    StandInServer server;
    int melody = 0;
    int site = 0;
    QTemporaryDir dir;
    UploadEngine* engine = UploadEngine::Instance();
    QStringList frames;
    QStringList statuses;
    QList<int> maximums;
    QList<int> values;
    // What App::UploadResults held when each run ended, and the ends.
    QList<QStringList> results;
    QStringList endedFolders;

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NE(engine, nullptr);
        // No unanswered upload of an earlier test is looked for.
        QDir(UnansweredWrites::Folder()).removeRecursively();
        melody = server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
        site = server.AddSite(QStringLiteral("Blog"));
        AppTestSupport::ConnectTo(*app, server, QStringLiteral("melody"), QStringLiteral("secret"));
        app->BlogID = QString::number(site);
        app->Thumbnail = QStringLiteral("false");
        app->Reduction = QStringLiteral("false");
        app->ConvertFrom.clear();
        app->PDFThumbnail = QStringLiteral("false");
        app->autoRenameIfExists = QStringLiteral("true");
        app->TextFormat = QStringLiteral("Markdown");
        app->ItemsJSON = QJsonObject{
            {"0", QJsonObject{{"label", "Default"}, {"extensions", "*"}, {"path", "files/"}}},
            {"1", QJsonObject{{"label", "Images"},
                              {"extensions", "jpg,jpeg,gif,png"},
                              {"path", "images/"}}}};
        UploadEngine::Host host;
        host.DrawFrame = [this](const QString& name) { frames << name; };
        host.SetStatus = [this](const QString& text) { statuses << text; };
        host.SetProgressMaximum = [this](int m) { maximums << m; };
        host.SetProgressValue = [this](int v) { values << v; };
        host.EndUpload = [this](const QString& folder, const QString&) {
            results << app->UploadResults;
            endedFolders << folder;
            UploadEngine::EndRunState(folder);
        };
        saved = engine->GetHost();
        engine->SetHost(host);
    }
    void TearDown() override { engine->SetHost(saved); }
    UploadEngine::Host saved;

    QString Picture(const QString& name, int w = 40, int h = 20) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString Text(const QString& name, const QByteArray& bytes = "text") {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Runs one request to its end.
    void Run(UploadRequest request) {
        bool ended = false;
        request.Finished = [&ended] { ended = true; };
        engine->UploadItems(request);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000)) << "the upload run never ended";
    }
    void Run(const QStringList& files) {
        UploadRequest request;
        request.Files = files;
        Run(request);
    }
    QStringList Messages() const {
        QStringList texts;
        for (const MsgBoxRequest& r : prompts)
            texts << r.Message + QLatin1Char('|') + r.Explanation;
        return texts;
    }
};

TEST_F(UploadRunTest, FilesAndThumbnailsAreUploadedInOrderWithTheirRecords) {
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("10");
    const QString a = Picture(QStringLiteral("a.png"));
    const QString b = Text(QStringLiteral("b.txt"));
    Run({a, b});
    ASSERT_EQ(results.size(), 1);
    const QStringList records = results.first();
    ASSERT_EQ(records.size(), 3);
    const QJsonObject file = Record(records.at(0));
    const QJsonObject thumb = Record(records.at(1));
    EXPECT_EQ(file["localpath"].toString(), QDir::toNativeSeparators(a));
    EXPECT_FALSE(file.contains("original"));
    EXPECT_TRUE(thumb["localpath"].toString().endsWith("a-thumb.png"));
    EXPECT_EQ(thumb["original"].toString(), file["localpath"].toString());
    EXPECT_EQ(Record(records.at(2))["file_name"].toString(), "b.txt");
    // The rules send pictures to images/ and the rest to files/.
    const auto assets = server.Assets();
    ASSERT_EQ(assets.size(), 3);
    EXPECT_EQ(assets.at(0).Folder, "images");
    EXPECT_EQ(assets.at(2).Folder, "files");
    EXPECT_EQ(frames, (QStringList{"Vorn1", "Vorn2", "Vorn3", "Vorn4"}));
    EXPECT_EQ(statuses.last(), "Uploading b.txt ...");
    EXPECT_TRUE(maximums.isEmpty());
    // No failure: no error box; without a notification service the run ends
    // in a note that says how many files and thumbnails went up.
    EXPECT_EQ(Messages(), QStringList{"Upload complete.|Uploaded 2 file(s) and 1 thumbnail(s)."});
    EXPECT_FALSE(prompts.first().Caution);
    // Only the run's own folder is gone.
    ASSERT_EQ(endedFolders.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(endedFolders.first()));
    EXPECT_TRUE(QFileInfo::exists(app->GetWorkingDir()));
}

// The lines of a run that did not upload everything are said once, in one
// caution box: the completion itself where the desktop has no notification
// service, else one box before the notification.
TEST_F(UploadRunTest, FailuresAreListedTogetherInOneBoxAndTheRunGoesOn) {
    const QString a = Text(QStringLiteral("a.txt"));
    const QString b = Text(QStringLiteral("b.txt"));
    // The missing file's line ends with its own line feed.
    const QString lines = "An Error Occurred while uploading a.txt : 409 : Refused.\n"
                          "An Error Occurred while uploading gone.txt.\n";
    struct Case {
        bool Notifications;
        QString Explanation;
    };
    for (const Case& c : {Case{false, "Uploaded 1 of 3 files.\n\n" + lines}, Case{true, lines}}) {
        prompts.clear();
        results.clear();
        app->IsMavericks = c.Notifications;
        // Refused once: a refused file is not sent again, and the run goes on.
        server.SetErrorReply(QStringLiteral("Refused."), 1, QStringLiteral("/assets/upload"));
        Run({a, QStringLiteral("/nonexistent/gone.txt"), b});
        app->IsMavericks = false;
        ASSERT_EQ(prompts.size(), 1) << Messages().join("\n").toStdString();
        // Its heading and icon say that not everything went up.
        EXPECT_EQ(prompts.first().Message, "Not everything was uploaded.");
        EXPECT_TRUE(prompts.first().Caution);
        EXPECT_EQ(prompts.first().Explanation, c.Explanation);
        ASSERT_EQ(results.size(), 1);
        ASSERT_EQ(results.first().size(), 1);
        EXPECT_EQ(Record(results.first().first())["localpath"].toString(),
                  QDir::toNativeSeparators(b));
    }
}

// The server's refusal is the line, word for word; the server's limits are
// its own. A run that sent nothing is not called complete.
TEST_F(UploadRunTest, ADeniedFileGivesOneBoxNamingIt) {
    Run({Text(QStringLiteral("x.php"), "<?php\n")});
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.last().Caution);
    EXPECT_EQ(Messages(), QStringList("Nothing was uploaded.|Uploaded 0 of 1 files.\n\nAn Error "
                                      "Occurred while uploading x.php : 500 : '.php' is not "
                                      "allowed to upload by system settings.: x.php"));
}

// Files and thumbnails are counted apart, in the count and in what was to
// be sent: a file refused by the server takes no thumbnail with it.
TEST_F(UploadRunTest, TheCompletionCountsFilesAndThumbnailsApart) {
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("10");
    server.SetErrorReply(QStringLiteral("Refused."), 1, QStringLiteral("/assets/upload"));
    Run({Picture(QStringLiteral("a.png")), Picture(QStringLiteral("b.png")),
         Text(QStringLiteral("c.txt"))});
    ASSERT_EQ(server.Assets().size(), 4);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last().Message, "Not everything was uploaded.");
    EXPECT_TRUE(prompts.last().Caution);
    EXPECT_EQ(prompts.last().Explanation,
              "Uploaded 2 of 3 files and 2 of 2 thumbnails.\n\nAn Error Occurred while uploading "
              "a.png : 409 : Refused.");
}

// The server changed a name: why is said only where it is known, when the
// server renamed the file because one of that name was there already.
TEST_F(UploadRunTest, ANameTheServerChangedSaysWhyOnlyWhenItIsKnown) {
    Run({Picture(QStringLiteral("taken.png"))});
    prompts.clear();
    Run({Picture(QStringLiteral("E2EB \"fresh\" 7.png")), Picture(QStringLiteral("taken.png"))});
    const auto assets = server.Assets();
    ASSERT_EQ(assets.size(), 3);
    EXPECT_EQ(assets.at(1).FileName, "E2EB fresh 7.png");
    EXPECT_EQ(Messages().last(), "Upload complete.|Uploaded 2 file(s). E2EB \"fresh\" 7.png is on "
                                 "the server as E2EB fresh 7.png: the server stored it under "
                                 "another name. taken.png is on the server as " +
                                     assets.at(2).FileName +
                                     ", since a file of that name was there already.");
}

// A picture that cannot be prepared is not sent and gets no markup; the
// completion says how many went up and why the others did not. The one the
// server had to rename is named under both names.
TEST_F(UploadRunTest, APictureThatCannotBePreparedIsNotSentAndTheEndSaysWhy) {
    app->Extensions = QStringLiteral("png,jpg,jpeg");
    app->ConvertFrom = QStringLiteral("png");
    app->ConvertTo = QStringLiteral("jpeg");
    app->Reduction = QStringLiteral("true");
    app->ReductionSize = QStringLiteral("300");
    app->ReductionDim = QStringLiteral("auto");
    Run({Picture(QStringLiteral("taken.png"))});
    ASSERT_EQ(server.Assets().size(), 1);
    prompts.clear();
    auto* editor = qobject_cast<EditEntry*>(app->NewEntry(false));
    ASSERT_NE(editor, nullptr);
    editor->BodyArea()->setPlainText(QStringLiteral("Title\n"));
    editor->BodyArea()->moveCursor(QTextCursor::End);
    UploadRequest request;
    request.Files = {Text(QStringLiteral("x.png")), Picture(QStringLiteral("taken.png")),
                     Text(QStringLiteral("none.jpg"), QByteArray())};
    request.Editor = editor;
    Run(request);
    const auto assets = server.Assets();
    ASSERT_EQ(assets.size(), 2);
    const QString renamed = assets.last().FileName;
    EXPECT_NE(renamed, "taken.jpeg");
    EXPECT_EQ(Messages().last(),
              "Not everything was uploaded.|Uploaded 1 of 3 files. taken.jpeg is on the server "
              "as " +
                  renamed +
                  ", since a file of that name was there already.\n\n\"x.png\" could not be "
                  "read as a picture.\n\n\"none.jpg\" is empty.\n");
    EXPECT_EQ(editor->BodyArea()->toPlainText(),
              QStringLiteral("Title\n![taken](%1)").arg(assets.last().Url));
    editor->close();
}

// An asset whose address does not answer is kept and said so; it is not
// sent a second time.
TEST_F(UploadRunTest, AnUploadWhoseAddressIsSilentIsKeptOnce) {
    server.FailFileFetches(1);
    Run({Picture(QStringLiteral("quiet.png"))});
    EXPECT_EQ(server.Assets().size(), 1);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().size(), 1);
    ASSERT_EQ(prompts.size(), 1); // the end of the run, with its line
    EXPECT_TRUE(prompts.first().Explanation.startsWith(
        "Uploaded 1 file(s).\n\nquiet.png was uploaded, but its address does not answer: http://"))
        << prompts.first().Explanation;
}

TEST_F(UploadRunTest, IncompleteSettingsEndTheRunWithOneMessage) {
    app->Password.clear();
    app->DataAPI.set(nullptr);
    Run({Text(QStringLiteral("a.txt"))});
    EXPECT_EQ(Messages(), QStringList{App::kErrorMessage() + "|"});
    EXPECT_EQ(frames, QStringList{"Vorn1"});
    EXPECT_EQ(endedFolders, QStringList{QString()});
    EXPECT_TRUE(server.Assets().isEmpty());
}

TEST_F(UploadRunTest, SixFilesMoveTheBarAndFiveLeaveIt) {
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << Text(QStringLiteral("f%1.txt").arg(i));
    Run(five);
    EXPECT_TRUE(maximums.isEmpty());
    EXPECT_TRUE(values.isEmpty());
    five << Text(QStringLiteral("f5.txt"));
    Run(five);
    EXPECT_EQ(maximums, QList<int>{5});
    EXPECT_EQ(values, (QList<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(UploadRunTest, ARunAskedForDuringAnotherWaitsWithItsOwnRequest) {
    server.SetReplyDelay(300, 1, QStringLiteral("/assets/upload"));
    int ended = 0;
    UploadRequest first;
    first.Files = {Text(QStringLiteral("one.txt"))};
    first.Finished = [&] { ++ended; };
    UploadRequest second;
    second.Files = {Text(QStringLiteral("two.txt"))};
    second.Finished = [&] { ++ended; };
    engine->UploadItems(first);
    EXPECT_TRUE(engine->Running());
    engine->UploadItems(second);
    EXPECT_EQ(engine->Waiting(), 1);
    ASSERT_TRUE(WaitForEqual([&] { return ended; }, 2, 30000)) << "runs ended: both";
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(Record(results.at(0).value(0))["file_name"].toString(), "one.txt");
    EXPECT_EQ(Record(results.at(1).value(0))["file_name"].toString(), "two.txt");
}

// A blog chosen in the settings while a run works is the one in force after
// it: the run sends to the blog it started with and writes nothing back.
TEST_F(UploadRunTest, ABlogChosenDuringARunStaysChosen) {
    const int other = server.AddSite(QStringLiteral("Other"));
    server.SetReplyDelay(400, 1, QStringLiteral("/assets/upload"));
    UploadRequest request;
    request.Files = {Text(QStringLiteral("during.txt"))};
    request.BlogID = QString::number(site);
    bool ended = false;
    request.Finished = [&ended] { ended = true; };
    engine->UploadItems(request);
    ASSERT_TRUE(engine->Running());
    app->BlogID = QString::number(other); // saved in the settings window meanwhile
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000)) << "the upload run never ended";
    EXPECT_EQ(app->BlogID, QString::number(other));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(Record(results.first().value(0))["file_name"].toString(), "during.txt");
    ASSERT_EQ(server.Assets().size(), 1);
}

// The editor's markup replaces the selection of its focused area, with an undo
// snapshot taken just before.
TEST_F(UploadRunTest, MarkupReplacesTheEditorsSelectionWithUndo) {
    auto* editor = qobject_cast<EditEntry*>(app->NewEntry(false));
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit* body = editor->BodyArea();
    body->setPlainText(QStringLiteral("Title\nbefore OLD after"));
    QTextCursor cursor = body->textCursor();
    cursor.setPosition(13);
    cursor.setPosition(16, QTextCursor::KeepAnchor);
    body->setTextCursor(cursor);
    const QString a = Picture(QStringLiteral("a.png"));
    const QString b = Text(QStringLiteral("b.txt"), QByteArray(2048, 'x'));
    UploadRequest request;
    request.Files = {a, b};
    request.Editor = editor;
    Run(request);
    const QString url = server.Origin() + QStringLiteral("/site%1/").arg(site);
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Title\nbefore ![a](%1images/a.png)\n"
                                                  "[b (2KB)](%1files/b.txt) after")
                                       .arg(url));
    // The run given an editor opened no entry of its own.
    EXPECT_EQ(app->ListedEditors().size(), 1);
    ASSERT_TRUE(editor->Editing()->_EditUndo_Action());
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Title\nbefore OLD after"));
    EXPECT_EQ(body->textCursor().selectedText(), QStringLiteral("OLD"));
    editor->close();
}

TEST_F(UploadRunTest, WithoutUploadsTheSelectionStaysAndNoEntryOpens) {
    auto* editor = qobject_cast<EditEntry*>(app->NewEntry(false));
    ASSERT_NE(editor, nullptr);
    editor->BodyArea()->setPlainText(QStringLiteral("Title\nkeep"));
    editor->BodyArea()->selectAll();
    UploadRequest request;
    request.Files = {dir.filePath(QStringLiteral("gone.png"))};
    request.Editor = editor;
    Run(request);
    EXPECT_EQ(editor->BodyArea()->toPlainText(), QStringLiteral("Title\nkeep"));
    editor->close();
    request.Editor = nullptr;
    request.CreateEntry = true;
    Run(request);
    EXPECT_TRUE(app->ListedEditors().isEmpty());
    EXPECT_EQ(Messages().filter("Nothing was uploaded.|").size(), 2);
}

// Without an editor the markup goes into a new entry that the Window menu
// lists, after the template's text and two line feeds.
TEST_F(UploadRunTest, AnAskedForEntryIsANewListedEditor) {
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("10");
    UploadRequest request;
    request.Files = {Picture(QStringLiteral("p.png"))};
    request.CreateEntry = true;
    Run(request);
    ASSERT_EQ(app->ListedEditors().size(), 1);
    auto* editor = qobject_cast<EditEntry*>(app->ListedEditors().first());
    ASSERT_NE(editor, nullptr);
    const QString url = server.Origin() + QStringLiteral("/site%1/images/").arg(site);
    EXPECT_TRUE(editor->BodyArea()->toPlainText().endsWith(
        QStringLiteral("\n\n[![p](%1p-thumb.png)](%1p.png)").arg(url)))
        << editor->BodyArea()->toPlainText();
    EXPECT_TRUE(editor->isVisible());
    // Its preview folder outlives the run's end.
    EXPECT_TRUE(QFileInfo::exists(editor->TemporaryFolder));
    editor->close();
}

// One prepared file goes up from a worker: the call returns at once and the
// result comes on the main thread.
TEST_F(UploadRunTest, OnePreparedFileGivesItsAssetOrTheServersLine) {
    QObject receiver;
    const auto upload = [&](const UploadFileRequest& request) {
        std::optional<UploadFileResult> result;
        app->EntryPoints.UploadFile(&receiver, request,
                                    [&](const UploadFileResult& r) { result = r; });
        EXPECT_FALSE(result) << "the result came inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(UploadFileResult{});
    };
    UploadFileRequest request;
    request.File = Picture(QStringLiteral("one.png"));
    request.UploadPath = QStringLiteral("pics");
    request.FileName = QStringLiteral("sent.png");
    request.Label = QStringLiteral("A label");
    const UploadFileResult sent = upload(request);
    ASSERT_TRUE(sent.Uploaded) << sent.ErrorLine;
    EXPECT_TRUE(sent.Asset["url"].toString().endsWith("/pics/sent.png")) << sent.Asset;
    ASSERT_EQ(server.Assets().size(), 1);
    EXPECT_EQ(server.Assets().first().Label, "A label");

    server.SetErrorReply(QStringLiteral("Refused."), 2, QStringLiteral("/assets/upload"));
    const UploadFileResult refused = upload(request);
    EXPECT_FALSE(refused.Uploaded);
    EXPECT_EQ(refused.ErrorLine, "An Error Occurred while uploading one.png : 409 : Refused.");
    EXPECT_EQ(refused.Error["message"].toString(), "Refused.");

    request.File = dir.filePath(QStringLiteral("missing.png"));
    const UploadFileResult missing = upload(request);
    EXPECT_FALSE(missing.Uploaded);
    EXPECT_EQ(missing.Error["code"].toString(), "0");

    // A server that is not there: the line says so instead of a status it never sent.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    app->CGIPath = QStringLiteral("http://127.0.0.1:%1/cgi-bin/").arg(closedPort);
    request.File = Picture(QStringLiteral("one.png"));
    const UploadFileResult unreachable = upload(request);
    EXPECT_FALSE(unreachable.Uploaded);
    EXPECT_EQ(unreachable.ErrorLine,
              "An Error Occurred while uploading one.png : Connection refused");
}

// A named pipe handed to a run, or to the upload of one prepared file, is
// never opened for reading (which would wait for a writer for ever): it is
// refused by what it is, nothing of it is recorded or sent, and the files
// beside it go up.
TEST_F(UploadRunTest, APipeIsRefusedByWhatItIsAndNothingOfItIsSent) {
    app->Extensions = QStringLiteral("png,jpg");
    const Pipe pipe(dir.filePath(QStringLiteral("pipe.png")));
    const QString notes = Text(QStringLiteral("notes.txt"));
    // Ends what a pipe opened for reading holds up, failing the test.
    const auto waitOrLetGo = [&](const std::function<bool()>& done, const char* what) {
        if (QTest::qWaitFor(done, 10000))
            return;
        ADD_FAILURE() << what << " waits on the pipe";
        while (!done()) {
            pipe.LetGo();
            QTest::qWait(50);
        }
    };
    bool ended = false;
    UploadRequest request;
    request.Files = {dir.filePath(QStringLiteral("pipe.png")), notes};
    request.Finished = [&ended] { ended = true; };
    engine->UploadItems(request);
    waitOrLetGo([&] { return ended; }, "the run");
    ASSERT_EQ(server.Assets().size(), 1);
    EXPECT_EQ(server.Assets().first().FileName, "notes.txt");
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(Messages().last().contains(
        "\"pipe.png\" was not uploaded: it is a named pipe, not a file."))
        << Messages().last();
    EXPECT_TRUE(QDir(UnansweredWrites::Folder()).entryList(QDir::Files).isEmpty());

    QObject receiver;
    UploadFileRequest one;
    one.File = dir.filePath(QStringLiteral("pipe.png"));
    std::optional<UploadFileResult> result;
    app->EntryPoints.UploadFile(&receiver, one, [&](const UploadFileResult& r) { result = r; });
    waitOrLetGo([&] { return result.has_value(); }, "the upload of one file");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->Uploaded);
    EXPECT_TRUE(result->ErrorLine.contains("a named pipe")) << result->ErrorLine;
    EXPECT_EQ(server.Assets().size(), 1);
}

// An upload whose answer never came although the server kept the file: the
// line says it may be there, the next upload of the same file to that blog
// finds the asset and uses it instead of sending a second copy, and a look-up
// that fails sends nothing.
TEST_F(UploadRunTest, AnUnansweredUploadIsFoundInsteadOfSentTwice) {
    const QString picture = Picture(QStringLiteral("lost.png"));
    server.SetFault(StandInServer::Fault::DropAfterApplying, 1, QStringLiteral("/assets/upload"));
    Run({picture});
    ASSERT_EQ(server.Assets().size(), 1);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(prompts.last().Explanation.contains(
        "lost.png may have been uploaded: The connection closed before the server's answer came ("))
        << prompts.last().Explanation;
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1);

    prompts.clear();
    server.SetFault(StandInServer::Fault::HtmlPage, 1,
                    QStringLiteral("GET /sites/%1/assets$").arg(site));
    Run({picture});
    EXPECT_EQ(server.Assets().size(), 1) << "nothing sent after a failed look-up";
    ASSERT_FALSE(prompts.isEmpty());
    // The reason is a sentence of its own: no stop doubled where the texts meet.
    EXPECT_TRUE(prompts.last().Explanation.contains(
        "lost.png was not uploaded: an earlier upload of it got no answer, and VORN could not look "
        "on the server for the asset it may have made: The server answered with an error page "
        "(HTTP 502)."))
        << prompts.last().Explanation;
    EXPECT_FALSE(prompts.last().Explanation.contains(".)")) << prompts.last().Explanation;
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1);

    prompts.clear();
    Run({picture});
    ASSERT_EQ(server.Assets().size(), 1) << "found, not sent again";
    // The completion says it was found there, not that it was sent.
    EXPECT_EQ(Messages(), QStringList{"Upload complete.|lost.png was on the server already: an "
                                      "earlier upload of it got no answer, and the asset it made "
                                      "was taken instead of sending the file again."});
    ASSERT_EQ(results.last().size(), 1);
    EXPECT_EQ(Record(results.last().first())["url"].toString(), server.Assets().first().Url);
    EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty());

    // Once found, the file's next upload is a new one.
    Run({picture});
    EXPECT_EQ(server.Assets().size(), 2);

    // One prepared file (the link dialog, the image sheet) keeps the same record.
    QObject receiver;
    const auto upload = [&](const UploadFileRequest& request) {
        std::optional<UploadFileResult> result;
        app->EntryPoints.UploadFile(&receiver, request,
                                    [&](const UploadFileResult& r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(UploadFileResult{});
    };
    UploadFileRequest request;
    request.File = Picture(QStringLiteral("sheet.png"));
    request.FileName = QStringLiteral("sheet.png");
    server.SetFault(StandInServer::Fault::DropAfterApplying, 1, QStringLiteral("/assets/upload"));
    const UploadFileResult lost = upload(request);
    EXPECT_FALSE(lost.Uploaded);
    EXPECT_TRUE(lost.ErrorLine.startsWith("sheet.png may have been uploaded")) << lost.ErrorLine;
    const UploadFileResult found = upload(request);
    ASSERT_TRUE(found.Uploaded) << found.ErrorLine;
    EXPECT_EQ(server.Assets().size(), 3);
    EXPECT_EQ(found.Asset["url"].toString(), server.Assets().last().Url);
}

// A run whose uploads all reached the server but whose answers never came
// says that the files may be there (and the next upload looks first), not
// that nothing was uploaded; a picture that went up without the thumbnail
// that could not be made says that the file went up.
TEST_F(UploadRunTest, TheHeadingSaysWhatBecameOfTheFiles) {
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("10");
    server.SetFault(StandInServer::Fault::DropAfterApplying, 2, QStringLiteral("/assets/upload"));
    Run({Picture(QStringLiteral("cut.png"))});
    ASSERT_EQ(server.Assets().size(), 2) << "both files reached the server";
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Message,
              "The files may have been uploaded, but the server's answer did not come.");
    EXPECT_TRUE(prompts.first().Caution);
    for (const char* name : {"cut.png", "cut-thumb.png"})
        EXPECT_TRUE(prompts.first().Explanation.contains(QString::fromLatin1(name) +
                                                         " may have been uploaded: "))
            << prompts.first().Explanation;
    EXPECT_TRUE(prompts.first().Explanation.contains(
        "VORN looks for it on the server before it sends it again."));

    // Too large to read: no thumbnail, and the picture goes up as it is.
    prompts.clear();
    QFile huge(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(TestPictures::PalettePng(11000, 11000));
    huge.close();
    Run({huge.fileName()});
    EXPECT_EQ(server.Assets().size(), 3);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Message, "The files were uploaded, but not all of their thumbnails.");
    EXPECT_TRUE(prompts.first().Explanation.startsWith(
        "Uploaded 1 of 1 files and 0 of 1 thumbnails.\n\nAn Error Occurred while creating the "
        "thumbnail of huge.png."))
        << prompts.first().Explanation;
}

// An upload goes only once its record is on disk: where it cannot be
// written, nothing is sent and the line says why.
TEST_F(UploadRunTest, AnUploadThatCannotBeRecordedIsNotSent) {
    const QString picture = Picture(QStringLiteral("unrecorded.png"));
    // A file where the records' folder would be: no record can be written.
    QDir().mkpath(QFileInfo(UnansweredWrites::Folder()).absolutePath());
    QFile blocker(UnansweredWrites::Folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Run({picture});
    QFile::remove(UnansweredWrites::Folder());
    EXPECT_TRUE(server.Assets().isEmpty()) << "sent without its record";
    EXPECT_TRUE(results.last().isEmpty());
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(prompts.first().Explanation.contains(
        QStringLiteral("An Error Occurred while uploading unrecorded.png : Cannot create the "
                       "folder \"%1\": %2")
            .arg(UnansweredWrites::Folder(), QString::fromLocal8Bit(std::strerror(ENOTDIR)))))
        << prompts.first().Explanation;
}

// A record is settled only by an upload of its own server, user and folder:
// another's record is not looked for here, an asset here does not stand for
// it, and it stays for its own.
TEST_F(UploadRunTest, AnotherServersUsersOrFoldersRecordIsLeftForItsOwn) {
    const QString picture = Picture(QStringLiteral("moved.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    app->InitAPI();
    const QString here = app->DataAPI.get()->ScriptAddress();
    struct Case {
        const char* Name;
        QString CGIPath;
        QString User;
        QString Folder;
    };
    for (const Case& c :
         {Case{"another server's", "http://127.0.0.1:9/cgi-bin/mt/", "melody", "images/"},
          Case{"another user's", server.CGIPath(), "harmony", "images/"},
          Case{"another folder's", server.CGIPath(), "melody", "elsewhere/"}}) {
        SCOPED_TRACE(c.Name);
        QDir(UnansweredWrites::Folder()).removeRecursively();
        const auto before = server.Assets().size();
        // What the record's upload would have made, had it been this one.
        server.SetAssetCreator(
            server.AddAsset(site, QStringLiteral("moved.png"), bytes, QStringLiteral("images")),
            melody);
        DataApiClient other;
        other.CGIPath = c.CGIPath;
        other.UserName = c.User;
        QString error;
        ASSERT_TRUE(UploadRecords::RecordUpload(other, site, QStringLiteral("moved.png"), c.Folder,
                                                bytes.size(), true, &error))
            << error;
        Run({picture});
        EXPECT_EQ(server.Assets().size(), before + 2) << "another's upload taken for this one";
        const QList<UnansweredWrites::Record> records = UnansweredWrites::ReadAll();
        ASSERT_EQ(records.size(), 1) << "settled by an upload that was not its own";
        EXPECT_EQ(records.first().Server, other.ScriptAddress());
        EXPECT_EQ(records.first().Author, c.User);
        EXPECT_EQ(UnansweredWrites::SameServer(records.first().Server, here),
                  c.CGIPath == server.CGIPath());
    }
}

// A lost upload is not taken for another picture of its name and pixel size
// that the same user put into another folder since; where more than one asset
// in its folder could be it, none is taken: the file goes anew, and the run
// names them.
TEST_F(UploadRunTest, ALostUploadIsNotTakenForAnotherPictureOfItsName) {
    const QString picture = Picture(QStringLiteral("same.png"));
    server.SetFault(StandInServer::Fault::DropAfterApplying, 1, QStringLiteral("/assets/upload"));
    Run({picture});
    ASSERT_EQ(server.Assets().size(), 1);
    const StandInServer::Asset lost = server.Assets().first();
    ASSERT_EQ(lost.Folder, "images");
    // Another picture of the same name and pixel size, in another folder.
    const QByteArray otherBytes = TestPictures::Png(40, 20, Qt::blue);
    server.SetAssetCreator(
        server.AddAsset(site, QStringLiteral("same.png"), otherBytes, QStringLiteral("other")),
        melody);
    Run({picture});
    ASSERT_EQ(server.Assets().size(), 2) << "sent again";
    ASSERT_EQ(results.last().size(), 1);
    EXPECT_EQ(Record(results.last().first())["url"].toString(), lost.Url);

    // Lost again, and another picture of that pixel size in the same folder.
    prompts.clear();
    server.SetFault(StandInServer::Fault::DropAfterApplying, 1, QStringLiteral("/assets/upload"));
    Run({picture});
    ASSERT_EQ(server.Assets().size(), 3);
    const StandInServer::Asset again = server.Assets().last();
    server.SetAssetCreator(
        server.AddAsset(site, QStringLiteral("e9f6a1b2c3d4e5f60718293a4b5c6d7e8f901234.png"),
                        otherBytes, QStringLiteral("images")),
        melody);
    const StandInServer::Asset rival = server.Assets().last();
    prompts.clear();
    Run({picture});
    ASSERT_EQ(server.Assets().size(), 5) << "one of them taken";
    ASSERT_EQ(results.last().size(), 1);
    EXPECT_EQ(Record(results.last().first())["url"].toString(), server.Assets().last().Url);
    ASSERT_FALSE(prompts.isEmpty());
    const QString said = prompts.last().Explanation;
    EXPECT_TRUE(said.contains("same.png was sent anew: an earlier upload of it got no answer, and "
                              "more than one asset on the server could be the one it made"))
        << said;
    EXPECT_TRUE(said.contains(again.Url) && said.contains(rival.Url)) << said;
    EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty());
}

// The asset an unanswered upload made is found among others of its name:
// not another author's of the same size, not the same user's of another
// size, and also when the server gave it a hashed name since its own name
// was taken.
TEST_F(UploadRunTest, AnUnansweredUploadIsFoundOnlyAsItsOwn) {
    const QString picture = Picture(QStringLiteral("own.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    server.AddAsset(site, QStringLiteral("own.png"), "taken", QStringLiteral("images"));
    server.SetFault(StandInServer::Fault::DropAfterApplying, 1, QStringLiteral("/assets/upload"));
    Run({picture});
    ASSERT_EQ(server.Assets().size(), 2);
    const StandInServer::Asset lost = server.Assets().last();
    ASSERT_NE(lost.FileName, "own.png") << "the server kept the name although it was taken";
    ASSERT_EQ(UnansweredWrites::ReadAll().size(), 1);

    const int others = server.AddAuthor(QStringLiteral("harmony"), QStringLiteral("secret"));
    server.SetAssetCreator(
        server.AddAsset(site, QStringLiteral("own.png"), bytes, QStringLiteral("theirs")), others);
    QFile larger(Picture(QStringLiteral("larger/own.png"), 41, 20));
    ASSERT_TRUE(larger.open(QIODevice::ReadOnly));
    server.SetAssetCreator(server.AddAsset(site, QStringLiteral("own.png"), larger.readAll(),
                                           QStringLiteral("larger")),
                           melody);
    Run({picture});
    EXPECT_EQ(server.Assets().size(), 4) << "sent again";
    ASSERT_EQ(results.last().size(), 1);
    EXPECT_EQ(Record(results.last().first())["url"].toString(), lost.Url);
    EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty());
}

// The drop box and the hand-off, through the settings window and its own
// progress controls.
class DropBoxTest : public UploadRunTest {
protected:
    Preferences* window = nullptr;
    void SetUp() override {
        UploadRunTest::SetUp();
        engine->SetHost(saved);
        window = Preferences::Instance();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }))
            << "the upload run never ended";
        window->CreateEntry = false;
        UploadRunTest::TearDown();
    }
    void Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        window->DropBoxRectangle_DropObject(&data, Qt::CopyAction);
    }
};

TEST_F(DropBoxTest, ADragOverTheBoxHighlightsIt) {
    RoundRectangle* box = window->DropBoxRectangle();
    QMimeData data;
    EXPECT_FALSE(window->DropBoxRectangle_DragEnter(&data, Qt::CopyAction));
    EXPECT_EQ(box->BorderWidth, 12);
    EXPECT_EQ(box->FillColor, QColor(175, 214, 255));
    window->DropBoxRectangle_DragExit(&data, Qt::CopyAction);
    EXPECT_EQ(box->BorderWidth, 8);
    EXPECT_EQ(box->FillColor, QColor(255, 255, 255));
    window->DropBoxRectangle_DragEnter(&data, Qt::CopyAction);
    window->DropBoxRectangle_MouseExit();
    EXPECT_EQ(box->BorderWidth, 8);
}

TEST_F(DropBoxTest, AFolderAmongTheItemsRefusesTheWholeDrop) {
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QFile::link(dir.filePath(QStringLiteral("folder")), dir.filePath(QStringLiteral("link")));
    window->CreateEntry = true;
    for (const char* name : {"folder", "link"}) {
        prompts.clear();
        Drop({QUrl::fromLocalFile(Text(QStringLiteral("a.txt"))),
              QUrl::fromLocalFile(dir.filePath(QString::fromLatin1(name)))});
        EXPECT_EQ(Messages(), QStringList{App::kErrorIsDirectry() + "|"});
    }
    EXPECT_FALSE(engine->Running());
    EXPECT_TRUE(server.Assets().isEmpty());
    EXPECT_FALSE(window->UploadProgress()->isVisible());
    EXPECT_FALSE(window->CreateEntry);
    EXPECT_TRUE(window->AppResetIcon()->isActive());
    // A first item that is no file: the error alone, no progress.
    prompts.clear();
    Drop({QUrl(QStringLiteral("https://example.test/page"))});
    EXPECT_EQ(Messages(), QStringList{App::kErrorMessage() + "|"});
}

TEST_F(DropBoxTest, ADropShowsTheRunAndALinkIsSentAsItself) {
    window->SetPanel(QStringLiteral("UploadToolButton"));
    const QString target = Text(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("alias.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    Drop({QUrl::fromLocalFile(link), QUrl(QStringLiteral("https://example.test/skipped"))});
    EXPECT_TRUE(window->UploadProgress()->isVisible());
    EXPECT_TRUE(window->UploadStatusLabel()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";
    ASSERT_EQ(server.Assets().size(), 1);
    EXPECT_EQ(server.Assets().first().FileName, "alias.txt");
    EXPECT_FALSE(window->UploadProgress()->isVisible());
    EXPECT_EQ(window->UploadStatusLabel()->text(), App::kLabelUploadingDefault());
    EXPECT_TRUE(app->UploadResults.isEmpty());
}

// Shift held with UploadWithEntry "TRUE" asks for a new entry.
TEST_F(DropBoxTest, AShiftDropMakesANewEntry) {
    app->UploadWithEntry = QStringLiteral("TRUE");
    QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
        window->CreateEntry = true; // the platform keeps no key state: as Shift would
    Drop({QUrl::fromLocalFile(Picture(QStringLiteral("s.png")))});
    QTest::keyRelease(window, Qt::Key_Shift, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";
    ASSERT_EQ(app->ListedEditors().size(), 1);
    auto* editor = qobject_cast<EditEntry*>(app->ListedEditors().first());
    EXPECT_TRUE(editor->BodyArea()->toPlainText().endsWith("/images/s.png)"));
    EXPECT_FALSE(window->CreateEntry);
    editor->close();
}

// Files handed over together are one run; its end is called twice.
TEST_F(DropBoxTest, HandedOverFilesFormOneRun) {
    const QString a = Text(QStringLiteral("h1.txt"));
    const QString b = Text(QStringLiteral("h2.txt"));
    app->EntryPoints.QueueUpload(a, false);
    app->EntryPoints.QueueUpload(b, false);
    EXPECT_TRUE(window->UploadDroppedItems()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->UploadDroppedItems()->isActive(); }))
        << "the handed-over files never started their run";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";
    ASSERT_EQ(server.Assets().size(), 2);
    EXPECT_EQ(server.Assets().at(0).FileName, "h1.txt");
    EXPECT_TRUE(window->DroppedItems.isEmpty());
    EXPECT_FALSE(window->UploadProgress()->isVisible());
}

// Handed-over files come whatever window is in front: the run shows itself in
// the drop box when it is in view, else in a display of its own that follows
// the run and goes at its end.
TEST_F(DropBoxTest, AHandOverShowsItsRunWhereverTheDropBoxIs) {
    struct Case {
        const char* Name;
        const char* Panel; // the settings window shown at that panel; null: hidden
        bool Covered;      // another window is in front of it
        bool Apart;        // the display apart from the settings window shows
    };
    for (const Case& c :
         {Case{"Hidden", nullptr, false, true}, Case{"AtUpload", "UploadToolButton", false, false},
          Case{"AtGeneral", "APIToolButton", false, true},
          Case{"Covered", "UploadToolButton", true, true}}) {
        if (c.Panel) {
            window->SetPanel(QString::fromLatin1(c.Panel));
            window->show();
            window->raise();
            window->activateWindow();
        } else {
            window->hide();
        }
        QWidget cover;
        if (c.Covered) {
            cover.show();
            cover.raise();
            cover.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->FrontVisibleWindow() == &cover; }))
                << "the other window never came in front";
        }
        const int before = static_cast<int>(server.Assets().size());
        // Whether the display stood while the run's completion was told.
        std::optional<bool> shownAtTheEnd;
        app->TestHooks.PromptSeam = [&](const MsgBoxRequest& request) {
            prompts.append(request);
            if (request.Message == App::kMessageComplete())
                shownAtTheEnd =
                    window->HandOverProgress() && window->HandOverProgress()->isVisible();
            return QString();
        };
        server.SetReplyDelay(300, 2, QStringLiteral("/assets/upload"));
        app->EntryPoints.QueueUpload(Text(QStringLiteral("first %1.txt").arg(c.Name)), false);
        app->EntryPoints.QueueUpload(Text(QStringLiteral("second %1.txt").arg(c.Name)), false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->UploadStatusLabel()->text().contains(c.Name); }, 10000))
            << c.Name;
        UploadProgressWindow* apart = window->HandOverProgress();
        EXPECT_EQ(apart && apart->isVisible(), c.Apart) << c.Name;
        if (c.Apart) {
            EXPECT_EQ(apart->StatusLabel()->text(), window->UploadStatusLabel()->text());
            EXPECT_TRUE(apart->Progress()->isVisible());
            EXPECT_TRUE(apart->Wheel()->isVisible());
            EXPECT_EQ(app->RoleOf(apart), WindowRole::Service);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000)) << c.Name;
        EXPECT_EQ(server.Assets().size(), before + 2) << c.Name;
        if (apart) {
            EXPECT_FALSE(apart->isVisible()) << c.Name;
            EXPECT_EQ(apart->StatusLabel()->text(), App::kLabelUploadingDefault());
        }
        // The run ends with its sign, here a message box, and the display
        // apart is gone by then.
        ASSERT_FALSE(prompts.isEmpty()) << c.Name;
        EXPECT_EQ(prompts.last().Message, App::kMessageComplete()) << c.Name;
        EXPECT_EQ(shownAtTheEnd, std::optional<bool>(false)) << c.Name;
    }
    window->hide();
}

// An error elsewhere while a run goes on is not that run's end: what it has
// sent stays counted and gets its markup.
TEST_F(DropBoxTest, AnErrorElsewhereDuringARunKeepsWhatTheRunSent) {
    app->PanelVisible = true;
    server.SetReplyDelay(300, 2, QStringLiteral("/assets/upload"));
    UploadRequest request;
    request.Files = {Text(QStringLiteral("kept-a.txt")), Text(QStringLiteral("kept-b.txt"))};
    request.CreateEntry = true;
    engine->UploadItems(request);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->UploadStatusLabel()->text().contains("kept-b"); }, 10000))
        << "the second file was never sent";
    app->Event_UnhandledException();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";
    EXPECT_EQ(server.Assets().size(), 2);
    EXPECT_EQ(Messages().last(), "Upload complete.|Uploaded 2 file(s).");
    ASSERT_EQ(app->ListedEditors().size(), 1);
    QWidget* editor = app->ListedEditors().first();
    const QString body = qobject_cast<EditEntry*>(editor)->BodyArea()->toPlainText();
    EXPECT_TRUE(body.contains("kept-a.txt") && body.contains("kept-b.txt")) << body;
    editor->close();
    app->PanelVisible = false;
}

// The last window closed while handed-over files are sent: the run goes on
// in its display apart and the program quits once it has ended. A quit asked
// for meanwhile stops after the file being sent and names the ones left.
TEST_F(DropBoxTest, QuittingDuringARunLetsItEndOrSaysWhatDidNotGoUp) {
    app->TestHooks.QuitOnLastWindow = true;
    app->MonitoringTimer_Action();
    window->SetPanel(QStringLiteral("UploadToolButton"));
    window->show();
    server.SetReplyDelay(300, 2, QStringLiteral("/assets/upload"));
    app->EntryPoints.QueueUpload(Text(QStringLiteral("left-1.txt")), false);
    app->EntryPoints.QueueUpload(Text(QStringLiteral("left-2.txt")), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->Running(); }, 10000));
    for (QWidget* other : app->WindowList())
        if (other != window && app->RoleOf(other) != WindowRole::Service)
            other->close();
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Preferences::Existing(); }));
    EXPECT_FALSE(app->Quitting);
    ASSERT_NE(UploadProgressWindow::Existing(), nullptr);
    EXPECT_TRUE(UploadProgressWindow::Existing()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->Quitting; }, 30000))
        << "the program never quit after the run";
    EXPECT_EQ(server.Assets().size(), 2);
    EXPECT_FALSE(engine->Running());
    app->Quitting = false;
    app->TestHooks.QuitOnLastWindow = false;

    window = Preferences::Instance();
    prompts.clear();
    server.SetReplyDelay(300, 3, QStringLiteral("/assets/upload"));
    UploadRequest request;
    request.Files = {Text(QStringLiteral("q1.txt")), Text(QStringLiteral("q2.txt")),
                     Text(QStringLiteral("q3.txt"))};
    engine->UploadItems(request);
    UploadRequest waiting;
    waiting.Files = {Text(QStringLiteral("q4.txt"))};
    engine->UploadItems(waiting);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->UploadStatusLabel()->text().contains("q2.txt"); }, 10000));
    QStringList told;
    app->TestHooks.ToldAtQuit = [&](const QString& message, const QString& files) {
        told << message << files;
    };
    app->_FileQuit_Action();
    app->TestHooks.ToldAtQuit = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }));
    // The file on its way when the quit came went up; the rest is named, in
    // no box (which would hold the process after its last window).
    EXPECT_EQ(told, QStringList({App::kMessageUploadStopped(), "q3.txt\nq4.txt"}));
    EXPECT_TRUE(std::none_of(prompts.begin(), prompts.end(), [](const MsgBoxRequest& r) {
        return r.Message == App::kMessageUploadStopped();
    }));
    EXPECT_EQ(server.Assets().size(), 4);
    app->Quitting = false;
    window = Preferences::Instance();
}

// Pictures for people, run by hand under Xvfb with openbox:
//   VORN_SCREENSHOT_DIR=/tmp/shots uploads_run_test
//     --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// The Upload panel in the middle of a run, the new entry of a Shift-drop and
// the box of a refused file.
TEST_F(DropBoxTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    const auto shoot = [&](QWidget* widget, const QString& name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/screen-") + name);
    };
    // The template as a read settings file gives it.
    app->EntryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    window->show();
    window->raise();
    window->activateWindow();
    QTest::qWait(500);
    window->SetPanel(QStringLiteral("UploadToolButton"));
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("100");
    app->PDFThumbnail = QStringLiteral("true");
    app->PDFThumbnailSize = QStringLiteral("100");
    QStringList files;
    for (const char* name : {"beach.png", "harbour.png", "hills.png"})
        files << Picture(QString::fromLatin1(name), 1200, 800);
    {
        QPdfWriter writer(dir.filePath(QStringLiteral("menu.pdf")));
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 200), QStringLiteral("Menu"));
    }
    files << dir.filePath(QStringLiteral("menu.pdf"));
    server.SetReplyDelay(700, 100, QStringLiteral("/assets/upload"));
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    Drop(urls);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->UploadStatusLabel()->text().contains("hills"); }, 30000))
        << "the status line never named the picture being sent";
    shoot(window, QStringLiteral("upload-panel-mid-run.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 60000))
        << "the upload run never ended";

    server.SetReplyDelay(0, 0);
    window->CreateEntry = true;
    Drop({QUrl::fromLocalFile(Picture(QStringLiteral("lake.png"), 900, 600)),
          QUrl::fromLocalFile(Picture(QStringLiteral("pier.png"), 900, 600))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";
    if (!app->ListedEditors().isEmpty()) {
        QWidget* editor = app->ListedEditors().first();
        QTest::qWait(1500); // the preview renders
        shoot(editor, QStringLiteral("new-entry.png"));
        editor->close();
    }

    // The real boxes of a run (its lines, its completion), each photographed
    // and closed by a timer: a refused file, then a text file named as a
    // picture beside a picture.
    app->TestHooks.PromptSeam = nullptr;
    QString shotName;
    int shots = 0;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shoot(box, shotName.arg(++shots));
            box->close();
        }
    });
    boxes.start(1500);
    shotName = QStringLiteral("refused-php-%1.png");
    Drop({QUrl::fromLocalFile(Text(QStringLiteral("x.php"), "<?php\n"))});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";

    app->Extensions = QStringLiteral("png,jpg,jpeg");
    app->ConvertFrom = QStringLiteral("png");
    app->ConvertTo = QStringLiteral("jpeg");
    app->Thumbnail = QStringLiteral("false");
    shots = 0;
    shotName = QStringLiteral("not-a-picture-%1.png");
    Drop({QUrl::fromLocalFile(Text(QStringLiteral("x.png"))),
          QUrl::fromLocalFile(Picture(QStringLiteral("harbour.png"), 900, 600))});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";
}

} // namespace
