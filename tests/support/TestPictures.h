#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// Picture bytes that tests and benchmarks make for themselves.
namespace TestPictures {

// A PNG of one colour.
inline QByteArray Png(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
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

} // namespace TestPictures
