/*
 * Turns each given file into entries of one shared Prepared: files to send, refusals, and steps
 * that were not made. PrepareOne builds a short-lived OneFile, whose Prepare method first judges
 * the file, then works out which conversion, reduction and thumbnail the settings ask for, and
 * stores that in its fields. Readable or Unreadable then acts on those fields, so they must be set
 * before either runs. Files enter the result through List, refusals through Refuse, and most
 * unmade steps through ShortOf. The remaining functions word the refusals and can be used without
 * a run.
 */
#include "uploads/UploadPrepare.h"

#include "platform/HandedFiles.h"
#include "platform/ImageFiles.h"
#include "platform/PrivateFiles.h"
#include "texts/AppTexts.h"
#include "uploads/Resizer.h"
#include "uploads/UploadRules.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <optional>

namespace UploadPrepare {
namespace {

// Anything but "true" in some letter case counts as off, an empty setting included.
bool IsTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Each line ends with a line feed, which ShortOf relies on when it cuts off the last character to
// add a reason.
QString Line(const QString& text, const QString& name, const QString& second = QString()) {
    QString line = text;
    line.replace(QLatin1String("[_1]"), name);
    line.replace(QLatin1String("[_2]"), second);
    return line + QLatin1Char('\n');
}

QString SizeText(const QSize& size) {
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

// The line of a picture that cannot be read, empty when it can.
QString UnreadableLine(const ImageFiles::Inspection& inspection, const QString& name,
                       const Steps& steps) {
    switch (inspection.Why) {
    case ImageFiles::Failure::None:
    case ImageFiles::Failure::Missing:
        return {};
    case ImageFiles::Failure::NotAFile:
        return FileRefusalLine(inspection.File, name, steps);
    case ImageFiles::Failure::Empty:
        return Line(steps.ErrorEmpty, name);
    case ImageFiles::Failure::TooLarge:
        return Line(steps.ErrorTooLarge, name, SizeText(inspection.Size));
    case ImageFiles::Failure::NoPdfReader:
        return Line(steps.ErrorNoPdfReader, name, ImageFiles::PdfHelperProgram());
    // These three share the general line below; CauseOf still tells NoReader and PdfUnopened apart
    // for the shortfalls.
    case ImageFiles::Failure::NotAPicture:
    case ImageFiles::Failure::NoReader:
    case ImageFiles::Failure::PdfUnopened:
        break;
    }
    return Line(steps.ErrorUnreadable, name);
}

// Why the pixels of a picture cannot be had, as a step's shortfall tells it.
std::optional<Cause> CauseOf(ImageFiles::Failure why) {
    // No cause means that the file is not simply sent without the step: Unreadable then decides
    // between refusing it and listing it.
    switch (why) {
    case ImageFiles::Failure::TooLarge:
        return Cause::TooLarge;
    case ImageFiles::Failure::NoReader:
        return Cause::NoReader;
    case ImageFiles::Failure::NoPdfReader:
        return Cause::NoPdfReader;
    case ImageFiles::Failure::PdfUnopened:
        return Cause::PdfUnopened;
    default:
        return std::nullopt;
    }
}

// One file's pass, over the run it adds to.
class OneFile {
public:
    OneFile(int k, const QString& source, const Settings& settings, const QString& folder,
            const Steps& steps, Prepared& run)
        : mK(k), mSource(source), mName(QFileInfo(source).fileName()), mSettings(settings),
          mFolder(folder), mSteps(steps), mRun(run),
          mUploadPath(steps.UploadPath ? steps.UploadPath(mName) : QString()) {}

    void Prepare();

private:
    // A given file (not a thumbnail) counts among the run's files.
    QString List(const QString& file, bool thumbnail = false) {
        // Uploads and UploadPaths grow together here, which keeps their indexes matched, and a
        // thumbnail gets the upload folder of its file. The native absolute path returned is the
        // FileMap key, which Thumbnail needs to link the two. A file given twice is listed twice
        // but has one FileMap entry.
        if (!thumbnail)
            ++mRun.Files;
        const QString native = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        mRun.Uploads.append(file);
        mRun.UploadPaths.append(mUploadPath);
        mRun.FileMap.insert(native, file);
        return native;
    }
    void Refuse(const ImageFiles::Inspection& why) {
        // The same line goes to Errors and NotSent, so the two must not be added up as separate
        // failures.
        const QString line = UnreadableLine(why, mName, mSteps);
        mRun.Errors.append(line);
        mRun.NotSent.append(line);
        mRun.Refusals.append({mSource, why});
    }
    // A step not made: its line, why, and its shortfall.
    void ShortOf(Step what, Cause why, const QSize& size = {}) {
        // The shortfall is recorded before the early return below, so a missing PDF reader is
        // reported there too. Its line names the helper program instead of using the thumbnail
        // text.
        mRun.Shortfalls.append({mSource, what, why, size});
        if (what == Step::Thumbnail && why == Cause::NoPdfReader) {
            mRun.Errors.append(
                Line(mSteps.ErrorNoPdfReader, mName, ImageFiles::PdfHelperProgram()));
            return;
        }
        const QString& text = what == Step::Thumbnail ? mSteps.ErrorCreatingThumbnail
                              : what == Step::Reduction && !mSteps.ErrorReducing.isEmpty()
                                  ? mSteps.ErrorReducing
                                  : mSteps.ErrorConverting;
        QString line = Line(text, mName);
        const QString reason = Reason(why, size);
        // The reason goes before the closing line feed: "X.\n" with the reason "Y." becomes "X.
        // Y.\n".
        if (!reason.isEmpty())
            line = line.chopped(1) + QLatin1Char(' ') + reason + QLatin1Char('\n');
        mRun.Errors.append(line);
    }
    QString Reason(Cause why, const QSize& size) const {
        switch (why) {
        case Cause::NoReader:
            return mSteps.ReasonNoReader;
        case Cause::TooLarge:
            // The text is copied first because replace changes the string it is called on, and the
            // steps are shared by the whole run.
            return QString(mSteps.ReasonTooLarge).replace(QLatin1String("[_1]"), SizeText(size));
        case Cause::PdfUnopened:
            return mSteps.ReasonPdfUnopened;
        case Cause::Failed:
        case Cause::NoPdfReader:
            break;
        }
        return {};
    }
    void Unreadable(const ImageFiles::Inspection& inspection);
    void Readable(const ImageFiles::Inspection& inspection);
    void Thumbnail(const QString& current, const QString& currentNative);

    const int mK;
    const QString mSource;
    const QString mName;
    const Settings& mSettings;
    const QString mFolder;
    const Steps& mSteps;
    Prepared& mRun;
    // Must stay declared after mName: members are initialised in the order of declaration, and
    // this one passes mName to UploadPath.
    const QString mUploadPath;
    // What the settings ask of this file, from its size where it is known.
    bool mPdfCase = false;
    // Whether the inspection gave a size. When false, the limits below were worked out from 0 × 0,
    // so Unreadable goes by the two switches instead.
    bool mSized = false;
    bool mWantThumbnail = false;
    bool mWantReduction = false;
    // A side of 1 or more is the one to resize to; with neither, no resizing is due. Where both
    // are set, the width is used.
    UploadRules::SideLimit mReduction;
    UploadRules::SideLimit mThumbnail;
    // The extension to convert to, empty for none. For a PDF it serves only the thumbnail's name,
    // as the PDF itself is not converted.
    QString mTarget;
    QString mSquareText;
    QString mSizeText;
};

void OneFile::Prepare() {
    const Settings& s = mSettings;
    // Only a regular file is read; a pipe, a device or a folder is refused
    // before anything opens it. One that is not there is the upload's to
    // report, as for any file.
    const HandedFiles::Refusal refusal = HandedFiles::Check(mSource);
    if (refusal != HandedFiles::Refusal::None && refusal != HandedFiles::Refusal::Missing) {
        // The kind of refusal travels inside the inspection, so that UnreadableLine can hand it to
        // FileRefusalLine and the line can say folder, pipe, device or socket.
        Refuse({ImageFiles::Failure::NotAFile, {}, refusal});
        return;
    }
    const QString extension = UploadRules::Extension(mName);
    // With the PDF thumbnail switched off, a PDF can still be processed if IsImage accepts its
    // name; it then follows the ordinary picture settings.
    mPdfCase = extension == QLatin1String("pdf") && IsTrue(s.PDFThumbnail);
    const bool processed = mPdfCase || UploadRules::IsImage(mName, s.Extensions);
    if (!processed) {
        // Taken as it is; where only pictures are taken, only if it is one
        // (its pixels are never read: its size does not matter).
        if (s.PicturesOnly) {
            const ImageFiles::Inspection inspection = ImageFiles::Inspect(mSource);
            // Other failures, such as TooLarge or NoReader, do not stop the file here; it is
            // listed below.
            if (inspection.Why == ImageFiles::Failure::Empty ||
                inspection.Why == ImageFiles::Failure::NotAPicture ||
                inspection.Why == ImageFiles::Failure::NotAFile) {
                Refuse(inspection);
                return;
            }
        }
        List(mSource);
        return;
    }
    const ImageFiles::Inspection inspection = ImageFiles::Inspect(mSource);
    if (inspection.Why == ImageFiles::Failure::Missing) {
        List(mSource);
        return;
    }
    // Inspect looks at the file later than the check above and can judge it differently, so this
    // refusal is handled here as well.
    if (inspection.Why == ImageFiles::Failure::NotAFile) {
        Refuse(inspection);
        return;
    }
    // A picture too large to read still has the size its header gives.
    mSized = inspection.Why == ImageFiles::Failure::None ||
             inspection.Why == ImageFiles::Failure::TooLarge;
    const int w = mSized ? inspection.Size.width() : 0;
    const int h = mSized ? inspection.Size.height() : 0;
    mWantThumbnail = mPdfCase || IsTrue(s.Thumbnail);
    // A PDF is not reduced; only its thumbnail is made.
    mWantReduction = !mPdfCase && IsTrue(s.Reduction);
    if (mWantReduction)
        mReduction =
            UploadRules::Reduction(w, h, UploadRules::Pixels(s.ReductionSize), s.ReductionDim);
    // The size and square texts are kept because Thumbnail reads them again for the crop, after
    // the limit has been worked out.
    mSizeText = mPdfCase ? s.PDFThumbnailSize : s.ThumbnailSize;
    mSquareText = mPdfCase ? s.PDFThumbnailSquare : s.ThumbnailSquare;
    if (mWantThumbnail)
        mThumbnail =
            UploadRules::Thumbnail(w, h, UploadRules::Pixels(mSizeText),
                                   mPdfCase ? s.PDFThumbnailDim : s.ThumbnailDim, mSquareText);
    mTarget =
        mPdfCase ? s.PDFConvertTo : UploadRules::IsConvertTo(mName, s.ConvertFrom, s.ConvertTo);
    if (inspection.Why == ImageFiles::Failure::None)
        Readable(inspection);
    else
        Unreadable(inspection);
}

// Ends in one of three ways: listed with a shortfall for each step that needed the pixels,
// refused, or listed without a word. For example, a picture with no reader and no known size, with
// only the reduction switched on, is listed with one Reduction shortfall.
void OneFile::Unreadable(const ImageFiles::Inspection& inspection) {
    const bool reduces = mReduction.width >= 1 || mReduction.height >= 1;
    const bool converts = !mPdfCase && (!mTarget.isEmpty() || reduces);
    const bool thumbnails = mThumbnail.width >= 1 || mThumbnail.height >= 1;
    // Where the size cannot be read, a reduction or thumbnail switched on
    // counts as needing the pixels.
    const bool convertNeeded = converts || (!mSized && mWantReduction);
    const bool thumbnailNeeded = thumbnails || (!mSized && mWantThumbnail);
    // A picture whose pixels cannot be had goes as it is, with the line of
    // each step that needed them and why.
    if (const std::optional<Cause> cause = CauseOf(inspection.Why)) {
        List(mSource);
        if (convertNeeded)
            ShortOf(mTarget.isEmpty() ? Step::Reduction : Step::Conversion, *cause,
                    inspection.Size);
        if (thumbnailNeeded) {
            // Counted although it will not be made, as Thumbnail also counts before it tries.
            ++mRun.ThumbnailsWanted;
            ShortOf(Step::Thumbnail, *cause, inspection.Size);
        }
        return;
    }
    // A file of no bytes, or one named as a format Qt reads whose bytes no
    // reader takes for a picture, is no picture whatever the run asks of
    // it; any other file goes as it is where nothing needs its pixels.
    const QByteArray extension = UploadRules::Extension(mName).toLatin1();
    const bool noPicture = inspection.Why == ImageFiles::Failure::Empty ||
                           QImageReader::supportedImageFormats().contains(extension);
    if (noPicture || convertNeeded || thumbnailNeeded || mSettings.PicturesOnly) {
        Refuse(inspection);
        return;
    }
    List(mSource);
}

void OneFile::Readable(const ImageFiles::Inspection& inspection) {
    const int w = inspection.Size.width();
    const int h = inspection.Size.height();
    const bool reduces = mReduction.width >= 1 || mReduction.height >= 1;
    const bool converts = !mPdfCase && (!mTarget.isEmpty() || reduces);
    const QString work = QDir(mFolder).filePath(QString::number(mK));
    // Made even when nothing is converted, since the thumbnails' folder lies inside it.
    PrivateFiles::MakeFolder(work);

    QString current = mSource;
    if (converts) {
        // A reduction alone keeps the file's name; a conversion swaps the extension for the
        // target. Writing into the work folder leaves the given file untouched.
        const QString destName =
            mTarget.isEmpty() ? mName : UploadRules::Basename(mName) + QLatin1Char('.') + mTarget;
        const QString destination = QDir(work).filePath(destName);
        // One side is given and the other is -1, the width going first. A reduction width of 800
        // gives 800 and -1; a height of 600 alone gives -1 and 600; a conversion without reduction
        // passes the picture's own width and height.
        const int rw = mReduction.width >= 1 ? mReduction.width : (mReduction.height >= 1 ? -1 : w);
        const int rh =
            mReduction.width >= 1 ? -1 : (mReduction.height >= 1 ? mReduction.height : h);
        const QString made = Resizer::ConvertToThumbnail(mSource, rw, rh, destination, false,
                                                         !IsTrue(mSettings.NormalizeOrientation));
        // Not made: the picture goes as it is, and the line says so.
        if (made.isEmpty() || !QFileInfo::exists(made))
            ShortOf(mTarget.isEmpty() ? Step::Reduction : Step::Conversion, Cause::Failed);
        else
            current = made;
    }
    // Must come before the thumbnail, so that the thumbnail follows its file in Uploads; the path
    // returned becomes the value in ThumbnailMap.
    const QString currentNative = List(current);
    if (mThumbnail.width >= 1 || mThumbnail.height >= 1)
        Thumbnail(current, currentNative);
}

void OneFile::Thumbnail(const QString& current, const QString& currentNative) {
    ++mRun.ThumbnailsWanted;
    const QString thumbs =
        QDir(mFolder).filePath(QString::number(mK) + QStringLiteral("/Thumbnails"));
    PrivateFiles::MakeFolder(thumbs);
    // The name is taken from the converted file where there is one, so the thumbnail's name and
    // its error line follow the name that is sent, not the given one.
    const QString currentName = QFileInfo(current).fileName();
    QString thumb = QDir(thumbs).filePath(UploadRules::ThumbnailName(currentName, mTarget));
    thumb = mThumbnail.width >= 1
                ? Resizer::ConvertToThumbnail(current, mThumbnail.width, -1, thumb, false)
                : Resizer::ConvertToThumbnail(current, -1, mThumbnail.height, thumb, false);
    // Adds its entries itself instead of calling ShortOf, because ShortOf would put the given
    // file's name in the line.
    const auto failed = [&] {
        mRun.Shortfalls.append({mSource, Step::Thumbnail, Cause::Failed, {}});
        mRun.Errors.append(Line(mSteps.ErrorCreatingThumbnail, currentName));
    };
    if (thumb.isEmpty() || !QFileInfo::exists(thumb))
        return failed();
    if (IsTrue(mSquareText)) {
        const int m = UploadRules::Pixels(mSizeText);
        // The crop writes over the thumbnail it reads. The file exists already, so only an empty
        // result can show failure here; the thumbnail is then left out of the upload.
        if (Resizer::ConvertToThumbnail(thumb, m, m, thumb, true).isEmpty())
            return failed();
    }
    // Marked as a thumbnail so that it does not raise Files; it still gets its own FileMap entry.
    const QString thumbNative = List(thumb, true);
    mRun.ThumbnailMap.insert(thumbNative, currentNative);
}

} // namespace

Prepared Prepare(const QStringList& files, const Settings& settings, const QString& folder,
                 const Steps& steps) {
    Prepared run;
    // The position in the list is the file's number, so repeated or equally named files still work
    // in separate folders.
    for (int k = 0; k < files.size(); ++k)
        PrepareOne(k, files.at(k), settings, folder, steps, run);
    return run;
}

void PrepareOne(int k, const QString& source, const Settings& settings, const QString& folder,
                const Steps& steps, Prepared& run) {
    // OneFile keeps references to settings, steps and run, which is sound because it lives only
    // for this statement. Within one run k must differ for each file, as it names the work folder.
    OneFile(k, source, settings, folder, steps, run).Prepare();
}

QString FileRefusalLine(HandedFiles::Refusal why, const QString& name, const Steps& steps) {
    switch (why) {
    case HandedFiles::Refusal::None:
    case HandedFiles::Refusal::Missing:
        return {};
    case HandedFiles::Refusal::Folder:
        return Line(steps.ErrorNotAFile, name, steps.IsFolder);
    case HandedFiles::Refusal::Pipe:
        return Line(steps.ErrorNotAFile, name, steps.IsPipe);
    case HandedFiles::Refusal::Device:
        return Line(steps.ErrorNotAFile, name, steps.IsDevice);
    case HandedFiles::Refusal::Socket:
        return Line(steps.ErrorNotAFile, name, steps.IsSocket);
    case HandedFiles::Refusal::Changed:
        return Line(steps.ErrorChanged, name);
    case HandedFiles::Refusal::Unreadable:
    case HandedFiles::Refusal::TooLarge:
        break;
    }
    // Reached for Unreadable and TooLarge, which share the line that the file could not be opened.
    return Line(steps.ErrorNotOpened, name);
}

QString NotAPictureLine(const QString& file, const Steps& steps) {
    // Inspects the file anew on each call and adds nothing to a run; a refusal by kind is worded
    // from what Inspect reports.
    return UnreadableLine(ImageFiles::Inspect(file), QFileInfo(file).fileName(), steps);
}

Steps RefusalTexts() {
    // UploadPath, ErrorConverting and ErrorCreatingThumbnail stay unset, so a caller that passes
    // the result to Prepare has to fill them in to get an upload folder and the words of those two
    // lines.
    Steps steps;
    steps.ErrorEmpty = AppTexts::kErrorFileEmpty();
    steps.ErrorUnreadable = AppTexts::kErrorImageUnreadable();
    steps.ErrorTooLarge = AppTexts::kErrorImageTooLarge();
    steps.ErrorNoPdfReader = AppTexts::kErrorPdfReaderMissing();
    steps.ErrorNotAFile = AppTexts::kErrorNotAFile();
    steps.IsFolder = AppTexts::kFileIsFolder();
    steps.IsPipe = AppTexts::kFileIsPipe();
    steps.IsDevice = AppTexts::kFileIsDevice();
    steps.IsSocket = AppTexts::kFileIsSocket();
    steps.ErrorChanged = AppTexts::kErrorFileChanged();
    steps.ErrorNotOpened = AppTexts::kErrorFileNotOpened();
    steps.ErrorReducing = AppTexts::kErrorReducing();
    steps.ReasonNoReader = AppTexts::kReasonNoReader();
    steps.ReasonTooLarge = AppTexts::kReasonTooLarge();
    steps.ReasonPdfUnopened = AppTexts::kReasonPdfUnopened();
    return steps;
}

} // namespace UploadPrepare
