#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The markup of a run's uploads: thumbnails paired with their files, and one
// piece of image or link markup per uploaded file. Pure functions over the
// result records (JSON texts, as App::UploadResults holds them).
namespace UploadMarkup {

// Each thumbnail's record ("original") is nested as "thumbnail" into the
// first record whose "localpath" is exactly that path (paths that differ
// only in case are different files). Unpaired thumbnails stay as they are.
QStringList Pair(const QStringList& records);

// The records of files, not of thumbnails (no "original").
int FileRecordCount(const QStringList& records);

struct Steps {
    bool AsHTML = false;
    std::function<bool(const QString& fileName)> IsImage;
    // Width and height texts of a local picture (for HTML).
    std::function<QStringList(const QString& file)> ImageSize;
};

// One piece per file record, one line feed between pieces:
// - with a thumbnail: a link (target "_blank") to the file around the
//   thumbnail's image, whose alt text is the file's base name;
// - an image by its "file_name": its image markup, alt text the link text or
//   else the file's base name;
// - any other file: a link with its size, text as for an image.
// The local file of a record is the one `fileMap` holds for its "localpath".
QString Markup(const QStringList& records, const QMap<QString, QString>& fileMap,
               const QString& linkText, const Steps& steps);

} // namespace UploadMarkup
