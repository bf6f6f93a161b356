#include "uploads/UploadPrepare.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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

} // namespace
