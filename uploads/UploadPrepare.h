#pragma once

#include <QJsonObject>
#include <QMap>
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

struct Prepared {
    QStringList Uploads;     // files to send, each thumbnail right after its file
    QStringList UploadPaths; // the upload folder of each, parallel to Uploads
    QStringList Errors;      // lines, each ending with a line feed
    // The given files that are not sent, one line each (also in Errors):
    // a file that is no picture goes nowhere.
    QStringList NotSent;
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
};

// A picture (a file whose extension is among the pictures, or a PDF that
// gets a thumbnail) is read only where its pixels are needed: for a
// conversion, a reduction that is due, a thumbnail or its square crop.
// A file that is no picture (no bytes, or named as a format Qt reads whose
// bytes no reader takes) is not listed: it is neither sent nor given markup,
// and its line says why; so is any other file no reader takes where its
// pixels are needed. A picture whose pixels cannot be had (above
// ImageFiles::kMaxPixels, or in a format without a reader here) goes as it
// is, with the line of each step that needed them: the conversion's, the
// thumbnail's. So does a picture whose conversion or reduction fails, and
// one whose thumbnail alone fails is sent without it. Where nothing needs its
// pixels a picture goes up as it is, whatever its size. Where its size cannot
// be read, a reduction or thumbnail switched on counts as needing them.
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
// says it in ("<ErrorEmpty>", "<ErrorUnreadable>", "<ErrorTooLarge>", with its
// line feed); empty when it gives one or is not there.
QString NotAPictureLine(const QString& file, const Steps& steps);
// Steps holding the texts of those refusals in the current language (main
// thread); the other members are empty.
Steps RefusalTexts();

} // namespace UploadPrepare
