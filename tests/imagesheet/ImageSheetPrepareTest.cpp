#include "imagesheet/ImageSheetPrepare.h"
#include "platform/ImageFiles.h"

#include "tests/support/Printers.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

using ImageSheetPrepare::Request;
using ImageSheetRules::Shape;

namespace {

// A red left third, a green middle and a blue right third (or top to bottom
// for a portrait), so a crop shows which part it kept.
QImage Bands(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    const bool wide = w >= h;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int k = 0; k < 3; ++k) {
        const QRect band =
            wide ? QRect(k * w / 3, 0, w / 3 + 1, h) : QRect(0, k * h / 3, w, h / 3 + 1);
        painter.fillRect(band, colours[k]);
    }
    return image;
}

class ImageSheetPrepareTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Save(const QString& name, const QImage& image) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }
    Request Make(const QString& source, const QString& target, Shape shape, int w, int h) {
        Request r;
        r.Source = source;
        r.Target = dir.filePath(target);
        r.Shape = shape;
        r.Width = w;
        r.Height = h;
        const QImage original(source);
        r.OrigW = original.width();
        r.OrigH = original.height();
        return r;
    }
};

TEST_F(ImageSheetPrepareTest, TheFourShapes) {
    const QString wide = Save(QStringLiteral("wide.png"), Bands(800, 600));
    const QString tall = Save(QStringLiteral("tall.png"), Bands(600, 800));
    const struct {
        QString source;
        Shape shape;
        int w, h;
        QSize made;
        QColor middle;
    } cases[] = {
        {wide, Shape::Resample, 400, 300, {400, 300}, Qt::green},
        {wide, Shape::Square, 300, 300, {300, 300}, Qt::green},
        {tall, Shape::Square, 150, 150, {150, 150}, Qt::green},
        // A square at full scale is the middle of the image.
        {wide, Shape::Square, 600, 600, {600, 600}, Qt::green},
    };
    for (const auto& c : cases) {
        const auto result =
            ImageSheetPrepare::Prepare(Make(c.source, "out.png", c.shape, c.w, c.h));
        ASSERT_TRUE(result.OK());
        const QImage made(result.File);
        EXPECT_EQ(made.size(), c.made) << c.w;
        EXPECT_EQ(QColor(made.pixel(made.width() / 2, made.height() / 2)), c.middle);
        // The crop keeps the middle: the corners are no longer of the
        // outer bands' full width for the square ones.
        if (c.shape == Shape::Square) {
            const QColor corner(made.pixel(1, 1));
            EXPECT_NE(corner, QColor(Qt::white));
        }
    }
    // The square of the 800 x 600 picture keeps a red edge of 800/3 - 100 px
    // scaled by 1/2: about 83 px.
    const auto square = ImageSheetPrepare::Prepare(Make(wide, "sq.png", Shape::Square, 300, 300));
    const QImage made(square.File);
    EXPECT_EQ(QColor(made.pixel(70, 150)), QColor(Qt::red));
    EXPECT_EQ(QColor(made.pixel(100, 150)), QColor(Qt::green));
}

// At full scale the file is copied as it is, replacing an older one.
TEST_F(ImageSheetPrepareTest, ACopyIsByteIdentical) {
    const QString photo = Save(QStringLiteral("photo.jpg"), Bands(300, 200));
    TestFiles::Write(dir.filePath(QStringLiteral("copy.jpg")), "older");
    const auto result = ImageSheetPrepare::Prepare(Make(photo, "copy.jpg", Shape::Copy, 1, 1));
    ASSERT_TRUE(result.OK());
    EXPECT_EQ(TestFiles::Read(result.File), TestFiles::Read(photo));

    // The copy is the owner's alone, whatever mode the picture has.
    QFile::setPermissions(photo, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                     QFileDevice::WriteUser | QFileDevice::ExeUser |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const auto again = ImageSheetPrepare::Prepare(Make(photo, "open.jpg", Shape::Copy, 1, 1));
    ASSERT_TRUE(again.OK());
    EXPECT_EQ(QFile::permissions(again.File) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A resample or square that changes nothing (full size, the same format) is a
// copy too; another format or size is written anew.
TEST_F(ImageSheetPrepareTest, ShapesThatChangeNothingKeepTheBytes) {
    const QString photo = Save(QStringLiteral("full.jpg"), Bands(300, 200));
    const QString square = Save(QStringLiteral("square.png"), Bands(120, 120));
    const struct {
        QString Source;
        const char* Target;
        Shape Kind;
        int W, H;
        bool Same;
    } cases[] = {
        {photo, "r.jpg", Shape::Resample, 300, 200, true},
        {square, "s.png", Shape::Square, 120, 120, true},
        {photo, "r.png", Shape::Resample, 300, 200, false},
        {photo, "smaller.jpg", Shape::Resample, 299, 199, false},
        {photo, "s.jpg", Shape::Square, 200, 200, false},
    };
    for (const auto& c : cases) {
        const auto result = ImageSheetPrepare::Prepare(Make(c.Source, c.Target, c.Kind, c.W, c.H));
        ASSERT_TRUE(result.OK()) << c.Target;
        EXPECT_EQ(TestFiles::Read(result.File) == TestFiles::Read(c.Source), c.Same) << c.Target;
    }
}

// The bytes are of the type the name says: a scaled GIF stays a GIF; a type
// that cannot be written gives no file rather than PNG bytes under its name.
TEST_F(ImageSheetPrepareTest, TheBytesMatchTheName) {
    const QString gif = dir.filePath(QStringLiteral("anim.gif"));
    ASSERT_TRUE(ImageFiles::Write(Bands(200, 100), gif, QStringLiteral("gif")));
    const auto scaled =
        ImageSheetPrepare::Prepare(Make(gif, "anim-thumb.gif", Shape::Resample, 100, 50));
    ASSERT_TRUE(scaled.OK());
    EXPECT_EQ(TestFiles::Read(scaled.File).left(3), QByteArray("GIF"));
    EXPECT_EQ(QImage(scaled.File).size(), QSize(100, 50));

    const QString png = Save(QStringLiteral("p.png"), Bands(200, 100));
    EXPECT_FALSE(ImageSheetPrepare::Prepare(Make(png, "p.psd", Shape::Resample, 100, 50)).OK());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.psd"))));
}

TEST_F(ImageSheetPrepareTest, NoFileFromWhatCannotBeMade) {
    const QString png = Save(QStringLiteral("p.png"), Bands(200, 100));
    EXPECT_FALSE(ImageSheetPrepare::Prepare(Make(png, "a.png", Shape::Resample, 0, 50)).OK());
    EXPECT_FALSE(ImageSheetPrepare::Prepare(Make(png, "b.png", Shape::Square, 300, 300)).OK());
    const QString broken =
        TestFiles::Write(dir.filePath(QStringLiteral("broken.png")), "not a png");
    Request r = Make(png, "c.png", Shape::Resample, 100, 50);
    r.Source = broken;
    EXPECT_FALSE(ImageSheetPrepare::Prepare(r).OK());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.png"))));
}

} // namespace
