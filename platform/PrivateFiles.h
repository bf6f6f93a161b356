#pragma once

#include <QString>

class QFileDevice;

// VORN's working files (downloads, thumbnails, captures, converted copies,
// edited assets) are for their owner alone, like the settings: folders 0700,
// files 0600, whatever the umask. The cache folder above them is private
// too; these keep each level so, so that a folder moved or opened up later
// does not lay them open.
namespace PrivateFiles {

// Makes `path` a folder with every missing level above it, each made 0700;
// `path` itself, when it is already there and its owner's, is tightened to
// 0700. False when it cannot be made, with the system's error number in
// `error` (that of the level that could not be made, or ENOTDIR where
// something that is no folder stands in its way).
bool MakeFolder(const QString& path, int* error = nullptr);

// Makes a file that has just been opened for writing (a QFile or QSaveFile,
// before its first byte) readable and writable by its owner alone.
bool Restrict(QFileDevice& file);

// Copies the file `source` to `target` (which must not exist yet) as a file
// readable and writable by its owner alone, whatever mode the source has.
// False, and no target left, when it cannot.
bool Copy(const QString& source, const QString& target);

} // namespace PrivateFiles
