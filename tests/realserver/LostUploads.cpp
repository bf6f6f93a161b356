// An upload whose answer was lost: the next upload of the same file finds the
// asset it made, and only that one. Before it, another author put a file of
// that name and size into the same folder, and the same user one of that
// name and another size elsewhere; the lost upload itself, asked to rename a
// taken name, was stored under the server's hashed name. After it, the same
// user put another picture of that name and pixel size into another folder.
// Against the real server and the stand-in.

#include "tests/realserver/RealServer.h"

#include "dataapi/DataApiClient.h"
#include "platform/UnansweredWrites.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "uploads/UploadLoop.h"
#include "uploads/UploadRecords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Account {
    QString Name;
    QString SignInPassword;
    QString ApiPassword;
};
const Account kAdmin{QStringLiteral("admin"), QStringLiteral("Passw0rd-vorn"),
                     QStringLiteral("Passw0rd-vorn-api")};
const Account kWriter{QStringLiteral("writer"), QStringLiteral("Passw0rd-vorn-w"),
                      QStringLiteral("Passw0rd-vorn-w-api")};

std::unique_ptr<DataApiClient> Client(const QString& cgiPath, const Account& account) {
    auto client = std::make_unique<DataApiClient>();
    client->CGIPath = cgiPath;
    client->APIVersion = QStringLiteral("v4");
    client->UserName = account.Name;
    client->Password = account.ApiPassword;
    return client;
}

