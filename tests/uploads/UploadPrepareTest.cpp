#include "uploads/UploadPrepare.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

QString Save(const QTemporaryDir& dir, const QString& name, int w, int h) {
    QDir().mkpath(QFileInfo(dir.filePath(name)).path());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(dir.filePath(name)));
    return dir.filePath(name);
}

TEST(UploadPrepareTest, SameNamedFilesKeepTheirOwnCopiesAndThumbnailsFollowTheirFiles) {
    QTemporaryDir dir;
    const QString a = Save(dir, "one/a.png", 1000, 500);
    const QString b = Save(dir, "two/a.png", 400, 800);
    const QString text = dir.filePath("notes.txt");
    QFile(text).open(QIODevice::WriteOnly);
    QFile broken(dir.filePath("broken.png"));
    broken.open(QIODevice::WriteOnly);
    broken.write("no picture");
    broken.close();

    UploadPrepare::Settings settings;
    settings.Extensions = "png,jpg";
    settings.Reduction = "true";
    settings.ReductionSize = "600";
    settings.ReductionDim = "auto";
    settings.Thumbnail = "TRUE";
    settings.ThumbnailSize = "100";
    settings.ThumbnailDim = "auto";
    settings.ThumbnailSquare = "true";
    UploadPrepare::Steps steps;
    steps.UploadPath = [](const QString& name) { return QStringLiteral("up/") + name; };
    steps.ErrorConverting = "converting [_1].";
    steps.ErrorCreatingThumbnail = "thumbnail of [_1].";

    const QString work = dir.filePath("run");
    const auto run = UploadPrepare::Prepare({a, text, b, broken.fileName()}, settings, work, steps);
    ASSERT_EQ(run.Uploads.size(), 6);
    // Converted copies and thumbnails, and their folders, are the owner's alone.
    for (const QString& upload : run.Uploads) {
        if (!upload.startsWith(work))
            continue;
        EXPECT_TRUE(TestFiles::OwnerOnly(upload)) << upload.toStdString();
        EXPECT_TRUE(TestFiles::OwnerOnly(QFileInfo(upload).absolutePath())) << upload.toStdString();
    }
    EXPECT_EQ(QFileInfo(run.Uploads[0]).fileName(), "a.png");
    EXPECT_EQ(QImage(run.Uploads[0]).size(), QSize(600, 300));
    EXPECT_EQ(QFileInfo(run.Uploads[1]).fileName(), "a-thumb.png");
    EXPECT_EQ(QImage(run.Uploads[1]).size(), QSize(100, 100));
    EXPECT_EQ(run.Uploads[2], text);
    EXPECT_EQ(QImage(run.Uploads[3]).size(), QSize(300, 600));
    EXPECT_NE(run.Uploads[0], run.Uploads[3]);
    EXPECT_EQ(QImage(run.Uploads[4]).size(), QSize(100, 100));
    EXPECT_EQ(run.Uploads[5], broken.fileName());
    EXPECT_EQ(run.UploadPaths, (QStringList{"up/a.png", "up/a.png", "up/notes.txt", "up/a.png",
                                            "up/a.png", "up/broken.png"}));
    EXPECT_EQ(run.ThumbnailMap.size(), 2);
    EXPECT_EQ(run.ThumbnailMap.value(QDir::toNativeSeparators(run.Uploads[1])).toString(),
              QDir::toNativeSeparators(run.Uploads[0]));
    EXPECT_EQ(run.Errors, (QStringList{"thumbnail of broken.png.\n"}));
    // The originals are untouched.
    EXPECT_EQ(QImage(a).size(), QSize(1000, 500));
}

// A conversion to the picture's own format changes only the name: the bytes
// go up as they are. A picture upright only by its orientation tag is turned
// where orientations are normalised, and kept as it is where they are not.
TEST(UploadPrepareTest, AConversionThatChangesNothingKeepsTheBytes) {
    QTemporaryDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    const auto read = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    const QString plain = write("plain.jpg", jpeg);
    const QString turned = write("turned.jpg", TestPictures::WithOrientation6(jpeg));
    UploadPrepare::Settings settings;
    settings.Extensions = "jpg,jpeg";
    settings.ConvertFrom = "jpg";
    settings.ConvertTo = "jpeg";
    settings.Reduction = "true";
    settings.ReductionSize = "4000";
    for (const char* normalize : {"true", "false"}) {
        settings.NormalizeOrientation = QString::fromLatin1(normalize);
        const auto run = UploadPrepare::Prepare({plain, turned}, settings,
                                                dir.filePath(QStringLiteral("run-") + normalize),
                                                UploadPrepare::Steps());
        ASSERT_EQ(run.Uploads.size(), 2) << normalize;
        EXPECT_TRUE(run.Errors.isEmpty()) << normalize;
        EXPECT_EQ(QFileInfo(run.Uploads[0]).fileName(), "plain.jpeg");
        EXPECT_EQ(read(run.Uploads[0]), jpeg) << normalize;
        EXPECT_EQ(read(run.Uploads[1]) == read(turned), QLatin1String(normalize) == "false")
            << normalize;
        QImageReader reader(run.Uploads[1]);
        reader.setAutoTransform(true);
        EXPECT_EQ(reader.read().size(), QSize(20, 40)) << normalize; // upright either way
    }
}

} // namespace
