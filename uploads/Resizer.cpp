/*
 * Measures pictures and writes resized copies of them. ConvertToThumbnail first settles the size
 * of the result, then the size and offset at which the whole picture is drawn, and then takes the
 * first way that fits: a byte copy, a GIF written frame by frame, or a single drawing on a new
 * canvas. Sides are computed as doubles and checked before they become integers, so a huge one is
 * refused instead of overflowing.
 */
#include "uploads/Resizer.h"

#include "platform/ImageFiles.h"
#include "uploads/UploadRules.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>

namespace Resizer {
namespace {

const QStringList& Written() {
    static const QStringList known = {"png", "jpg", "jpeg", "gif", "tif", "tiff", "bmp", "webp"};
    return known;
}

// Asks the same list as WrittenName, so the format written and the extension of the name agree.
QString FormatFor(const QString& destination) {
    const QString extension = UploadRules::Extension(QFileInfo(destination).fileName());
    return Written().contains(extension) ? extension : QStringLiteral("png");
}

// Two sides of -1 stay below 1 in the computation and are refused here as well.
bool Fits(double width, double height) {
    return width >= 1 && height >= 1 && width * height <= double(ImageFiles::kMaxPixels);
}

} // namespace

QStringList ImageSize(const QString& path) {
    const auto size = ImageFiles::UprightSize(path);
    if (!size)
        return {QString(), QString()};
    return {QString::number(size->width()), QString::number(size->height())};
}

QString WrittenName(const QString& destination) {
    const QString name = QFileInfo(destination).fileName();
    if (Written().contains(UploadRules::Extension(name)))
        return destination;
    // The folder part is kept as it was given: "out/a.svg" becomes "out/a.png".
    return destination.left(destination.size() - name.size()) + UploadRules::Basename(name) +
           QStringLiteral(".png");
}

QString ConvertToThumbnail(const QString& source, int width, int height, const QString& destination,
                           bool square, bool keepOrientationTag) {
    // With no destination, a source of a format that is not written, such as "a.svg", is not
    // overwritten: the result goes beside it as "a.png".
    const QString target = WrittenName(destination.isEmpty() ? source : destination);
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return {};
    const auto size = ImageFiles::UprightSize(source);
    if (!size)
        return {};
    const double W = size->width();
    const double H = size->height();
    double w = width;
    double h = height;
    // For a picture of 4000 by 3000 and a height of 600, the width becomes 600 / 3000 * 4000 =
    // 800.
    if (width == -1)
        w = std::trunc(h / H * W);
    if (height == -1)
        h = std::trunc(w / W * H);
    if (!Fits(w, h))
        return {};

    // The size the whole picture is drawn at: the result itself, or for a
    // centred crop the size that covers it.
    double drawnW = w;
    double drawnH = h;
    double x = 0;
    double y = 0;
    if (square && W != H) {
        // A picture of 4000 by 3000 cropped to 600 by 600 has the offset -500 and the scale 0.2.
        // It is drawn 800 wide from x = -100, which cuts 100 pixels from each side.
        const double offset = -std::abs(W - H) / 2;
        if (H < W) {
            const double k = h / H;
            drawnW = std::trunc(W * k);
            x = std::trunc(offset * k);
        } else {
            const double k = w / W;
            drawnH = std::trunc(H * k);
            y = std::trunc(offset * k);
        }
        // The drawn size needs its own check: a picture of 100000 by 10 cropped to 1000 by 1000
        // would be drawn 10 million pixels wide.
        if (!Fits(drawnW, drawnH))
            return {};
    }
    const QSize drawn{static_cast<int>(drawnW), static_cast<int>(drawnH)};
    // A picture already of this size and format goes on byte for byte: a
    // new encoding would only lose quality.
    if (drawn == *size && x == 0 && y == 0 &&
        ImageFiles::CopyIfUnchanged(source, *size, FormatFor(target), target, keepOrientationTag))
        return target;
    // An animated GIF keeps every frame.
    if (FormatFor(target) == QLatin1String("gif") && ImageFiles::FrameCount(source) > 1)
        return ImageFiles::WriteFrames(source, drawn, QPoint(int(x), int(y)), QSize(int(w), int(h)),
                                       target)
                   ? target
                   : QString();
    QImage picture = ImageFiles::ReadScaled(source, drawn.expandedTo(QSize(1, 1)));
    if (picture.isNull())
        return {};
    // The reader may return another size than the one asked for; this step makes it exact.
    if (picture.size() != drawn)
        picture = picture.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage result(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    // A new QImage holds undefined pixels, which would show through transparent parts of the
    // picture.
    result.fill(Qt::transparent);
    {
        // The block ends the painter before the image is written.
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPointF(x, y), picture);
    }
    if (!ImageFiles::Write(result, target, FormatFor(target)))
        return {};
    return target;
}

} // namespace Resizer
