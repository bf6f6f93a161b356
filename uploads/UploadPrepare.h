#pragma once

#include "platform/ImageFiles.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// The first pass of an upload run: for each given file, in order, the
// conversion and reduction, then its thumbnail. Nothing is uploaded here; the
// result lists what the upload loop sends. Runs on any thread.
namespace UploadPrepare {

// The settings the pass reads, as the settings store holds them.
struct Settings {
    QString Extensions, ConvertFrom, ConvertTo;
    QString Reduction, ReductionSize, ReductionDim;
    QString Thumbnail, ThumbnailSize, ThumbnailDim, ThumbnailSquare;
    QString PDFThumbnail, PDFThumbnailSize, PDFThumbnailDim, PDFThumbnailSquare, PDFConvertTo;
    // Not "true": a picture upright only by its orientation tag that needs no
    // other change goes up as it is, tag and all (the server does not turn it
    // either).
    QString NormalizeOrientation = QStringLiteral("true");
    // Not a setting: the caller takes pictures only (the asset manager), so a
    // file that no reader takes for a picture is refused whatever the
    // settings ask of it.
    bool PicturesOnly = false;
};

// A step a file asked for that was not made, the file going up without it,
// and why: its pixels could not be had (no reader here, above the pixel
// limit, a PDF that could not be opened or whose reader is missing), or the
// step itself failed.
enum class Step { Conversion, Reduction, Thumbnail };
enum class Cause { Failed, NoReader, TooLarge, PdfUnopened, NoPdfReader };
struct Shortfall {
    QString File; // the given file
    Step What = Step::Conversion;
    Cause Why = Cause::Failed;
    QSize Size; // for TooLarge, the size the picture claims
};
// A given file that was not sent, and why (as ImageFiles tells it).
struct Refused {
    QString File;
    ImageFiles::Inspection Why;
};

struct Prepared {
    QStringList Uploads;     // files to send, each thumbnail right after its file
    QStringList UploadPaths; // the upload folder of each, parallel to Uploads
    QStringList Errors;      // lines, each ending with a line feed
    // The given files that are not sent, one line each (also in Errors):
    // a file that is no picture goes nowhere.
    QStringList NotSent;
    QList<Refused> Refusals;        // the same, by kind
    QList<Shortfall> Shortfalls;    // what went up without a step it asked for
    QMap<QString, QString> FileMap; // native path -> file
    QJsonObject ThumbnailMap;       // thumbnail's native path -> its file's native path
    // The given files listed for the upload, and the thumbnails wanted of
    // them (made or not): what the completion counts apart.
    int Files = 0;
    int ThumbnailsWanted = 0;
};

struct Steps {
    std::function<QString(const QString& fileName)> UploadPath;
    // "An Error Occurred while converting [_1]." and the thumbnail one.
    QString ErrorConverting;
    QString ErrorCreatingThumbnail;
    // "[_1]" the file's name: it has no bytes; it is no picture; its size
    // "[_2]" ("W × H") is above what a picture may have.
    QString ErrorEmpty;
    QString ErrorUnreadable;
    QString ErrorTooLarge;
    // "[_1]" a PDF's name: the helper "[_2]" that reads a PDF is missing.
    QString ErrorNoPdfReader;
    // "[_1]" the file's name: it is "[_2]" (IsFolder ... IsSocket), no
    // regular file; it changed while it was read; it could not be opened.
    QString ErrorNotAFile, IsFolder, IsPipe, IsDevice, IsSocket;
    QString ErrorChanged, ErrorNotOpened;
    // "An Error Occurred while reducing [_1]."; empty: ErrorConverting.
    QString ErrorReducing;
    // Why a step was not made, added after its line (nothing when empty):
    // no reader here takes the format; its size "[_1]" ("W × H") is above the
    // pixel limit; the PDF could not be opened.
    QString ReasonNoReader, ReasonTooLarge, ReasonPdfUnopened;
};

// Every given file is first judged by HandedFiles: one that is no regular
// file (a pipe, a device, a folder), cannot be opened, or changes while it is
// read is not listed, and its line says what it is; a file that is not there
// is listed, for the upload to report.
//
// A picture (a file whose extension is among the pictures, or a PDF that
// gets a thumbnail) is read only where its pixels are needed: for a
// conversion, a reduction that is due, a thumbnail or its square crop.
// A file that is no picture (no bytes, or named as a format Qt reads whose
// bytes no reader takes) is not listed: it is neither sent nor given markup,
// and its line says why; so is any other file no reader takes where its
// pixels are needed. A picture whose pixels cannot be had (above
// ImageFiles::kMaxPixels, in a format without a reader here, a PSD that
// cannot be read, a PDF that cannot be opened) goes as it is, with the line
// of each step that needed them (the conversion's, the reduction's, the
// thumbnail's) and why, and its Shortfall. So does a picture whose conversion or reduction fails,
// and one whose thumbnail alone fails is sent without it. Where nothing needs its pixels a picture
// goes up as it is, whatever its size. Where its size cannot be read, a reduction or thumbnail
// switched on counts as needing them.
//
// Prepares `files`, working in `folder` (the run's own folder): file k works
// in its own sub-folder "k/", its thumbnails in "k/Thumbnails/", so files of
// the same name never overwrite each other, while the names sent stay theirs.
Prepared Prepare(const QStringList& files, const Settings& settings, const QString& folder,
                 const Steps& steps);
// The same for file k of a run alone, adding to `run`.
void PrepareOne(int k, const QString& file, const Settings& settings, const QString& folder,
                const Steps& steps, Prepared& run);

// Why `file` gives no picture, as the line every place that takes files
// says it in ("<ErrorEmpty>", "<ErrorUnreadable>", "<ErrorTooLarge>",
// "<ErrorNoPdfReader>", "<ErrorNotAFile>" and the others of HandedFiles, with
// its line feed); empty when it gives one or is not there.
QString NotAPictureLine(const QString& file, const Steps& steps);
// Why a file HandedFiles refuses is not read, in the words of `steps`, with
// its line feed; empty for None and Missing.
QString FileRefusalLine(HandedFiles::Refusal why, const QString& name, const Steps& steps);
// Steps holding the texts of those refusals in the current language (main
// thread); the other members are empty.
Steps RefusalTexts();

} // namespace UploadPrepare
