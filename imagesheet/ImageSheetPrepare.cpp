#include "imagesheet/ImageSheetPrepare.h"

#include "platform/ImageFiles.h"
#include "platform/PrivateFiles.h"
#include "uploads/Resizer.h"
#include "uploads/UploadRules.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

namespace ImageSheetPrepare {
namespace {

QString FormatOf(const QString& fileName) {
    static const QStringList known = {"png", "jpg", "jpeg", "gif", "tif", "tiff", "bmp", "webp"};
    const QString extension = UploadRules::Extension(fileName);
    return known.contains(extension) ? extension : QString();
}

QImage ReadAt(const QString& source, const QSize& size) {
    QImage picture = ImageFiles::ReadScaled(source, size);
    if (picture.isNull())
        return {};
    if (picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

bool Copy(const QString& source, const QString& target) {
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return QFileInfo(source).isFile();
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return PrivateFiles::Copy(source, target);
}

// Resampled to the width, the height following the aspect ratio.
bool Resample(const Request& r, const QString& format) {
    const int h = ImageSheetRules::Rounded(static_cast<double>(r.OrigH) * r.Width / r.OrigW);
    if (h < 1)
        return false;
    if (ImageFiles::CopyIfUnchanged(r.Source, QSize(r.Width, h), format, r.Target,
                                    r.KeepOrientationTag))
        return true;
    const QImage picture = ReadAt(r.Source, QSize(r.Width, h));
    return !picture.isNull() && ImageFiles::Write(picture, r.Target, format);
}

// Resampled so that the shorter side takes its field's size, then the middle
// cut out.
bool Square(const Request& r, const QString& format) {
    QSize resampled;
    if (r.OrigW < r.OrigH)
        resampled = {r.Width,
                     ImageSheetRules::Rounded(static_cast<double>(r.OrigH) * r.Width / r.OrigW)};
    else
        resampled = {ImageSheetRules::Rounded(static_cast<double>(r.OrigW) * r.Height / r.OrigH),
                     r.Height};
    if (resampled.width() < r.Width || resampled.height() < r.Height)
        return false;
    if (resampled == QSize(r.Width, r.Height) &&
        ImageFiles::CopyIfUnchanged(r.Source, resampled, format, r.Target, r.KeepOrientationTag))
        return true;
    const QImage picture = ReadAt(r.Source, resampled);
    if (picture.isNull())
        return false;
    const QRect middle((resampled.width() - r.Width) / 2, (resampled.height() - r.Height) / 2,
                       r.Width, r.Height);
    return ImageFiles::Write(picture.copy(middle), r.Target, format);
}

} // namespace

bool CanWrite(const QString& fileName) {
    return !FormatOf(fileName).isEmpty();
}

Result Prepare(const Request& r) {
    using ImageSheetRules::Shape;
    if (r.Source.isEmpty() || r.Target.isEmpty() || !QFileInfo(r.Source).isFile())
        return {};
    if (r.Shape == Shape::Copy)
        return {Copy(r.Source, r.Target) ? r.Target : QString()};
    const QString format = FormatOf(QFileInfo(r.Target).fileName());
    if (format.isEmpty() || ImageSheetRules::BadSide(r.Shape, QString::number(r.Width),
                                                     QString::number(r.Height), r.OrigW, r.OrigH))
        return {};
    const bool square = r.Shape == Shape::Square;
    if (square ? Square(r, format) : Resample(r, format))
        return {r.Target};
    // The pipeline's resizer is the second try, with the same sizes.
    const QString written =
        Resizer::ConvertToThumbnail(r.Source, r.Width, square ? r.Height : -1, r.Target, square);
    return {written};
}

} // namespace ImageSheetPrepare
