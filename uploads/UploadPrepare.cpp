#include "uploads/UploadPrepare.h"

#include "platform/ImageFiles.h"
#include "platform/PrivateFiles.h"
#include "texts/AppTexts.h"
#include "uploads/Resizer.h"
#include "uploads/UploadRules.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace UploadPrepare {
namespace {

bool IsTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString Line(const QString& text, const QString& name, const QString& second = QString()) {
    QString line = text;
    line.replace(QLatin1String("[_1]"), name);
    line.replace(QLatin1String("[_2]"), second);
    return line + QLatin1Char('\n');
}

// The line of a picture that cannot be read, empty when it can.
QString UnreadableLine(const ImageFiles::Inspection& inspection, const QString& name,
                       const Steps& steps) {
    switch (inspection.Why) {
    case ImageFiles::Failure::None:
    case ImageFiles::Failure::Missing:
        return {};
    case ImageFiles::Failure::Empty:
        return Line(steps.ErrorEmpty, name);
    case ImageFiles::Failure::TooLarge:
        return Line(
            steps.ErrorTooLarge, name,
            QStringLiteral("%1 × %2").arg(inspection.Size.width()).arg(inspection.Size.height()));
    case ImageFiles::Failure::NotAPicture:
    case ImageFiles::Failure::NoReader:
        break;
    }
    return Line(steps.ErrorUnreadable, name);
}

} // namespace

Prepared Prepare(const QStringList& files, const Settings& settings, const QString& folder,
                 const Steps& steps) {
    Prepared run;
    for (int k = 0; k < files.size(); ++k)
        PrepareOne(k, files.at(k), settings, folder, steps, run);
    return run;
}

