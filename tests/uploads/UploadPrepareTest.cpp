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

#include <algorithm>
#include <functional>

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
    steps.ErrorUnreadable = "[_1] is no picture.";

    const QString work = dir.filePath("run");
    const auto run = UploadPrepare::Prepare({a, text, b, broken.fileName()}, settings, work, steps);
    // A file named as a picture that is none is not sent.
    ASSERT_EQ(run.Uploads.size(), 5);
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
    EXPECT_EQ(run.UploadPaths,
              (QStringList{"up/a.png", "up/a.png", "up/notes.txt", "up/a.png", "up/a.png"}));
    EXPECT_EQ(run.ThumbnailMap.size(), 2);
    EXPECT_EQ(run.ThumbnailMap.value(QDir::toNativeSeparators(run.Uploads[1])).toString(),
              QDir::toNativeSeparators(run.Uploads[0]));
    EXPECT_EQ(run.Errors, (QStringList{"broken.png is no picture.\n"}));
    EXPECT_EQ(run.NotSent, run.Errors);
    EXPECT_FALSE(run.FileMap.contains(QDir::toNativeSeparators(broken.fileName())));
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

// A file that is no picture goes nowhere, and its line says why; a picture
// that cannot be converted goes as it is, with the conversion's line.
TEST(UploadPrepareTest, NoPictureIsNotSentAndAPictureThatCannotBeConvertedGoesAsItIs) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage small(4, 4, QImage::Format_RGB32);
        small.fill(Qt::green);
        small.save(&buffer, "PNG");
    }
    const QString good = write("good.png", png);
    const QString empty = write("empty.jpg", QByteArray());
    const QString text = write("x.png", "plain text, no picture\n");
    const QString huge = write("huge.png", TestPictures::WithClaimedSize(png, 20000, 20000));
    ASSERT_EQ(QImageReader(huge).size(), QSize(20000, 20000)) << "the header claims its size";

    UploadPrepare::Settings settings;
    settings.Extensions = "png,jpg";
    settings.ConvertFrom = "png";
    settings.ConvertTo = "jpeg";
    settings.Reduction = "true";
    settings.ReductionSize = "300";
    settings.ReductionDim = "auto";
    UploadPrepare::Steps steps;
    steps.ErrorConverting = "converting [_1].";
    steps.ErrorEmpty = "[_1] is empty.";
    steps.ErrorUnreadable = "[_1] is no picture.";
    steps.ErrorTooLarge = "[_1] is [_2].";
    const auto run =
        UploadPrepare::Prepare({empty, text, good, huge}, settings, dir.filePath("run"), steps);
    ASSERT_EQ(run.Uploads.size(), 2);
    EXPECT_EQ(QFileInfo(run.Uploads[0]).fileName(), "good.jpeg");
    // Too large to read: the picture itself, under its own upload path.
    EXPECT_EQ(run.Uploads[1], huge);
    EXPECT_EQ(run.FileMap.size(), 2);
    EXPECT_EQ(run.NotSent, (QStringList{"empty.jpg is empty.\n", "x.png is no picture.\n"}));
    EXPECT_EQ(run.Errors, run.NotSent + QStringList{"converting huge.png.\n"});

    // A readable picture whose conversion cannot be written (the run's folder
    // is a plain file) goes as it is too.
    const auto failed = UploadPrepare::Prepare({good}, settings, write("not a folder", ""), steps);
    EXPECT_EQ(failed.Uploads, QStringList{good});
    EXPECT_TRUE(failed.NotSent.isEmpty());
    EXPECT_EQ(failed.Errors, QStringList{"converting good.png.\n"});
}

