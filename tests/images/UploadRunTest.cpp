// Upload runs against the Data API stand-in: the two passes on the worker
// thread, the result records and error lines, the report, the markup phase,
// the icon frames and the progress, one run at a time, and the end of a run.

#include "app/App.h"
#include "editor/EditEntry.h"
#include "editor/Register.h"
#include "images/Register.h"
#include "images/UploadEngine.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// A namespace-scope object, so its constructor receives the lambda during static initialization,
// ahead of the test bodies.
const AppTestSupport::AtStart kRegister([] {
    RegisterImagesLibrary();
    RegisterEditorWindow();
});

// Text that is not valid JSON gives an empty object here, so a bad record shows up as a failed
// comparison with an empty string rather than as a crash.
QJsonObject Record(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

class UploadRunTest : public AppTestSupport::WindowTest {
protected:
    StandInServer server;
    int site = 0;
    QTemporaryDir dir;
    // Obtained from Instance() and not owned by the fixture, so whatever a test installs in it has
    // to be taken out again in TearDown.
    UploadEngine* engine = UploadEngine::Instance();
    QStringList frames;
    QStringList statuses;
    QList<int> maximums;
    QList<int> values;
    // What App::UploadResults held when each run ended, and the ends.
    QList<QStringList> results;
    // One entry for each ended run, in step with results; the entry is an empty string when the
    // run ended without a folder of its own.
    QStringList endedFolders;

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NE(engine, nullptr);
        server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
        site = server.AddSite(QStringLiteral("Blog"));
        AppTestSupport::ConnectTo(*app, server, QStringLiteral("melody"), QStringLiteral("secret"));
        app->BlogID = QString::number(site);
        app->Thumbnail = QStringLiteral("false");
        app->Reduction = QStringLiteral("false");
        app->ConvertFrom.clear();
        app->PDFThumbnail = QStringLiteral("false");
        app->autoRenameIfExists = QStringLiteral("true");
        app->TextFormat = QStringLiteral("Markdown");
        // A png matches both rules, the catch-all under "0" and the picture rule under "1". The
        // first test relies on the picture rule winning, which sends a.png to images/ and b.txt to
        // files/.
        app->ItemsJSON = QJsonObject{
            {"0", QJsonObject{{"label", "Default"}, {"extensions", "*"}, {"path", "files/"}}},
            {"1", QJsonObject{{"label", "Images"},
                              {"extensions", "jpg,jpeg,gif,png"},
                              {"path", "images/"}}}};
        // The host stands in for the upload window: each callback only appends to a list of the
        // fixture, so a test can check both the values and their order afterwards.
        UploadEngine::Host host;
        host.DrawFrame = [this](const QString& name) { frames << name; };
        host.SetStatus = [this](const QString& text) { statuses << text; };
        host.SetProgressMaximum = [this](int m) { maximums << m; };
        host.SetProgressValue = [this](int v) { values << v; };
        host.EndUpload = [this](const QString& folder, const QString& blogID) {
            // The results are copied before EndRunState is called, so the snapshot shows them as
            // the run left them, whatever ending the run does to the shared state.
            results << app->UploadResults;
            endedFolders << folder;
            UploadEngine::EndRunState(folder, blogID);
        };
        engine->SetHost(host);
    }
    // The callbacks hold this fixture's address. An empty host replaces them before the fixture is
    // destroyed, so the engine keeps no pointer into a dead object.
    void TearDown() override { engine->SetHost({}); }

    // The name may include subfolders, since they are created first. Its suffix decides the format
    // the image is saved in.
    QString Picture(const QString& name, int w = 40, int h = 20) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The file is closed, and its bytes flushed, when the local QFile goes out of scope on return,
    // so the caller can read it at once. Unlike Picture, this makes no subfolders.
    QString Text(const QString& name, const QByteArray& bytes = "text") {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Runs one request to its end.
    void Run(UploadRequest request) {
        // UploadItems can return while the run is still going, so the end is learned from
        // Finished. The request is a by-value copy, and a Finished set by the caller is
        // overwritten. The QTRY macro keeps processing events while it waits, for up to 30
        // seconds.
        bool ended = false;
        request.Finished = [&ended] { ended = true; };
        engine->UploadItems(request);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    }
    void Run(const QStringList& files) {
        UploadRequest request;
        request.Files = files;
        Run(request);
    }
    // Message and explanation are joined by a bar, so a box without an explanation still ends in
    // "|".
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
    // Two files give three records because the thumbnail has its own, placed directly after its
    // picture: a.png, a-thumb.png, b.txt.
    const QStringList records = results.first();
    ASSERT_EQ(records.size(), 3);
    const QJsonObject file = Record(records.at(0));
    const QJsonObject thumb = Record(records.at(1));
    EXPECT_EQ(file["localpath"].toString(), QDir::toNativeSeparators(a));
    // Only the thumbnail's record carries "original", which repeats the localpath of the picture
    // it was made from; that key links the two.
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
    // No failure: no box (the completion goes to the notifications).
    EXPECT_TRUE(prompts.isEmpty()) << Messages().join("\n").toStdString();
    // Only the run's own folder is gone.
    ASSERT_EQ(endedFolders.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(endedFolders.first()));
    EXPECT_TRUE(QFileInfo::exists(app->GetWorkingDir()));
}

TEST_F(UploadRunTest, FailuresAreListedTogetherAndTheRunGoesOn) {
    const QString a = Text(QStringLiteral("a.txt"));
    const QString b = Text(QStringLiteral("b.txt"));
    // Refused once: a refused file is not sent again, and the run goes on.
    server.SetErrorReply(QStringLiteral("Refused."), 1, QStringLiteral("/assets/upload"));
    // The good file comes last, so its upload shows that the run survives both a refusal by the
    // server and a file that cannot be read.
    Run({a, QStringLiteral("/nonexistent/gone.txt"), b});
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().Message, App::kErrorMessage());
    EXPECT_TRUE(prompts.first().Caution);
    // The missing file's line ends with its own line feed.
    EXPECT_EQ(prompts.first().Explanation,
              "An Error Occurred while uploading a.txt. : 409 : Refused.\n"
              "An Error Occurred while uploading gone.txt.\n");
    ASSERT_EQ(results.size(), 1);
    // Failed files leave no record, so of three files only b.txt has one.
    ASSERT_EQ(results.first().size(), 1);
    EXPECT_EQ(Record(results.first().first())["localpath"].toString(), QDir::toNativeSeparators(b));
}

