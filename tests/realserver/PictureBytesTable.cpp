// What the upload pipeline makes of a picture, as the server then serves it:
// the same cases run against the real Movable Type server (RealServer.h) and
// against the stand-in, each checking the served file itself, and the facts
// of the two must agree.
//
// - A picture that needs no change (no reduction due, a conversion to its own
//   format) is on the server byte for byte as it is on disk.
// - A transparent picture converted to JPEG, and its JPEG thumbnail, are
//   white where the picture was clear.
//
// - A file named as a picture that is none, or is empty, leaves no asset on
//   the server: only the pictures beside it go up.
// - A picture above what VORN reads (100 megapixels) that nothing asks to
//   change goes up byte for byte; so does one whose thumbnail and reduction
//   cannot be made, and the run's lines name both.
// - A run whose only file the server refuses is not called complete.
//
// The real server encodes every uploaded JPEG and PNG again at its own
// quality (AutoChangeImageQuality, on by default; ImageQualityJpeg 85): what
// the client sends is then never what the server keeps. These cases look at
// what the client sends, so they run with that setting off.

#include "tests/realserver/RealServer.h"

#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "uploads/UploadEngine.h"
#include "uploads/UploadLoop.h"
#include "uploads/UploadPrepare.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <Magick++.h>

#include <memory>