// A picture is read only where its pixels are needed. A picture whose pixels
// cannot be had (too large to read, or in a format without a reader here)
// goes as it is, with the line of each step that needed them. A file that is
// no picture (no bytes, or no picture in a format Qt reads) is never sent;
// one in another format whose first bytes are no picture's goes as it is
// only where nothing asks for its pixels. A caller that takes pictures only
// refuses what is none in any case.
TEST(UploadPrepareTest, APictureIsReadOnlyWhereItsPixelsAreNeeded) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // 12000 x 10000: above the limit of 100 megapixels, its header readable.
    const QString huge = write("huge.png", TestPictures::PalettePng(12000, 10000));
    const QString text = write("x.png", "plain text, no picture\n");
    const QString empty = write("none.jpg", QByteArray());
    const QString notes = write("notes.txt", "text\n");
    // Not among the pictures of the settings: never read, whatever its size.
    const QString other = write("huge.webp", TestPictures::PalettePng(12000, 10000));
    // Among the pictures of the settings, in a format Qt has no reader for here.
    const QString heic = write("photo.heic", QByteArray("\0\0\0\x18"
                                                        "ftypheic\0\0\0\0mif1heic",
                                                        24));
    // Named so, but its bytes are no picture's.
    const QString fake = write("fake.heic", "plain text, no picture\n");
    const QStringList files{huge, text, empty, notes, other, heic, fake};

    UploadPrepare::Steps steps;
    steps.ErrorConverting = "converting [_1].";
    steps.ErrorCreatingThumbnail = "thumbnail of [_1].";
    steps.ErrorEmpty = "[_1] is empty.";
    steps.ErrorUnreadable = "[_1] is no picture.";
    steps.ErrorTooLarge = "[_1] is [_2].";
    const QString textLine = "x.png is no picture.\n";
    const QString emptyLine = "none.jpg is empty.\n";
    const QString notesLine = "notes.txt is no picture.\n";
    const QString fakeLine = "fake.heic is no picture.\n";

    struct Case {
        const char* Name;
        std::function<void(UploadPrepare::Settings&)> Set;
        QStringList Refused; // their lines; every other file goes up as it is
        QStringList Lines;   // all lines of the run, in the order of the files
        int ThumbnailsWanted;
    };
    const Case cases[] = {
        {"nothing asked",
         [](UploadPrepare::Settings&) {},
         {textLine, emptyLine},
         {textLine, emptyLine},
         0},
        {"a conversion",
         [](UploadPrepare::Settings& s) {
             s.ConvertFrom = "png,jpg";
             s.ConvertTo = "jpeg";
         },
         {textLine, emptyLine},
         {"converting huge.png.\n", textLine, emptyLine},
         0},
        // The size of the HEIC is not known: the reduction may be due.
        {"a reduction due",
         [](UploadPrepare::Settings& s) {
             s.Reduction = "true";
             s.ReductionSize = "4000";
         },
         {textLine, emptyLine, fakeLine},
         {"converting huge.png.\n", textLine, emptyLine, "converting photo.heic.\n", fakeLine},
         0},
        {"a reduction not due",
         [](UploadPrepare::Settings& s) {
             s.Reduction = "true";
             s.ReductionSize = "20000";
         },
         {textLine, emptyLine, fakeLine},
         {textLine, emptyLine, "converting photo.heic.\n", fakeLine},
         0},
        {"a thumbnail",
         [](UploadPrepare::Settings& s) {
             s.Thumbnail = "true";
             s.ThumbnailSize = "100";
         },
         {textLine, emptyLine, fakeLine},
         {"thumbnail of huge.png.\n", textLine, emptyLine, "thumbnail of photo.heic.\n", fakeLine},
         2},
        {"pictures only",
         [](UploadPrepare::Settings& s) { s.PicturesOnly = true; },
         {textLine, emptyLine, notesLine, fakeLine},
         {textLine, emptyLine, notesLine, fakeLine},
         0},
    };
    for (const Case& c : cases) {
        UploadPrepare::Settings settings;
        settings.Extensions = "png,jpg,heic";
        settings.ReductionDim = "width";
        settings.ThumbnailDim = "width";
        settings.ThumbnailSquare = "false";
        c.Set(settings);
        const auto run = UploadPrepare::Prepare(files, settings, dir.filePath(c.Name), steps);
        EXPECT_EQ(run.NotSent, c.Refused) << c.Name;
        EXPECT_EQ(run.Errors, c.Lines) << c.Name;
        QStringList sent;
        for (const QString& file : files)
            if (std::none_of(c.Refused.begin(), c.Refused.end(), [&](const QString& line) {
                    return line.startsWith(QFileInfo(file).fileName() + " ");
                }))
                sent << file;
        // Sent as they are: the files themselves, no copy, no thumbnail.
        EXPECT_EQ(run.Uploads, sent) << c.Name;
        EXPECT_EQ(run.Files, sent.size()) << c.Name;
        EXPECT_EQ(run.ThumbnailsWanted, c.ThumbnailsWanted) << c.Name;
    }
}

} // namespace
