#pragma once

#include <QString>
#include <QStringList>

// The picture resizer and the size reader of the upload pipeline. Both read
// through platform/ImageFiles.h, so sizes and pixels are upright, and both
// may run on a worker thread.
namespace Resizer {

// The picture's upright width and height as two decimal texts, read from the
// file's header; both empty when the file is no readable picture.
QStringList ImageSize(const QString& path);

// Resizes `source` to width x height and writes it to `destination` (empty:
// over the source), returning the file written or an empty text. A side of -1
// follows from the other and the aspect ratio. With `square` the picture is
// scaled to cover the size and the middle is kept (a centred crop); without
// it, it is stretched to the size. The format follows the destination's
// extension (png, jpg/jpeg, gif, tif/tiff, bmp, webp); for any other it is
// PNG, written under the destination's name with the extension ".png" in
// place of its own (WrittenName), so that a copy's name always says what it
// holds. The file is written whole or not at all; an animated GIF written as
// a GIF keeps every frame, each scaled (and cropped) alike. A source that is already of that
// size and format and upright is copied byte for byte instead of encoded
// again; with `keepOrientationTag` also one that is upright only through its
// orientation tag (its copy keeps the tag). No result for a missing or
// unreadable source, a side below 1, or a result above 100 megapixels.
// The name ConvertToThumbnail writes `destination` under: itself when its
// extension is a format written, else with ".png" in place of its extension.
QString WrittenName(const QString& destination);

QString ConvertToThumbnail(const QString& source, int width, int height, const QString& destination,
                           bool square, bool keepOrientationTag = false);

} // namespace Resizer
