/*
 * Saves a captured picture in the format asked for and shrinks a saved one to half its width.
 * Write hands gif to the image layer and sends the rest through a QSaveFile, where an empty return
 * means success. Halve answers differently: it returns the path of the file to use, also when
 * nothing was changed.
 */
#include "capture/CaptureFiles.h"

#include "app/App.h"
#include "platform/ImageFiles.h"
#include "platform/PrivateFiles.h"

#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace CaptureFiles {

namespace {

QString WritePdf(const QImage& image, QSaveFile& file) {
    {
        QPdfWriter pdf(&file);
        // At 72 dpi a pixel is one point, so a 1440 x 900 image fills a page of 1440 x 900 points
        // without scaling.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(image.size()), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&pdf))
            return QStringLiteral("PDF");
        painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
        painter.end();
    }
    return QString();
}

} // namespace

QString Write(const QImage& image, const QString& path, const QString& format) {
    const QString word = format.trimmed().toLower();
    if (image.isNull())
        return path;
    // Leaves before the QSaveFile is opened, because the image layer writes to the path itself.
    if (word == QLatin1String("gif"))
        return ImageFiles::Write(image, path, word) ? QString() : path;
    QSaveFile file(path);
    // Access is restricted while the file is still empty, before any picture data goes in.
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Restrict(file))
        return file.errorString();
    if (word == QLatin1String("pdf")) {
        if (const QString error = WritePdf(image, file); !error.isEmpty()) {
            file.cancelWriting();
            return error;
        }
    } else {
        QImageWriter writer(&file, word.toLatin1());
        if (word == QLatin1String("jpeg") || word == QLatin1String("jpg"))
            writer.setQuality(ImageFiles::kJpegQuality);
        // JPEG has no alpha channel, so the pixels are made opaque first.
        const QImage pixels = word == QLatin1String("jpeg") || word == QLatin1String("jpg")
                                  ? image.convertToFormat(QImage::Format_RGB32)
                                  : image;
        if (!writer.write(pixels)) {
            const QString error = writer.errorString();
            file.cancelWriting();
            return error;
        }
    }
    // Only here does the new file take the place of an older one at the path.
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString Halve(const QString& path) {
    if (ImageFiles::IsPdf(path))
        return path;
    const auto size = ImageFiles::UprightSize(path);
    // A width of 1 would halve to 0; 1441 gives 720.
    if (!size || size->width() < 2)
        return path;
    class App* app = App();
    if (!app)
        return path;
    const QString halved = app->ConvertToThumbnail(path, size->width() / 2, -1, QString(), false);
    return halved.isEmpty() ? path : halved;
}

} // namespace CaptureFiles