TEST_F(UploadRunTest, IncompleteSettingsEndTheRunWithOneMessage) {
    // Both the password and the existing API object are cleared, so the run cannot carry on with a
    // connection made in SetUp.
    app->Password.clear();
    app->DataAPI.set(nullptr);
    Run({Text(QStringLiteral("a.txt"))});
    EXPECT_EQ(Messages(), QStringList{App::kErrorMessage() + "|"});
    EXPECT_EQ(frames, QStringList{"Vorn1"});
    // EndUpload is still called when the run stops this early, but with an empty folder name.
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
    // The maximum is the last index, not the count: six files give 5, and the values run from 0 to
    // 5. The five-file run added nothing to either list, so these entries all come from the second
    // run.
    EXPECT_EQ(maximums, QList<int>{5});
    EXPECT_EQ(values, (QList<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(UploadRunTest, ARunAskedForDuringAnotherWaitsWithItsOwnRequest) {
    // Holding back the first upload's reply keeps that run busy while the second is requested.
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
    // The count covers queued requests only; the run in progress is not included.
    EXPECT_EQ(engine->Waiting(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ended, 2, 30000);
    ASSERT_EQ(results.size(), 2);
    // value(0) yields an empty string if a run left no record, so the comparison fails instead of
    // reading out of range.
    EXPECT_EQ(Record(results.at(0).value(0))["file_name"].toString(), "one.txt");
    EXPECT_EQ(Record(results.at(1).value(0))["file_name"].toString(), "two.txt");
}

TEST_F(UploadRunTest, OnePreparedFileGivesItsAssetOrTheServersLine) {
    UploadFileRequest request;
    request.File = Picture(QStringLiteral("one.png"));
    // The request names its own folder and file name, so the png goes to pics/ as sent.png and not
    // to images/ as the rules would have it.
    request.UploadPath = QStringLiteral("pics");
    request.FileName = QStringLiteral("sent.png");
    request.Label = QStringLiteral("A label");
    const UploadFileResult sent = app->EntryPoints.UploadFile(request);
    ASSERT_TRUE(sent.Uploaded) << sent.ErrorLine;
    EXPECT_TRUE(sent.Asset["url"].toString().endsWith("/pics/sent.png")) << sent.Asset;
    ASSERT_EQ(server.Assets().size(), 1);
    EXPECT_EQ(server.Assets().first().Label, "A label");

    server.SetErrorReply(QStringLiteral("Refused."), 2, QStringLiteral("/assets/upload"));
    const UploadFileResult refused = app->EntryPoints.UploadFile(request);
    EXPECT_FALSE(refused.Uploaded);
    // The error line names the local file, one.png, not the name it was to be sent under.
    EXPECT_EQ(refused.ErrorLine, "An Error Occurred while uploading one.png. : 409 : Refused.");
    EXPECT_EQ(refused.Error["message"].toString(), "Refused.");

    request.File = dir.filePath(QStringLiteral("missing.png"));
    const UploadFileResult missing = app->EntryPoints.UploadFile(request);
    EXPECT_FALSE(missing.Uploaded);
    // The code is stored as a string; toString() on a JSON number would give an empty string and
    // fail here.
    EXPECT_EQ(missing.Error["code"].toString(), "0");
}

} // namespace
