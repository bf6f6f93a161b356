/*
 * Turns a Request into one picture file on disk. Prepare checks the source and then picks a route
 * by shape: a byte copy, a scaled picture or a cropped square. The scaled and cropped routes first
 * try to keep the original file, then write an animation frame by frame, and otherwise decode and
 * encode one picture. When they give nothing, Resizer gets a second try with the same numbers. No
 * state is shared between calls; what a step needs travels in the Request.
 */
#include "imagesheet/ImageSheetPrepare.h"

#include "platform/HandedFiles.h"
#include "platform/ImageFiles.h"
#include "platform/PrivateFiles.h"
#include "uploads/Resizer.h"
#include "uploads/UploadRules.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStringList>

namespace ImageSheetPrepare {
namespace {

// The most of a loaded file that is copied as it is (it is read whole): room
// for any picture of up to ImageFiles::kMaxPixels.
constexpr qint64 kMostCopied = qint64(1) << 30;

// The list is matched with case, so an extension counts only in lower case. An empty return means
// the picture cannot be written under this name.
QString FormatOf(const QString& fileName) {
    static const QStringList known = {"png", "jpg", "jpeg", "gif", "tif", "tiff", "bmp", "webp"};
    const QString extension = UploadRules::Extension(fileName);
    return known.contains(extension) ? extension : QString();
}

QImage ReadAt(const QString& source, const QSize& size) {
    QImage picture = ImageFiles::ReadScaled(source, size);
    if (picture.isNull())
        return {};
    // ReadScaled may return a slightly different size, and the callers crop and write by the exact
    // one, so the rest is forced here.
    if (picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// The loaded file's bytes, read as every file handed to an upload is.
bool Copy(const QString& source, const QString& target) {
    // Source and target are one file: opening it for writing would be pointless, so only the check
    // decides. A target that does not exist yet has an empty canonical path and so differs from
    // the source.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return HandedFiles::Check(source) == HandedFiles::Refusal::None;
    const HandedFiles::Contents bytes = HandedFiles::Read(source, kMostCopied);
    if (!bytes.OK())
        return false;
    // QSaveFile writes beside the target and replaces it only in commit, so an earlier target
    // survives every failed return. Restrict must succeed before the first byte is written.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Restrict(file))
        return false;
    // A short write, as on a full disk, counts as a failure.
    if (file.write(bytes.Bytes) != bytes.Bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// An animated GIF written as a GIF keeps every frame.
bool Animated(const Request& r, const QString& format) {
    return format == QLatin1String("gif") && ImageFiles::FrameCount(r.Source) > 1;
}

// Resampled to the width, the height following the aspect ratio.
bool Resample(const Request& r, const QString& format) {
    // The cast comes first so that the product is not computed in int. For 4000 x 3000 at width
    // 1000 this is 3000 * 1000 / 4000 = 750.
    const int h = ImageSheetRules::Rounded(static_cast<double>(r.OrigH) * r.Width / r.OrigW);
    // A very flat picture can round to no height: 1000 x 2 at width 200 gives 0.4, so 0.
    if (h < 1)
        return false;
    // Tried before any decoding, because encoding again would change the bytes of a picture that
    // needs no change.
    if (ImageFiles::CopyIfUnchanged(r.Source, QSize(r.Width, h), format, r.Target,
                                    r.KeepOrientationTag))
        return true;
    if (Animated(r, format))
        return ImageFiles::WriteFrames(r.Source, QSize(r.Width, h), {}, QSize(r.Width, h),
                                       r.Target);
    const QImage picture = ReadAt(r.Source, QSize(r.Width, h));
    return !picture.isNull() && ImageFiles::Write(picture, r.Target, format);
}

// Resampled so that the shorter side takes its field's size, then the middle
// cut out.
bool Square(const Request& r, const QString& format) {
    // A 4000 x 3000 picture with side 300 becomes 400 x 300, and the cut then starts at x = 50, y
    // = 0.
    QSize resampled;
    if (r.OrigW < r.OrigH)
        resampled = {r.Width,
                     ImageSheetRules::Rounded(static_cast<double>(r.OrigH) * r.Width / r.OrigW)};
    else
        resampled = {ImageSheetRules::Rounded(static_cast<double>(r.OrigW) * r.Height / r.OrigH),
                     r.Height};
    // BadSide limits each side separately and does not ask for equal ones. A 1000 x 1500 picture
    // with 100 x 300 would resample to 100 x 150, too low for the cut.
    if (resampled.width() < r.Width || resampled.height() < r.Height)
        return false;
    if (resampled == QSize(r.Width, r.Height) &&
        ImageFiles::CopyIfUnchanged(r.Source, resampled, format, r.Target, r.KeepOrientationTag))
        return true;
    // Integer division leaves an odd spare pixel on the right or at the bottom.
    const QRect middle((resampled.width() - r.Width) / 2, (resampled.height() - r.Height) / 2,
                       r.Width, r.Height);
    // The negative offset moves the frames so that the cut's corner lands on 0, 0; in the example
    // above it is -50, 0.
    if (Animated(r, format))
        return ImageFiles::WriteFrames(r.Source, resampled, -middle.topLeft(), middle.size(),
                                       r.Target);
    const QImage picture = ReadAt(r.Source, resampled);
    if (picture.isNull())
        return false;
    return ImageFiles::Write(picture.copy(middle), r.Target, format);
}

} // namespace

bool CanWrite(const QString& fileName) {
    return !FormatOf(fileName).isEmpty();
}

Result Prepare(const Request& r) {
    using ImageSheetRules::Shape;
    if (r.Source.isEmpty() || r.Target.isEmpty() ||
        HandedFiles::Check(r.Source) != HandedFiles::Refusal::None)
        return {};
    // Decided before the format and the sizes are looked at, so a copy works for any extension and
    // ignores Width and Height.
    if (r.Shape == Shape::Copy)
        return {Copy(r.Source, r.Target) ? r.Target : QString()};
    const QString format = FormatOf(QFileInfo(r.Target).fileName());
    // BadSide reads field text, hence the conversion. Passing it also proves that OrigW and OrigH
    // are at least 1, which the divisions in Resample and Square rely on.
    if (format.isEmpty() || ImageSheetRules::BadSide(r.Shape, QString::number(r.Width),
                                                     QString::number(r.Height), r.OrigW, r.OrigH))
        return {};
    const bool square = r.Shape == Shape::Square;
    if (square ? Square(r, format) : Resample(r, format))
        return {r.Target};
    // The pipeline's resizer is the second try, with the same sizes.
    const QString written =
        Resizer::ConvertToThumbnail(r.Source, r.Width, square ? r.Height : -1, r.Target, square);
    // An empty path from the resizer becomes a Result whose OK() is false.
    return {written};
}

} // namespace ImageSheetPrepare
