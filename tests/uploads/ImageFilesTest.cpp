#include "platform/ImageFiles.h"
#include "platform/PdfStructure.h"
#include "tests/support/TestPictures.h"
#include "uploads/Resizer.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

QByteArray JpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and header chunk claiming the given size, and no pixels.
QByteArray PngHeader(quint32 width, quint32 height) {
    QByteArray body("IHDR");
    char be[4];
    qToBigEndian(width, be);
    body.append(be, 4);
    qToBigEndian(height, be);
    body.append(be, 4);
    body.append("\x08\x06\0\0\0", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian(quint32(13), be);
    png.append(be, 4);
    png += body;
    qToBigEndian(Crc32(body), be);
    png.append(be, 4);
    // An empty data chunk, so that readers find the header complete.
    png.append(QByteArray(4, '\0'));
    png.append("IDAT");
    qToBigEndian(Crc32("IDAT"), be);
    png.append(be, 4);
    return png;
}

// Three bands, red, green and blue, along the longer side.
QImage ThreeBands(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    const bool wide = w >= h;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int band = 0; band < 3; ++band) {
        const QRect rect =
            wide ? QRect(band * w / 3, 0, w / 3, h) : QRect(0, band * h / 3, w, h / 3);
        painter.fillRect(rect, colours[band]);
    }
    return image;
}

bool Near(QRgb pixel, QColor want) {
    return std::abs(qRed(pixel) - want.red()) < 40 && std::abs(qGreen(pixel) - want.green()) < 40 &&
           std::abs(qBlue(pixel) - want.blue()) < 40;
}

class ImageFilesTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString Save(const QString& name, const QImage& image) const {
        EXPECT_TRUE(image.save(Path(name)));
        return Path(name);
    }
    QString Magick(const QString& name, const char* coder) const {
        Magick::Image image(Magick::Geometry(30, 10), Magick::Color("red"));
        image.magick(coder);
        Magick::Blob blob;
        image.write(&blob);
        return Write(name,
                     QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    }
    QString OrientedJpeg() const {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
        return Write("turned.jpg", TestPictures::WithOrientation6(JpegBytes(image)));
    }
    QTemporaryDir dir;
};

TEST_F(ImageFilesTest, SizesAreUprightAndReadFromTheHeader) {
    EXPECT_EQ(ImageFiles::UprightSize(OrientedJpeg()), QSize(20, 40));
    EXPECT_EQ(Resizer::ImageSize(OrientedJpeg()), (QStringList{"20", "40"}));
    EXPECT_EQ(ImageFiles::UprightSize(Magick("a.psd", "PSD")), QSize(30, 10));
    EXPECT_EQ(ImageFiles::UprightSize(Write("big.png", PngHeader(10000, 10000))),
              QSize(10000, 10000));
    EXPECT_EQ(Resizer::ImageSize(Path("missing.png")), (QStringList{"", ""}));

    QPdfWriter writer(Path("two.pdf"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    {
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 2000, 2000), Qt::red);
        writer.newPage();
        painter.drawText(100, 100, "second");
    }
    EXPECT_TRUE(ImageFiles::IsPdf(Path("two.pdf")));
    EXPECT_EQ(ImageFiles::UprightSize(Path("two.pdf")), QSize(595, 842));
}

TEST_F(ImageFilesTest, HostileAndDamagedFilesGiveNoResult) {
    const QString huge = Write("huge.png", PngHeader(100000, 100000));
    EXPECT_EQ(ImageFiles::UprightSize(huge), std::nullopt);
    EXPECT_TRUE(ImageFiles::ReadUpright(huge).isNull());
    EXPECT_EQ(Resizer::ConvertToThumbnail(huge, 100, -1, Path("t.png"), false), QString());

    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString cut = Write("cut.jpg", JpegBytes(image).left(120));
    EXPECT_EQ(Resizer::ConvertToThumbnail(cut, 10, 10, Path("cut-thumb.jpg"), false), QString());
    EXPECT_EQ(Resizer::ConvertToThumbnail(Write("text.png", "not a picture"), 10, 10, Path("x.png"),
                                          true),
              QString());
    EXPECT_FALSE(QFile::exists(Path("x.png")));
    // Script-like names do not change what Magick++ reads.
    const QString psd = Magick("msl:a[0].psd", "PSD");
    EXPECT_EQ(ImageFiles::UprightSize(psd), QSize(30, 10));
}

