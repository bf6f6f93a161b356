#pragma once

#include "imagesheet/ImageSheetRules.h"

#include <QString>

// Makes the file that the image insertion sheet uploads and previews from the
// loaded image: an unchanged copy, a copy scaled to a width, or a square
// thumbnail. Runs on any thread; reads and writes only the two files named.
namespace ImageSheetPrepare {

struct Request {
    QString Source; // the loaded image
    QString Target; // the file to write (replaced when it exists)
    ImageSheetRules::Shape Shape = ImageSheetRules::Shape::Copy;
    int Width = 0;  // the target's width and height (a square's side twice);
    int Height = 0; // a resample takes the width and keeps the aspect ratio
    int OrigW = 0;  // the loaded image's upright size
    int OrigH = 0;
    // Orientations are not normalised: a resample or square that changes
    // nothing else keeps the file and its orientation tag.
    bool KeepOrientationTag = false;
};

// The file written, or none; a failure never leaves a partial file, and the
// bytes always are of the type the target's extension names.
struct Result {
    QString File;
    bool OK() const { return !File.isEmpty(); }
};

// A resample or square writes the target in the format of its extension
// (jpg/jpeg, png, gif, tif/tiff, bmp, webp); an extension of any other type
// cannot be written and gives no file, as does a size beyond the picture's
// (ImageSheetRules::BadSide). The copy takes any file, and so becomes a
// resample or square that changes nothing (the full size of an upright
// picture, in its own format): the bytes stay the original's.
Result Prepare(const Request& request);

// Whether a picture can be written under this file name.
bool CanWrite(const QString& fileName);

} // namespace ImageSheetPrepare
