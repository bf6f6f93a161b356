/*
 * Checks the picture getters in two settings: a temporary application folder that each fixture
 * test fills itself, and the application folder with the shipped pictures. Loaded pictures are
 * kept beyond a single test, so the fixture forgets them after it switches the folder, in both
 * directions, and the plain tests that load shipped pictures forget them first. The fixture tests
 * cover keeping, retrying, worker threads and exact file names; the plain ones hold the picture
 * table against names, sizes and brightness.
 */
#include "texts/Pictures.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// An application folder of its own whose Resources/ the test fills.
class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Saved before the override is set; afterwards AppFolder() could no longer tell which
        // folder TearDown has to put back.
        saved = Platform::AppFolder();
        Platform::SetAppFolderOverride(dir.path());
        // Comes after the switch of folder, since a picture kept from an earlier test would be
        // served in place of the file this test writes.
        Pictures::ForgetLoadedPicturesForTesting();
    }
    void TearDown() override {
        Platform::SetAppFolderOverride(saved);
        Pictures::ForgetLoadedPicturesForTesting();
    }
    QString Resources() const { return dir.filePath(QStringLiteral("Resources")); }
    // Not part of SetUp, so that a test can also run with no Resources/ at all.
    void MakeResources() { ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Resources"))); }
    void PutPicture(const QString& fileName, QColor color = Qt::red) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(Resources() + QLatin1Char('/') + fileName, "PNG"));
    }
    // Writes the bytes as they are, for files that exist but do not decode as a picture.
    void PutBytes(const QString& fileName, const QByteArray& bytes) {
        QFile file(Resources() + QLatin1Char('/') + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
    QString saved; // the folder the test environment set
};
} // namespace

TEST_F(PictureFolder, LoadsOnceAndKeepsThePicture) {
    MakeResources();
    PutPicture(QStringLiteral("SaveIconOff.png"));
    const QPixmap first = SaveIconOff();
    ASSERT_FALSE(first.isNull());
    // A ratio of 2 means two pixels a point: the 8 pixel test picture is shown 4 points wide.
    EXPECT_EQ(first.devicePixelRatio(), 2.0);
    EXPECT_EQ(first.toImage().pixelColor(0, 0), QColor(Qt::red));

    // Later calls serve the kept picture: a changed or removed file is not read again.
    PutPicture(QStringLiteral("SaveIconOff.png"), Qt::blue);
    // Copies of one QPixmap share a cacheKey while a newly loaded one gets another, so equal keys
    // prove that the file was not read again, whatever its colour now is.
    EXPECT_EQ(SaveIconOff().cacheKey(), first.cacheKey());
    ASSERT_TRUE(QFile::remove(Resources() + QStringLiteral("/SaveIconOff.png")));
    EXPECT_EQ(SaveIconOff().cacheKey(), first.cacheKey());
}

TEST_F(PictureFolder, MissingOrUnreadableFileGivesNoPictureAndIsTriedAgain) {
    MakeResources();
    PutPicture(QStringLiteral("General.png"));
    PutBytes(QStringLiteral("PDFIcon.png"), QByteArray("not a picture at all"));
    PutBytes(QStringLiteral("Blue.png"), QByteArray());
    ASSERT_TRUE(QDir(Resources()).mkdir(QStringLiteral("White.png"))); // a folder, not a file

    // Four ways to fail: no file, bytes that do not decode, an empty file, and a folder under the
    // picture's name.
    EXPECT_TRUE(DraftIcon().isNull());
    EXPECT_TRUE(PDFIcon().isNull());
    EXPECT_TRUE(Blue().isNull());
    EXPECT_TRUE(White().isNull());
    EXPECT_FALSE(General().isNull()); // the others are not affected

    // Once the file is in place the next call loads it.
    PutPicture(QStringLiteral("DraftIcon.png"));
    // Replaces the undecodable bytes. Nothing is forgotten in between, so these calls load only
    // because a failed load is not kept.
    PutPicture(QStringLiteral("PDFIcon.png"));
    EXPECT_FALSE(DraftIcon().isNull());
    EXPECT_FALSE(PDFIcon().isNull());
}

TEST_F(PictureFolder, WorkerThreadGetsNoPicture) {
    MakeResources();
    PutPicture(QStringLiteral("CalIcon.png"));
    // Starts as false, so the test fails if the worker never gets to set it.
    bool nullOnWorker = false;
    QThread* worker = QThread::create([&] { nullOnWorker = CalIcon().isNull(); });
    worker->start();
    // The worker writes to a local variable of this function, which may be read only once the
    // thread has finished.
    ASSERT_TRUE(worker->wait(30000));
    delete worker;
    EXPECT_TRUE(nullOnWorker);
    // The null given to the worker is not kept either: the same getter loads the picture on the
    // test's own thread.
    EXPECT_FALSE(CalIcon().isNull());
}

TEST_F(PictureFolder, WithoutResourcesFolderEveryPictureIsNull) {
    // No Resources/ in the application folder.
    EXPECT_TRUE(AboutVurn().isNull());
    EXPECT_TRUE(HTMLIcon().isNull());
    EXPECT_TRUE(Vorn0().isNull());
    EXPECT_TRUE(Entry().isNull());
}