// A picture whose pixels cannot be had (its header claims more than the
// limit, or its first bytes are those of a format without a reader here) is
// told apart from a file that is no picture. A format with a reader here is
// judged by that reader alone.
TEST_F(ImageFilesTest, APictureWithoutPixelsIsToldFromNoPicture) {
    using ImageFiles::Failure;
    const auto box = [](const char* brands, int size) {
        QByteArray bytes(4, '\0');
        qToBigEndian(quint32(size), bytes.data());
        return bytes + QByteArray("ftyp") + QByteArray(brands, size - 8);
    };
    struct Case {
        const char* Name;
        QByteArray Bytes;
        Failure Why;
        QSize Size;
    };
    const Case cases[] = {
        {"png.png", PngHeader(11000, 11000), Failure::TooLarge, QSize(11000, 11000)},
        {"photo.heic", box("heic\0\0\0\0mif1heic", 24), Failure::NoReader, {}},
        {"by-brand.heif", box("xxxx\0\0\0\0mif1", 20), Failure::NoReader, {}},
        {"photo.avif", box("avif\0\0\0\0avifmif1", 24), Failure::NoReader, {}},
        {"photo.jxl", QByteArray("\xff\x0a\xfa\x7f\x01\x90\x08", 7), Failure::NoReader, {}},
        {"photo.jp2", QByteArray("\0\0\0\x0cjP  \r\n\x87\n\0\0\0\x14", 16), Failure::NoReader, {}},
        // A bare JPEG 2000 codestream: SOC, then SIZ.
        {"photo.j2k", QByteArray("\xff\x4f\xff\x51\0\x2f\0\0", 8), Failure::NoReader, {}},
        // A film in the same container, and text, are no pictures.
        {"film.heic", box("isom\0\0\0\0isomavc1", 24), Failure::NotAPicture, {}},
        {"text.heic", "plain text, no picture\n", Failure::NotAPicture, {}},
        // A PNG's signature followed by no header.
        {"cut.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + "rest", Failure::NotAPicture, {}},
    };
    for (const Case& c : cases) {
        const ImageFiles::Inspection seen = ImageFiles::Inspect(Write(c.Name, c.Bytes));
        EXPECT_EQ(seen.Why, c.Why) << c.Name;
        EXPECT_EQ(seen.Size, c.Size) << c.Name;
    }
}

TEST_F(ImageFilesTest, ThumbnailsFollowTheAspectRatioAndCropTheMiddle) {
    const QString wide = Save("wide.png", ThreeBands(300, 100));
    const QString tall = Save("tall.png", ThreeBands(100, 300));
    struct Case {
        QString source;
        int w, h;
        bool square;
        QSize size;
        QColor left, middle, right;
    };
    const Case cases[] = {
        {wide, 150, -1, false, {150, 50}, Qt::red, Qt::green, Qt::blue},
        {wide, -1, 20, false, {60, 20}, Qt::red, Qt::green, Qt::blue},
        {wide, 60, 60, true, {60, 60}, Qt::green, Qt::green, Qt::green},
        {tall, 60, 60, true, {60, 60}, Qt::green, Qt::green, Qt::green},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString target = Path(QStringLiteral("out%1.png").arg(n++));
        ASSERT_EQ(Resizer::ConvertToThumbnail(c.source, c.w, c.h, target, c.square), target);
        const QImage out(target);
        ASSERT_EQ(out.size(), c.size) << target.toStdString();
        const int y = out.height() / 2;
        EXPECT_TRUE(Near(out.pixel(1, y), c.left)) << n;
        EXPECT_TRUE(Near(out.pixel(out.width() / 2, y), c.middle)) << n;
        EXPECT_TRUE(Near(out.pixel(out.width() - 2, y), c.right)) << n;
    }
    // The tall picture's crop keeps the middle band along its height too.
    const QImage crop(Path("out3.png"));
    EXPECT_TRUE(Near(crop.pixel(30, 1), Qt::green));
    EXPECT_TRUE(Near(crop.pixel(30, 58), Qt::green));
}

// A picture of two palette colours keeps them when it is scaled down.
TEST_F(ImageFilesTest, APaletteThumbnailKeepsItsColours) {
    const QString orange = Path("orange.png");
    {
        QFile file(orange);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TestPictures::PalettePng(200, 100));
    }
    const QString target = Path("orange-thumb.png");
    ASSERT_EQ(Resizer::ConvertToThumbnail(orange, 50, -1, target, false), target);
    const QImage out(target);
    ASSERT_EQ(out.size(), QSize(50, 25));
    EXPECT_TRUE(Near(out.pixel(25, 12), QColor(255, 165, 0)));
    EXPECT_TRUE(
        Near(ImageFiles::ReadScaled(orange, QSize(20, 20)).pixel(10, 5), QColor(255, 165, 0)));
}