// A picture `width` pixels wide, named `name`, in a folder of its own.
QString Picture(const QTemporaryDir& dir, const QString& folder, const QString& name, int width,
                const QColor& colour = QColor(200, 80, 20)) {
    // A folder for each picture lets several local files share one name. The folder must exist
    // first, as QImage::save does not create it.
    QDir(dir.path()).mkpath(folder);
    QImage image(width, 1, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

// The limit keeps the answer short, while totalResults still counts every match. Going through
// QVariant reads the total whether it comes as a number or as a string; QJsonValue::toInt alone
// would turn a string into 0.
int AssetCount(DataApiClient& api, int site) {
    return api.GetAssets(site, QStringLiteral("limit=1"), true)
        .value(QStringLiteral("totalResults"))
        .toVariant()
        .toInt();
}

QJsonObject ALostUploadIsFoundAsItsOwn(const QString& cgiPath, int site) {
    QDir(UnansweredWrites::Folder()).removeRecursively();
    auto admin = Client(cgiPath, kAdmin);
    auto writer = Client(cgiPath, kWriter);
    QTemporaryDir dir;
    // The milliseconds keep the name apart from those of earlier runs, whose assets may still be
    // on the server.
    const QString name = QStringLiteral("lost-own-%1.png").arg(QDateTime::currentMSecsSinceEpoch());
    const QString file = Picture(dir, QStringLiteral("a"), name, 5);
    const QString larger = Picture(dir, QStringLiteral("b"), name, 60);
    const QString folder = QStringLiteral("vorn/lost-own");
    QString error;
    // Made before any upload, with the byte size of the very file that is sent again later.
    const std::optional<QString> record = UploadRecords::RecordUpload(
        *admin, site, name, folder, QFileInfo(file).size(), true, &error);
    EXPECT_TRUE(record) << error.toStdString();

    // A failed upload becomes an empty object, so its URL is empty and the facts below turn false
    // instead of the test stopping here.
    const auto put = [&](DataApiClient& api, const QString& local, const QString& into,
                         bool rename) {
        return api.UploadAsset(site, local, into, rename, true, name, false, 0, std::nullopt)
            .value_or(QJsonObject());
    };
    // The writer goes first to take the name in the folder; only then does the admin's upload with
    // renaming on meet a taken name.
    const QJsonObject others = put(*writer, file, folder, false);
    const QJsonObject largerOne =
        put(*admin, larger, QStringLiteral("vorn/lost-own-larger"), false);
    const QJsonObject lost = put(*admin, file, folder, true);
    // Also 5 by 1 pixels but of another colour, so name and pixel size alone cannot tell it from
    // the lost one.
    const QString twin = Picture(dir, QStringLiteral("c"), name, 5, QColor(20, 80, 200));
    const QJsonObject twinOne = put(*admin, twin, QStringLiteral("vorn/lost-own-twin"), false);
    // Counted after all four uploads, so that one more asset after the retry would show.
    const int before = AssetCount(*admin, site);

    // Same site, file, folder and renaming as the lost upload, so the retry matches what was
    // recorded.
    UploadLoop::Upload upload;
    upload.SiteID = site;
    upload.File = file;
    upload.UploadPath = folder;
    upload.AutoRename = true;
    upload.Normalize = true;
    // The wordings differ from one another, so an unexpected entry under "lines" shows which case
    // was reported.
    const UploadLoop::Texts texts{
        QStringLiteral("Error [_1]."),           QStringLiteral("No asset."),
        QStringLiteral("[_1] silent: [_2]"),     QStringLiteral("Unreadable."),
        QStringLiteral("[_1] renamed [_2]."),    QStringLiteral("[_1] stored as [_2]."),
        QStringLiteral("[_1] unanswered: [_2]"), QStringLiteral("[_1] not looked for: [_2]"),
        QStringLiteral("[_1] found."),           QStringLiteral("[_1] sent anew: [_2]")};
    const UploadLoop::FileOutcome again = UploadLoop::UploadOne(*admin, upload, {}, texts);
    // Without a record this parses empty text and gives an empty object, whose empty URL fails the
    // "found" check.
    const QJsonObject kept =
        QJsonDocument::fromJson(again.Record.value_or(QString()).toUtf8()).object();
    const QString keptAs = lost.value(QStringLiteral("file_name")).toString();
    bool left = false;
    for (const UnansweredWrites::Record& r : UnansweredWrites::ReadAll())
        left = left || r.Id == record.value_or(QString());
    const auto url = [](const QJsonObject& asset) {
        return asset.value(QStringLiteral("url")).toString();
    };
    // Prints the whole answer on failure, since the facts carry little more than true or false.
    EXPECT_FALSE(url(lost).isEmpty()) << lost;
    // The lost URL must be non-empty as well as equal, or two failed uploads would count as a
    // find. The assets are counted again here, after the retry; a second copy would make the total
    // before + 1.
    return QJsonObject{
        {QStringLiteral("the traps were made"),
         !url(others).isEmpty() && !url(largerOne).isEmpty() && !url(twinOne).isEmpty()},
        {QStringLiteral("the lost one was renamed"),
         UploadLoop::RenamedForTakenName(name, keptAs, true)},
        {QStringLiteral("its label is the name it got"),
         lost.value(QStringLiteral("label")).toString() == keptAs},
        {QStringLiteral("the lost one is found"), !url(lost).isEmpty() && url(kept) == url(lost)},
        {QStringLiteral("nothing was sent again"), AssetCount(*admin, site) == before},
        {QStringLiteral("lines"), QJsonArray::fromStringList(again.Lines)},
        {QStringLiteral("record left"), left}};
}

TEST(LostUpload, OnlyItsOwnAssetIsFoundAndTheStandInAgrees) {
    VORN_NEEDS_REAL_SERVER();
    QJsonObject realFacts;
    {
        // The braces end the trace with the run, so a failure inside the shared scenario names the
        // right server.
        SCOPED_TRACE("real server");
        realFacts = ALostUploadIsFoundAsItsOwn(RealServer::CGIPath(), 1);
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The empty "lines" means that a successful find is silent.
    EXPECT_EQ(realFacts, (QJsonObject{{QStringLiteral("the traps were made"), true},
                                      {QStringLiteral("the lost one was renamed"), true},
                                      {QStringLiteral("its label is the name it got"), true},
                                      {QStringLiteral("the lost one is found"), true},
                                      {QStringLiteral("nothing was sent again"), true},
                                      {QStringLiteral("lines"), QJsonArray()},
                                      {QStringLiteral("record left"), false}}));
    StandInServer server;
    server.AddUser(kAdmin.Name, kAdmin.SignInPassword, kAdmin.ApiPassword);
    server.AddAuthor(kWriter.Name, kWriter.SignInPassword, kWriter.ApiPassword);
    const int site = server.AddSite(QStringLiteral("First"));
    QJsonObject standInFacts;
    {
        SCOPED_TRACE("stand-in");
        standInFacts = ALostUploadIsFoundAsItsOwn(server.CGIPath(), site);
    }
    EXPECT_EQ(standInFacts, realFacts);
}

} // namespace
