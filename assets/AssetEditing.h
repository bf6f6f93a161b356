#pragma once

#include <QString>
#include <QVariantMap>

// Assets opened from the asset manager for editing elsewhere: where their
// local files live, the watched-file record, and the download.
//
// The files live in a folder of their own under $XDG_CACHE_HOME/VORN/ (not in
// the working folder, which the program deletes at times), one digest folder
// per asset address: "<MD5 of the address>/<file name>".
namespace AssetEditing {

// $XDG_CACHE_HOME/VORN/Edited Assets, made when missing.
QString EditedFolder();

// The local file of an asset address inside root. The name is the address's
// last "/" field; an empty one, "." or ".." becomes "asset-<id>.<extension>".
// The result always lies inside its digest folder.
QString LocalFileFor(const QString& root, const QString& address, const QString& assetID);

// The upload folder of an address below the site: the address without the
// site's address, all but its last "/" field. Empty when blogURL is empty.
QString UploadFolder(const QString& address, const QString& siteURL, const QString& blogURL);

// A file's modification time in nanoseconds since 1970 and its size; -1 each
// when it does not exist.
struct FileState {
    qint64 Modified = -1;
    qint64 Size = -1;
    bool Exists() const { return Size >= 0; }
    bool operator==(const FileState& other) const = default;
};
FileState StateOf(const QString& path);

// The record of App::EditingItems, keyed by the file's absolute path:
// "FolderItem", "DateModified" (ns), "Size", "AssetID", "Path", and where the
// asset came from: "Endpoint", "User", "BlogID".
QVariantMap MakeRecord(const QString& file, const FileState& state, const QString& assetID,
                       const QString& uploadFolder, const QString& endpoint, const QString& user,
                       int blogID);
FileState RecordState(const QVariantMap& record);

// Whether a downloaded asset may be handed to other programs: its contents
// are a picture (a raster image of a format VORN reads itself: PNG, JPEG,
// GIF, BMP, TIFF, WebP or PSD; not SVG, which can carry scripts, nor EPS,
// which is PostScript, nor DjVu or any other "image/" type) and its
// name ends in one of that picture type's endings, so the desktop opens it
// as the picture it is, never as a page, a launcher or a script.
bool IsPictureFile(const QString& file);

// Downloads an http or https address into target: only a 200 with the whole
// body counts; it is written under a temporary name and renamed into place.
// A file above HttpLimits::kAssetFile, or one still coming at the file
// deadline, is not written ("Reply too large", "Timed out"). Blocks; meant
// for a worker thread. Empty on success, else the reason.
QString Download(const QString& address, const QString& target, int timeoutSeconds = 30);

} // namespace AssetEditing