TEST_F(ImageFilesTest, CopiesAreWrittenUprightWithoutATag) {
    const QString target = Path("turned-thumb.jpg");
    ASSERT_EQ(Resizer::ConvertToThumbnail(OrientedJpeg(), 10, -1, target, false), target);
    QImageReader reader(target);
    reader.setAutoTransform(false);
    const QImage out = reader.read();
    ASSERT_EQ(out.size(), QSize(10, 20));
    EXPECT_TRUE(Near(out.pixel(5, 2), Qt::red));
    EXPECT_TRUE(Near(out.pixel(5, 17), Qt::blue));
    EXPECT_EQ(ImageFiles::UprightSize(target), QSize(10, 20));
}

// What needs no change goes on byte for byte; a new size, another format or
// a turn is a change and is written anew.
TEST_F(ImageFilesTest, AnUnchangedPictureIsCopiedByteForByte) {
    QImage photo = ThreeBands(90, 30);
    const QString jpeg = Write("photo.jpg", JpegBytes(photo));
    const QString png = Save("bands.png", photo);
    const QString gif = Magick("red.gif", "GIF");
    const QString turned = OrientedJpeg();
    const auto bytes = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    struct Case {
        QString Source;
        int Width, Height;
        const char* Target;
        bool Same;
    } cases[] = {
        {jpeg, 90, 30, "same.jpg", true},
        {jpeg, 90, -1, "same.JPEG", true},  // another name of the same format
        {jpeg, -1, 30, "same-h.jpg", true}, // the other side set
        {png, 90, 30, "same.png", true},
        {gif, 30, 10, "same.gif", true},
        {jpeg, 89, -1, "smaller.jpg", false},
        {jpeg, 90, 30, "other.png", false},
        {png, 90, 30, "other.jpg", false},
        {turned, 20, 40, "upright.jpg", false}, // the turn is a change
        {jpeg, 90, 31, "stretched.jpg", false},
    };
    for (const Case& c : cases) {
        const QString target = Path(QString::fromLatin1(c.Target));
        ASSERT_EQ(Resizer::ConvertToThumbnail(c.Source, c.Width, c.Height, target, false), target)
            << c.Target;
        EXPECT_EQ(bytes(target) == bytes(c.Source), c.Same) << c.Target;
        EXPECT_TRUE(ImageFiles::UprightSize(target).has_value()) << c.Target;
    }
    // Where orientations are not normalised, a picture upright by its tag
    // alone is no change: the copy keeps the tag.
    const QString kept = Path("kept-turned.jpg");
    ASSERT_EQ(Resizer::ConvertToThumbnail(turned, 20, 40, kept, false, true), kept);
    EXPECT_EQ(bytes(kept), bytes(turned));
    EXPECT_EQ(ImageFiles::UprightSize(kept), QSize(20, 40));
    ASSERT_FALSE(
        Resizer::ConvertToThumbnail(turned, 10, 20, Path("half.jpg"), false, true).isEmpty());
    EXPECT_NE(bytes(Path("half.jpg")), bytes(turned));
    // A square crop of a square picture at its size is no change either; of
    // another shape it is.
    const QString square = Save("square.png", ThreeBands(40, 40));
    ASSERT_FALSE(Resizer::ConvertToThumbnail(square, 40, 40, Path("sq.png"), true).isEmpty());
    EXPECT_EQ(bytes(Path("sq.png")), bytes(square));
    ASSERT_FALSE(Resizer::ConvertToThumbnail(png, 30, 30, Path("crop.png"), true).isEmpty());
    EXPECT_EQ(ImageFiles::UprightSize(Path("crop.png")), QSize(30, 30));
}