TEST_F(PictureFolder, ControlCharacterNamesAreOpenedExactly) {
    MakeResources();
    // The plain names are other files.
    PutPicture(QStringLiteral("HTMLIcon.png"));
    PutPicture(QStringLiteral("MetaIcon.png"));
    PutPicture(QStringLiteral("DeployIcon.png"));
    // The plain files exist and would load, so a null here shows that the getters do not fall back
    // to the name without the control character.
    EXPECT_TRUE(HTMLIcon().isNull());
    EXPECT_TRUE(MetaIcon().isNull());
    EXPECT_TRUE(DeployIcon().isNull());

    // U+0010 is part of these file names. It stands in front of each, and in MetaIcon's a second
    // time before ".png".
    const QChar dle(0x10);
    PutPicture(dle + QStringLiteral("HTMLIcon.png"));
    PutPicture(dle + QStringLiteral("MetaIcon") + dle + QStringLiteral(".png"));
    PutPicture(dle + QStringLiteral("DeployIcon.png"));
    EXPECT_FALSE(HTMLIcon().isNull());
    EXPECT_FALSE(MetaIcon().isNull());
    EXPECT_FALSE(DeployIcon().isNull());
}

TEST(Pictures, TableNamesTheFiles) {
    const QChar dle(0x10);
    QHash<QString, QString> files;
    for (const Pictures::PictureInfo& picture : Pictures::All())
        files.insert(QLatin1String(picture.name), picture.fileName);
    // A repeated name would overwrite its earlier entry in the hash and leave it smaller than the
    // table.
    EXPECT_EQ(files.size(), Pictures::All().size()); // names are unique
    EXPECT_EQ(files.value("General"), QStringLiteral("General.png"));
    EXPECT_EQ(files.value("NewCaptureIcon"), dle + QStringLiteral("NewCaptureIcon.png"));
    EXPECT_EQ(files.value("DeployIcon"), dle + QStringLiteral("DeployIcon.png"));
    EXPECT_EQ(files.value("DeployIconOff"), dle + QStringLiteral("DeployIconOff.png"));
    EXPECT_EQ(files.value("DeployIconInVisible"), dle + QStringLiteral("DeployIconInVisible.png"));
    EXPECT_EQ(files.value("HTMLIcon"), dle + QStringLiteral("HTMLIcon.png"));
    EXPECT_EQ(files.value("MetaIcon"),
              dle + QStringLiteral("MetaIcon") + dle + QStringLiteral(".png"));
    int withControlCharacter = 0;
    for (const QString& file : files)
        if (file.contains(dle))
            ++withControlCharacter;
    // The six are NewCaptureIcon, the three Deploy pictures, HTMLIcon and MetaIcon, which counts
    // once despite its two characters. Another picture given such a name fails here.
    EXPECT_EQ(withControlCharacter, 6);
}

// The save and deploy segments tell work waiting for them from nothing to do:
// with changes they are drawn as boldly as at creation (and marked), without
// them pale.
TEST(Pictures, SaveAndDeployWithChangesStandOutFromIdle) {
    Pictures::ForgetLoadedPicturesForTesting();
    // Gives the lowest grey value, 0 being black, among the nearly opaque pixels; fainter ones at
    // soft edges would say little about how bold a picture looks. A null picture has no pixels and
    // gives 255.
    const auto darkest = [](const QPixmap& picture) {
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 200)
                    darkest = qMin(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    const struct {
        const char* Name;
        QPixmap AtCreation, WithChanges, Idle;
    } segments[] = {{"save", SaveIcon(), SaveIconOff(), SaveIconInvisible()},
                    {"deploy", DeployIcon(), DeployIconOff(), DeployIconInVisible()}};
    for (const auto& segment : segments) {
        SCOPED_TRACE(segment.Name);
        EXPECT_LE(darkest(segment.WithChanges), darkest(segment.AtCreation));
        // If the picture with changes has 40 as its darkest grey, the idle one must have 101 or
        // more. If the former did not load, its 255 makes this fail, as no grey is above 315.
        EXPECT_GT(darkest(segment.Idle), darkest(segment.WithChanges) + 60);
    }
}

TEST(Pictures, EveryPictureIsShippedAndLoads) {
    // The build draws the pictures into the application folder it assembles.
    Pictures::ForgetLoadedPicturesForTesting();
    for (const Pictures::PictureInfo& picture : Pictures::All()) {
        // Read straight from the file and not through a getter, so the width is in plain pixels.
        QImage image(Platform::ResourceFile(picture.fileName));
        ASSERT_FALSE(image.isNull()) << picture.name;
        // At two pixels a point, a picture of 72 points must be 144 pixels wide in its file.
        EXPECT_EQ(image.width(), picture.points * 2) << picture.name;
    }
    EXPECT_EQ(AboutVurn().deviceIndependentSize().toSize(), QSize(72, 72));
    EXPECT_FALSE(NewCaptureIcon().isNull());
    EXPECT_FALSE(VornBox().isNull());
}