void PrepareOne(int k, const QString& source, const Settings& s, const QString& folder,
                const Steps& steps, Prepared& run) {
    const QString name = QFileInfo(source).fileName();
    const QString uploadPath = steps.UploadPath ? steps.UploadPath(name) : QString();
    const QString extension = UploadRules::Extension(name);
    const bool pdfCase = extension == QLatin1String("pdf") && IsTrue(s.PDFThumbnail);
    const bool processed = pdfCase || UploadRules::IsImage(name, s.Extensions);
    QString current = source;

    // A given file (not a thumbnail) counts among the run's files.
    const auto list = [&](const QString& file, bool thumbnail = false) {
        if (!thumbnail)
            ++run.Files;
        const QString native = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        run.Uploads.append(file);
        run.UploadPaths.append(uploadPath);
        run.FileMap.insert(native, file);
        return native;
    };
    const auto refuse = [&](const QString& line) {
        run.Errors.append(line);
        run.NotSent.append(line);
    };
    if (!processed) {
        // Taken as it is; where only pictures are taken, only if it is one
        // (its pixels are never read: its size does not matter).
        if (s.PicturesOnly) {
            const ImageFiles::Inspection inspection = ImageFiles::Inspect(source);
            if (inspection.Why == ImageFiles::Failure::Empty ||
                inspection.Why == ImageFiles::Failure::NotAPicture) {
                refuse(UnreadableLine(inspection, name, steps));
                return;
            }
        }
        list(current);
        return;
    }
    const ImageFiles::Inspection inspection = ImageFiles::Inspect(source);
    // A file that is not there is the upload's to report, as for any file.
    if (inspection.Why == ImageFiles::Failure::Missing) {
        list(current);
        return;
    }
    const bool readable = inspection.Why == ImageFiles::Failure::None;
    // A picture too large to read still has the size its header gives.
    const bool sized = readable || inspection.Why == ImageFiles::Failure::TooLarge;
    const int w = sized ? inspection.Size.width() : 0;
    const int h = sized ? inspection.Size.height() : 0;
    const bool wantThumbnail = pdfCase || IsTrue(s.Thumbnail);
    const bool wantReduction = !pdfCase && IsTrue(s.Reduction);
    UploadRules::SideLimit reduction;
    if (wantReduction)
        reduction =
            UploadRules::Reduction(w, h, UploadRules::Pixels(s.ReductionSize), s.ReductionDim);
    const QString sizeText = pdfCase ? s.PDFThumbnailSize : s.ThumbnailSize;
    const QString squareText = pdfCase ? s.PDFThumbnailSquare : s.ThumbnailSquare;
    UploadRules::SideLimit thumbnail;
    if (wantThumbnail)
        thumbnail =
            UploadRules::Thumbnail(w, h, UploadRules::Pixels(sizeText),
                                   pdfCase ? s.PDFThumbnailDim : s.ThumbnailDim, squareText);
    const QString target =
        pdfCase ? s.PDFConvertTo : UploadRules::IsConvertTo(name, s.ConvertFrom, s.ConvertTo);
    const bool converts =
        !pdfCase && (!target.isEmpty() || reduction.width >= 1 || reduction.height >= 1);
    const bool thumbnails = thumbnail.width >= 1 || thumbnail.height >= 1;

    if (!readable) {
        // Where the size cannot be read, a reduction or thumbnail switched on
        // counts as needing the pixels.
        const bool convertNeeded = converts || (!sized && wantReduction);
        const bool thumbnailNeeded = thumbnails || (!sized && wantThumbnail);
        // A picture whose pixels cannot be had (too large to read, or in a
        // format without a reader here) goes as it is, with the line of each
        // step that needed them.
        if (inspection.Why == ImageFiles::Failure::TooLarge ||
            inspection.Why == ImageFiles::Failure::NoReader) {
            list(current);
            if (convertNeeded)
                run.Errors.append(Line(steps.ErrorConverting, name));
            if (thumbnailNeeded) {
                ++run.ThumbnailsWanted;
                run.Errors.append(Line(steps.ErrorCreatingThumbnail, name));
            }
            return;
        }
        // A file of no bytes, or one named as a format Qt reads whose bytes no
        // reader takes for a picture, is no picture whatever the run asks of
        // it; any other file goes as it is where nothing needs its pixels.
        const bool noPicture = inspection.Why == ImageFiles::Failure::Empty ||
                               QImageReader::supportedImageFormats().contains(extension.toLatin1());
        if (noPicture || convertNeeded || thumbnailNeeded || s.PicturesOnly) {
            refuse(UnreadableLine(inspection, name, steps));
            return;
        }
        list(current);
        return;
    }
    const QString work = QDir(folder).filePath(QString::number(k));
    PrivateFiles::MakeFolder(work);

    if (converts) {
        const QString destName =
            target.isEmpty() ? name : UploadRules::Basename(name) + QLatin1Char('.') + target;
        const QString destination = QDir(work).filePath(destName);
        const int rw = reduction.width >= 1 ? reduction.width : (reduction.height >= 1 ? -1 : w);
        const int rh = reduction.width >= 1 ? -1 : (reduction.height >= 1 ? reduction.height : h);
        const QString made = Resizer::ConvertToThumbnail(source, rw, rh, destination, false,
                                                         !IsTrue(s.NormalizeOrientation));
        // Not made: the picture goes as it is, and the line says so.
        if (made.isEmpty() || !QFileInfo::exists(made))
            run.Errors.append(Line(steps.ErrorConverting, name));
        else
            current = made;
    }
    const QString currentNative = list(current);

    if (!thumbnails)
        return;
    ++run.ThumbnailsWanted;
    const QString thumbs = QDir(work).filePath(QStringLiteral("Thumbnails"));
    PrivateFiles::MakeFolder(thumbs);
    const QString currentName = QFileInfo(current).fileName();
    QString thumb = QDir(thumbs).filePath(UploadRules::ThumbnailName(currentName, target));
    thumb = thumbnail.width >= 1
                ? Resizer::ConvertToThumbnail(current, thumbnail.width, -1, thumb, false)
                : Resizer::ConvertToThumbnail(current, -1, thumbnail.height, thumb, false);
    if (thumb.isEmpty() || !QFileInfo::exists(thumb)) {
        run.Errors.append(Line(steps.ErrorCreatingThumbnail, currentName));
        return;
    }
    if (IsTrue(squareText)) {
        const int m = UploadRules::Pixels(sizeText);
        const QString cropped = Resizer::ConvertToThumbnail(thumb, m, m, thumb, true);
        if (cropped.isEmpty()) {
            run.Errors.append(Line(steps.ErrorCreatingThumbnail, currentName));
            return;
        }
    }
    const QString thumbNative = list(thumb, true);
    run.ThumbnailMap.insert(thumbNative, currentNative);
}

QString NotAPictureLine(const QString& file, const Steps& steps) {
    return UnreadableLine(ImageFiles::Inspect(file), QFileInfo(file).fileName(), steps);
}

Steps RefusalTexts() {
    Steps steps;
    steps.ErrorEmpty = AppTexts::kErrorFileEmpty();
    steps.ErrorUnreadable = AppTexts::kErrorImageUnreadable();
    steps.ErrorTooLarge = AppTexts::kErrorImageTooLarge();
    return steps;
}

} // namespace UploadPrepare