// Transparent pictures written as JPEG show white where they were clear, as
// on a page; formats that keep transparency keep it.
TEST_F(ImageFilesTest, TransparencyBecomesWhiteInAJpeg) {
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QPainter(&clear).fillRect(10, 10, 20, 20, Qt::red);
    const QString png = Save("clear.png", clear);
    const QString gif = Path("clear.gif");
    ASSERT_TRUE(ImageFiles::Write(clear, gif, "gif"));
    for (const QString& source : {png, gif}) {
        const QString converted =
            Path(QFileInfo(source).baseName() + "-" + QFileInfo(source).suffix() + ".jpg");
        ASSERT_EQ(Resizer::ConvertToThumbnail(source, 40, 40, converted, false), converted);
        const QImage full(converted);
        EXPECT_TRUE(Near(full.pixel(0, 0), Qt::white)) << converted.toStdString();
        EXPECT_TRUE(Near(full.pixel(20, 20), Qt::red)) << converted.toStdString();
        const QString thumb = Path(QFileInfo(source).suffix() + "-thumb.jpg");
        ASSERT_EQ(Resizer::ConvertToThumbnail(source, 10, -1, thumb, false), thumb);
        EXPECT_TRUE(Near(QImage(thumb).pixel(0, 0), Qt::white)) << thumb.toStdString();
    }
    ASSERT_TRUE(ImageFiles::Write(clear, Path("direct.jpg"), "jpeg"));
    EXPECT_TRUE(Near(QImage(Path("direct.jpg")).pixel(39, 39), Qt::white));
    const QString keeps = Path("keeps.png");
    ASSERT_EQ(Resizer::ConvertToThumbnail(png, 20, -1, keeps, false), keeps);
    EXPECT_EQ(qAlpha(QImage(keeps).pixel(0, 0)), 0);
}

TEST_F(ImageFilesTest, FormatsFollowTheDestination) {
    const QString source = Save("s.png", ThreeBands(90, 30));
    const QString psd = Magick("p.psd", "PSD");
    struct Case {
        QString source;
        const char* name;
        QByteArray format;
        const char* written; // the name the copy is written under
    };
    // A format that is not written gives a PNG, named so.
    const Case cases[] = {
        {source, "a.JPG", "jpeg", "a.JPG"},         {source, "a.gif", "gif", "a.gif"},
        {source, "a.bmp", "bmp", "a.bmp"},          {source, "a.tiff", "tiff", "a.tiff"},
        {source, "a.what", "png", "a.png"},         {psd, "p.png", "png", "p.png"},
        {psd, "p-thumb.psd", "png", "p-thumb.png"}, {source, "noext", "png", "noext.png"},
    };
    for (const Case& c : cases) {
        const QString written = Path(c.written);
        ASSERT_EQ(Resizer::ConvertToThumbnail(c.source, 30, -1, Path(c.name), false), written)
            << c.name;
        QImageReader reader(written);
        EXPECT_EQ(reader.format(), c.format) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(Path("p-thumb.psd")));
    EXPECT_EQ(ImageFiles::UprightSize(Magick("m.gif", "GIF")), QSize(30, 10));
}

TEST_F(ImageFilesTest, APdfGivesItsFirstPage) {
    QPdfWriter writer(Path("two.pdf"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    {
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::red);
        writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::blue);
    }
    const QString target = Path("two-thumb.png");
    ASSERT_EQ(Resizer::ConvertToThumbnail(Path("two.pdf"), 300, -1, target, false), target);
    const QImage out(target);
    EXPECT_EQ(out.width(), 300);
    EXPECT_TRUE(Near(out.pixel(150, out.height() / 2), Qt::red));
}

} // namespace

