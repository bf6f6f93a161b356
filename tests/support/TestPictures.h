#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// Picture bytes that tests and benchmarks make for themselves.
namespace TestPictures {

// A PNG of one colour.
inline QByteArray Png(int width, int height, const QColor& colour = Qt::blue) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG of one colour held in a two-colour palette (one bit a pixel), as
// ImageMagick writes a plain colour: cheap even at a hundred megapixels.
inline QByteArray PalettePng(int width, int height, const QColor& colour = QColor(255, 165, 0)) {
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({colour.rgb(), qRgb(255, 255, 255)});
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The JPEG with an EXIF block whose orientation tag is 6: "turn 90 degrees
// clockwise to show".
inline QByteArray WithOrientation6(const QByteArray& jpeg) {
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                              // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12); // Orientation = 6
    tiff += QByteArray(4, '\0');                                  // no next directory
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    const int length = int(app1.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}

// The PNG with its header claiming `width` x `height` pixels (its pixel data
// is left as it was): a picture too large for the readers to take.
inline QByteArray WithClaimedSize(QByteArray png, quint32 width, quint32 height) {
    // The header chunk's data starts after the signature (8), length (4), type (4).
    const auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    put(16, width);
    put(20, height);
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= quint8(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return png;
}

} // namespace TestPictures