namespace {

// Where the cases upload: a client signed in to a site of the server.
struct Target {
    QString CGIPath;
    int Site = 0;
    std::unique_ptr<DataApiClient> Client() const {
        auto client = std::make_unique<DataApiClient>();
        client->CGIPath = CGIPath;
        client->APIVersion = QStringLiteral("v4");
        client->UserName = QStringLiteral("admin");
        client->Password = QStringLiteral("Passw0rd-vorn-api");
        return client;
    }
};

QByteArray Served(const QString& url) {
    HttpExchangeRequest request;
    request.Url = QUrl(url);
    const HttpExchangeResult fetched = HttpExchange(std::move(request));
    return fetched.Status == 200 ? fetched.Body : QByteArray();
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Written(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A photograph-like JPEG (noise, so that any new encoding changes its bytes).
QString Photo(const QString& path) {
    QImage image(64, 48, QImage::Format_RGB32);
    QRandomGenerator noise(34);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(int(noise.bounded(256)), x * 4, y * 5));
    image.save(path, "JPEG", 97);
    return path;
}

// A red square in the middle of a clear picture.
QString ClearAround(const QString& path) {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(10, 10, 20, 20, Qt::red);
    image.save(path, "PNG");
    return path;
}

QString CornerColour(const QByteArray& jpeg) {
    const QImage image = QImage::fromData(jpeg);
    if (image.isNull())
        return QStringLiteral("no picture");
    const QRgb corner = image.pixel(0, 0);
    if (qRed(corner) > 235 && qGreen(corner) > 235 && qBlue(corner) > 235)
        return QStringLiteral("white");
    if (qRed(corner) < 20 && qGreen(corner) < 20 && qBlue(corner) < 20)
        return QStringLiteral("black");
    return QStringLiteral("rgb %1 %2 %3").arg(qRed(corner)).arg(qGreen(corner)).arg(qBlue(corner));
}

// Thumbnails `width` pixels wide, not square.
void WithThumbnails(UploadPrepare::Settings& settings, int width) {
    settings.Thumbnail = QStringLiteral("true");
    settings.ThumbnailSize = QString::number(width);
    settings.ThumbnailDim = QStringLiteral("width");
    settings.ThumbnailSquare = QStringLiteral("false");
}

// The pipeline's two passes over `files`, uploaded as the run does; the
// served bytes of each upload by its local file name.
QJsonObject Run(const Target& target, const QStringList& files,
                const UploadPrepare::Settings& settings, const QString& folder,
                QMap<QString, QByteArray>* served, QStringList* stored = nullptr) {
    QTemporaryDir work;
    UploadPrepare::Steps steps;
    steps.UploadPath = [folder](const QString&) { return folder; };
    steps.ErrorConverting = QStringLiteral("Converting [_1] failed.");
    steps.ErrorCreatingThumbnail = QStringLiteral("Thumbnail of [_1] failed.");
    steps.ErrorEmpty = QStringLiteral("[_1] is empty.");
    steps.ErrorUnreadable = QStringLiteral("[_1] is no picture.");
    steps.ErrorTooLarge = QStringLiteral("[_1] is too large.");
    const UploadPrepare::Prepared prepared =
        UploadPrepare::Prepare(files, settings, work.path(), steps);
    auto client = target.Client();
    QJsonObject names;
    QStringList lines = prepared.Errors;
    UploadEngine::Count count;
    count.Files = prepared.Files + static_cast<int>(prepared.NotSent.size());
    count.Thumbnails = prepared.ThumbnailsWanted;
    QStringList notSent = prepared.NotSent;
    for (int i = 0; i < prepared.Uploads.size(); ++i) {
        UploadLoop::Upload upload;
        upload.SiteID = target.Site;
        upload.File = prepared.Uploads.at(i);
        upload.UploadPath = prepared.UploadPaths.at(i);
        upload.AutoRename = true;
        upload.Normalize = true;
        const UploadLoop::FileOutcome outcome = UploadLoop::UploadOne(
            *client, upload, prepared.ThumbnailMap,
            {QStringLiteral("Uploading [_1] failed."), QStringLiteral("No asset."),
             QStringLiteral("[_1] silent: [_2]"), QStringLiteral("Unreadable."),
             QStringLiteral("[_1] renamed [_2]."), QStringLiteral("[_1] stored as [_2]."),
             QStringLiteral("[_1] unanswered: [_2]"), QStringLiteral("[_1] not looked for: [_2]"),
             QStringLiteral("[_1] found."), QStringLiteral("[_1] sent anew: [_2]")});
        lines += outcome.Lines;
        if (!outcome.Record)
            notSent += outcome.Lines;
        count.Add(outcome.Kind,
                  prepared.ThumbnailMap.contains(QDir::toNativeSeparators(upload.File)));
        const QString name = QFileInfo(upload.File).fileName();
        const QJsonObject record =
            QJsonDocument::fromJson(outcome.Record.value_or(QString()).toUtf8()).object();
        served->insert(name, Served(record.value(QStringLiteral("url")).toString()));
        if (stored)
            stored->append(QUrl(record.value(QStringLiteral("url")).toString()).fileName());
        names.insert(name, Bytes(upload.File) == served->value(name));
    }
    const UploadEngine::Completion end = UploadEngine::CompletionOf(count, notSent, {});
    return QJsonObject{{QStringLiteral("sent as prepared"), names},
                       {QStringLiteral("lines"), lines.join(QString())},
                       {QStringLiteral("heading"), end.Heading},
                       {QStringLiteral("caution"), end.Caution}};
}

QJsonObject UnchangedOriginalArrivesByteForByte(const Target& target) {
    QTemporaryDir dir;
    const QString plain = Photo(dir.filePath(QStringLiteral("plain.jpg")));
    const QString renamed = Photo(dir.filePath(QStringLiteral("renamed.jpg")));
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("jpg,jpeg,png");
    settings.Reduction = QStringLiteral("true"); // due above 4000 pixels only
    settings.ReductionSize = QStringLiteral("4000");
    settings.ReductionDim = QStringLiteral("width");
    settings.ConvertFrom = QStringLiteral("jpg"); // to its own format: only the name changes
    settings.ConvertTo = QStringLiteral("jpeg");
    WithThumbnails(settings, 16);
    QMap<QString, QByteArray> served;
    QJsonObject facts =
        Run(target, {plain, renamed}, settings, QStringLiteral("vorn/bytes"), &served);
    EXPECT_EQ(served.value(QStringLiteral("plain.jpeg")), Bytes(plain));
    EXPECT_EQ(served.value(QStringLiteral("renamed.jpeg")), Bytes(renamed));
    facts.insert(QStringLiteral("plain identical"),
                 served.value(QStringLiteral("plain.jpeg")) == Bytes(plain));
    facts.insert(QStringLiteral("thumbnail width"),
                 QImage::fromData(served.value(QStringLiteral("plain-thumb.jpeg"))).width());
    return facts;
}

QJsonObject TransparencyConvertedToJpegIsWhite(const Target& target) {
    QTemporaryDir dir;
    const QString clear = ClearAround(dir.filePath(QStringLiteral("clear.png")));
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("jpg,jpeg,png");
    settings.ConvertFrom = QStringLiteral("png");
    settings.ConvertTo = QStringLiteral("jpeg");
    WithThumbnails(settings, 20);
    QMap<QString, QByteArray> served;
    QJsonObject facts = Run(target, {clear}, settings, QStringLiteral("vorn/white"), &served);
    const QString corner = CornerColour(served.value(QStringLiteral("clear.jpeg")));
    const QString thumbnail = CornerColour(served.value(QStringLiteral("clear-thumb.jpeg")));
    EXPECT_EQ(corner, QStringLiteral("white"));
    EXPECT_EQ(thumbnail, QStringLiteral("white"));
    const QImage picture = QImage::fromData(served.value(QStringLiteral("clear.jpeg")));
    facts.insert(QStringLiteral("corner"), corner);
    facts.insert(QStringLiteral("thumbnail corner"), thumbnail);
    facts.insert(QStringLiteral("middle is red"), !picture.isNull() &&
                                                      qRed(picture.pixel(20, 20)) > 200 &&
                                                      qGreen(picture.pixel(20, 20)) < 60);
    return facts;
}

// How many image assets the site holds.
int ImageCount(const Target& target) {
    return target.Client()
        ->GetImages(target.Site, QStringLiteral("limit=1"), true)
        .value(QStringLiteral("totalResults"))
        .toInt(-1);
}

QJsonObject AFileThatCannotBeConvertedLeavesNoAsset(const Target& target) {
    QTemporaryDir dir;
    const QString good = Photo(dir.filePath(QStringLiteral("good.jpg")));
    const QString text = Written(dir.filePath(QStringLiteral("x.png")), "plain text, no picture\n");
    const QString empty = Written(dir.filePath(QStringLiteral("none.jpg")), QByteArray());
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("jpg,jpeg,png");
    settings.ConvertFrom = QStringLiteral("png");
    settings.ConvertTo = QStringLiteral("jpeg");
    settings.Reduction = QStringLiteral("true");
    settings.ReductionSize = QStringLiteral("300");
    settings.ReductionDim = QStringLiteral("auto");
    const int before = ImageCount(target);
    QMap<QString, QByteArray> served;
    QJsonObject facts =
        Run(target, {text, good, empty}, settings, QStringLiteral("vorn/refused"), &served);
    const int added = ImageCount(target) - before;
    EXPECT_EQ(added, 1);
    EXPECT_EQ(served.keys(), QStringList{QStringLiteral("good.jpg")});
    facts.insert(QStringLiteral("assets added"), added);
    return facts;
}

QJsonObject APictureTooLargeToReadGoesUpAsItIs(const Target& target) {
    QTemporaryDir dir;
    // 12000 x 10000 pixels of one colour.
    const QString huge = Written(dir.filePath(QStringLiteral("panorama.png")),
                                 TestPictures::PalettePng(12000, 10000));
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("jpg,jpeg,png");
    QMap<QString, QByteArray> served;
    QJsonObject facts = Run(target, {huge}, settings, QStringLiteral("vorn/huge"), &served);
    EXPECT_EQ(served.value(QStringLiteral("panorama.png")), Bytes(huge));
    EXPECT_EQ(facts.value(QStringLiteral("heading")).toString(),
              QStringLiteral("Upload complete."));
    facts.insert(QStringLiteral("identical"),
                 served.value(QStringLiteral("panorama.png")) == Bytes(huge));
    return facts;
}

// 11000 x 11000 pixels, with a thumbnail and a reduction due: neither can be
// made, and the picture goes up as it is, the two named in the run's lines.
QJsonObject APictureTooLargeForItsThumbnailGoesUpAsItIs(const Target& target) {
    QTemporaryDir dir;
    const QString huge =
        Written(dir.filePath(QStringLiteral("giant.png")), TestPictures::PalettePng(11000, 11000));
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("jpg,jpeg,png");
    settings.Reduction = QStringLiteral("true");
    settings.ReductionSize = QStringLiteral("4000");
    settings.ReductionDim = QStringLiteral("width");
    WithThumbnails(settings, 200);
    QMap<QString, QByteArray> served;
    QJsonObject facts = Run(target, {huge}, settings, QStringLiteral("vorn/giant"), &served);
    EXPECT_EQ(served.keys(), QStringList{QStringLiteral("giant.png")});
    EXPECT_EQ(served.value(QStringLiteral("giant.png")), Bytes(huge));
    EXPECT_EQ(facts.value(QStringLiteral("lines")).toString(),
              QStringLiteral("Converting giant.png failed.\nThumbnail of giant.png failed.\n"));
    // The file itself went up: the heading says so, and what was not made.
    EXPECT_EQ(facts.value(QStringLiteral("heading")).toString(),
              QStringLiteral("The files were uploaded, but not all of their thumbnails."));
    facts.insert(QStringLiteral("identical"),
                 served.value(QStringLiteral("giant.png")) == Bytes(huge));
    return facts;
}

// A PSD's reduced copy and thumbnail are PNGs: each is sent, and stored by
// the server, under a name that ends in ".png" (the server would otherwise
// store PNG bytes named ".psd" as "….psd.png"), and the record's address,
// which the markup takes, is the file the server stored.
QJsonObject APsdsCopiesAreStoredAsWhatTheyHold(const Target& target) {
    QTemporaryDir dir;
    Magick::Image layers(Magick::Geometry(60, 40), Magick::Color("red"));
    layers.magick("PSD");
    Magick::Blob blob;
    layers.write(&blob);
    const QString psd =
        Written(dir.filePath(QStringLiteral("layers.psd")),
                QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("psd,png");
    settings.Reduction = QStringLiteral("true");
    settings.ReductionSize = QStringLiteral("30");
    settings.ReductionDim = QStringLiteral("width");
    WithThumbnails(settings, 16);
    QMap<QString, QByteArray> served;
    QStringList stored;
    QJsonObject facts = Run(target, {psd}, settings, QStringLiteral("vorn/psd"), &served, &stored);
    EXPECT_EQ(served.keys(),
              (QStringList{QStringLiteral("layers-thumb.png"), QStringLiteral("layers.png")}));
    QStringList endings;
    for (const QString& name : stored)
        endings << name.mid(name.indexOf(QLatin1Char('.')));
    EXPECT_EQ(endings, (QStringList{QStringLiteral(".png"), QStringLiteral(".png")}));
    facts.insert(QStringLiteral("stored endings"), QJsonArray::fromStringList(endings));
    facts.insert(QStringLiteral("thumbnail width"),
                 QImage::fromData(served.value(QStringLiteral("layers-thumb.png"))).width());
    return facts;
}

QJsonObject ARunWhoseOnlyFileFailsIsNotComplete(const Target& target) {
    QTemporaryDir dir;
    const QString denied = Written(dir.filePath(QStringLiteral("x.php")), "<?php\n");
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("jpg,jpeg,png");
    QMap<QString, QByteArray> served;
    QJsonObject facts = Run(target, {denied}, settings, QStringLiteral("vorn/denied"), &served);
    EXPECT_EQ(facts.value(QStringLiteral("heading")).toString(),
              QStringLiteral("Nothing was uploaded."));
    EXPECT_TRUE(facts.value(QStringLiteral("caution")).toBool());
    // The server's own words differ from the stand-in's: only what VORN makes of them counts.
    facts.remove(QStringLiteral("lines"));
    return facts;
}

struct Case {
    const char* Name;
    QJsonObject (*Run)(const Target&);
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.Name;
}

const Case kCases[] = {
    {"UnchangedOriginalArrivesByteForByte", UnchangedOriginalArrivesByteForByte},
    {"TransparencyConvertedToJpegIsWhite", TransparencyConvertedToJpegIsWhite},
    {"AFileThatCannotBeConvertedLeavesNoAsset", AFileThatCannotBeConvertedLeavesNoAsset},
    {"APictureTooLargeToReadGoesUpAsItIs", APictureTooLargeToReadGoesUpAsItIs},
    {"APictureTooLargeForItsThumbnailGoesUpAsItIs", APictureTooLargeForItsThumbnailGoesUpAsItIs},
    {"APsdsCopiesAreStoredAsWhatTheyHold", APsdsCopiesAreStoredAsWhatTheyHold},
    {"ARunWhoseOnlyFileFailsIsNotComplete", ARunWhoseOnlyFileFailsIsNotComplete},
};

QJsonObject OnTheStandIn(const Case& c) {
    StandInServer server;
    server.AddUser(QStringLiteral("admin"), QStringLiteral("Passw0rd-vorn"),
                   QStringLiteral("Passw0rd-vorn-api"));
    Target target;
    target.CGIPath = server.CGIPath();
    target.Site = server.AddSite(QStringLiteral("First"));
    return c.Run(target);
}

class PictureBytesStandIn : public ::testing::TestWithParam<Case> {};
class PictureBytesRealServer : public ::testing::TestWithParam<Case> {};

TEST_P(PictureBytesStandIn, Served) {
    OnTheStandIn(GetParam());
}

TEST_P(PictureBytesRealServer, ServedAndTheStandInAgrees) {
    VORN_NEEDS_REAL_SERVER();
    Target real;
    real.CGIPath = RealServer::CGIPath();
    real.Site = 1;
    ASSERT_TRUE(
        RealServer::SetDirective(QStringLiteral("AutoChangeImageQuality"), QStringLiteral("0")));
    QJsonObject realFacts;
    {
        SCOPED_TRACE("real server");
        realFacts = GetParam().Run(real);
    }
    RealServer::SetDirective(QStringLiteral("AutoChangeImageQuality"), QString());
    QJsonObject standInFacts;
    {
        SCOPED_TRACE("stand-in");
        standInFacts = OnTheStandIn(GetParam());
    }
    EXPECT_EQ(standInFacts, realFacts)
        << "stand-in " << QJsonDocument(standInFacts).toJson().toStdString() << "real server "
        << QJsonDocument(realFacts).toJson().toStdString();
}

INSTANTIATE_TEST_SUITE_P(StandIn, PictureBytesStandIn, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(RealServer, PictureBytesRealServer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