namespace {

// Pictures above 64 megapixels need more than Qt's own 256 MB allocation
// limit; they are read whole, and reduced at a reduced scale.
// Damaged TIFF files, one after another: the first would once have gone to
// Magick++, whose TIFF coder then made libtiff abort on the second in Qt's
// reader.
TEST_F(ImageFilesTest, DamagedTiffFilesGiveNoResultOneAfterAnother) {
    const QString first = Write("first.tif", QByteArray("II*\0\x08\0\0\0garbage", 15));
    EXPECT_EQ(ImageFiles::UprightSize(first), std::nullopt);
    EXPECT_TRUE(ImageFiles::ReadUpright(first).isNull());
    const QString second =
        Write("second.tif", QByteArray::fromBase64("TU0AKlJJxgAADwAAAAAAAADyAAkA"));
    EXPECT_EQ(ImageFiles::UprightSize(second), std::nullopt);
    EXPECT_TRUE(ImageFiles::ReadUpright(second).isNull());
}

// A GIF whose frame is 4 x 4 on a screen of 8452 x 4: the reduced reading
// still fits the bounds asked for.
TEST_F(ImageFilesTest, AHeaderThatUnderstatesThePictureStillGivesTheBounds) {
    const QString gif = Write(
        "long.gif",
        QByteArray::fromBase64("R0lGODlhBCEEAPAAAACAAAAAACH5BAAAAAAALAAAAAAEAAQAAAIEhI8JBQA7"));
    const QImage read = ImageFiles::ReadScaled(gif, QSize(64, 64));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(64, 1));
}

// A page tree whose "/Kids" lead back to itself: the PDF reader would never
// return, so the file is refused before it is loaded.
TEST_F(ImageFilesTest, APdfWhosePagesLoopIsRefused) {
    const QByteArray loop = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "3 0 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\n"
                            "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    const QString path = Write("loop.pdf", loop);
    EXPECT_EQ(ImageFiles::UprightSize(path), std::nullopt);
    EXPECT_TRUE(ImageFiles::ReadScaled(path, QSize(48, 48)).isNull());
    EXPECT_EQ(Resizer::ConvertToThumbnail(path, 48, -1, Path("loop.png"), false), QString());
}

// A PDF of numbered objects with a correct cross-reference table.
QByteArray PdfOf(const QList<QPair<int, QByteArray>>& objects) {
    QByteArray out = "%PDF-1.5\n";
    QMap<int, qsizetype> offsets;
    for (const auto& [number, body] : objects) {
        offsets[number] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int size = offsets.lastKey() + 1;
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (int i = 1; i < size; ++i)
        out += offsets.contains(i)
                   ? QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n"
                   : QByteArray("0000000000 65535 f \n");
    return out + "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
}

// The looping page tree inside a compressed object stream, found through a
// cross-reference stream: nothing of it stands in the file's plain text.
QByteArray PdfWithObjectStream() {
    const QByteArray two = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const QByteArray three = "<< /Type /Pages /Kids [2 0 R] /Count 1 >>";
    const QByteArray header = "2 0 3 " + QByteArray::number(two.size() + 1) + " ";
    const QByteArray packed = qCompress(header + two + " " + three).mid(4); // zlib, no length
    QByteArray out = "%PDF-1.5\n";
    const qsizetype catalog = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qsizetype stream = out.size();
    out += "4 0 obj\n<< /Type /ObjStm /N 2 /First " + QByteArray::number(header.size()) +
           " /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) + " >>\nstream\n" +
           packed + "\nendstream\nendobj\n";
    const qsizetype xref = out.size();
    QByteArray rows;
    const auto row = [&rows](int type, qsizetype a, int b) {
        rows += char(type);
        rows += char((a >> 8) & 0xff);
        rows += char(a & 0xff);
        rows += char((b >> 8) & 0xff);
        rows += char(b & 0xff);
    };
    row(0, 0, 65535);
    row(1, catalog, 0);
    row(2, 4, 0);
    row(2, 4, 1);
    row(1, stream, 0);
    row(1, xref, 0);
    return out + "5 0 obj\n<< /Type /XRef /Size 6 /W [1 2 2] /Root 1 0 R /Length " +
           QByteArray::number(rows.size()) + " >>\nstream\n" + rows +
           "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// The loop in the forms that hide it from a look at the text: a /Kids array
// of its own, a compressed object stream, and a picture's name on the file.
// Each is refused, and in far less than the second the read may take.
TEST_F(ImageFilesTest, APdfWhosePagesLoopInAnyFormIsRefusedAtOnce) {
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"kids-object.pdf", PdfOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                   {2, "<< /Type /Pages /Kids 4 0 R /Count 1 >>"},
                                   {3, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"},
                                   {4, "[3 0 R]"}})},
        {"object-stream.pdf", PdfWithObjectStream()},
        {"object-stream.png", PdfWithObjectStream()},
        // The node found at the place of "2 0" is "2 5", which refers to itself.
        {"other-generation.pdf",
         PdfOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"}})
             .replace("3 0 obj",
                      "2 5 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\n3 0 obj")},
        {"shared-node.pdf", PdfOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                   {2, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>"},
                                   {3, "<< /Type /Pages /Kids [4 0 R 4 0 R] /Count 2 >>"},
                                   {4, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Write(c.Name, c.Bytes);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(ImageFiles::UprightSize(path), std::nullopt);
        EXPECT_TRUE(ImageFiles::ReadScaled(path, QSize(48, 48)).isNull());
        EXPECT_LT(clock.elapsed(), 1000);
    }
    // A sound page tree of the same forms still gives its page.
    const QString sound =
        Write("sound.pdf", PdfOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Kids 4 0 R /Count 1 >>"},
                                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"},
                                  {4, "[3 0 R]"}}));
    EXPECT_EQ(ImageFiles::UprightSize(sound), QSize(200, 100));
}

// A page node that qpdf reads as a page and the PDF library as a node of
// pages holding itself ("/Pag<" ends the name early for one of them): the
// qpdf walk lets it through and the library never returns. The page is read
// in a helper that is ended, and the file reads as a PDF that could not be
// opened, and under a picture's name as no picture.
TEST_F(ImageFilesTest, APdfTheLibraryNeverFinishesCouldNotBeRead) {
    const QByteArray bytes = PdfOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                    {3, "<< /Type /Pag< /Type /Pages /Kids [3 0 R] /Count 1 >>"}});
    EXPECT_EQ(ImageFiles::Inspect(Write("node.pdf", bytes)).Why, ImageFiles::Failure::PdfUnopened);
    EXPECT_TRUE(ImageFiles::ReadScaled(Write("photo.png", bytes), QSize(48, 48)).isNull());
}

TEST_F(ImageFilesTest, PicturesAbove64MegapixelsAreRead) {
    QString path;
    {
        QImage big(8200, 8000, QImage::Format_RGB32); // 65.6 megapixels
        big.fill(QColor(30, 120, 200));
        path = Write("large.jpg", JpegBytes(big));
    }
    EXPECT_EQ(ImageFiles::UprightSize(path), QSize(8200, 8000));
    const QImage whole = ImageFiles::ReadUpright(path);
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.size(), QSize(8200, 8000));
    EXPECT_TRUE(Near(whole.pixel(4100, 4000), QColor(30, 120, 200)));
    const QString thumb =
        Resizer::ConvertToThumbnail(path, 205, -1, Path("large-thumb.jpg"), false);
    ASSERT_FALSE(thumb.isEmpty());
    EXPECT_EQ(ImageFiles::UprightSize(thumb), QSize(205, 200));
}

// A page tree whose /Kids name one page twice is no tree either: every node,
// a page too, is reached once; the same page once in each place reads.
TEST_F(ImageFilesTest, APdfThatNamesOnePageTwiceIsRefused) {
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>";
    const QString twice =
        Write("page-twice.pdf", PdfOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                       {2, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>"},
                                       {3, page}}));
    EXPECT_FALSE(PdfStructure::PageTreeIsATree(twice));
    EXPECT_EQ(ImageFiles::UprightSize(twice), std::nullopt);
    const QString two =
        Write("two-pages.pdf", PdfOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                      {3, page},
                                      {4, page}}));
    EXPECT_TRUE(PdfStructure::PageTreeIsATree(two));
    EXPECT_EQ(ImageFiles::UprightSize(two), QSize(200, 100));
}

} // namespace
