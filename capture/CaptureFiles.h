#pragma once

#include <QImage>
#include <QString>

// Writing a capture to its file and halving it. Each write goes through a
// QSaveFile, so a failed write leaves no partial file and a failed halving
// keeps the capture as it was.
namespace CaptureFiles {

// Writes `image` to `path` as `format` (case ignored): png and jpeg through
// QImageWriter, gif through the image layer's Magick++ path, pdf as one page
// holding the image at its pixel size (72 dpi); any other word is handed to
// QImageWriter. Returns an empty text, or what went wrong for the user.
QString Write(const QImage& image, const QString& path, const QString& format);

// Halves the capture in width (the fraction dropped), the height following by
// the ratio, written over the file through App::ConvertToThumbnail. Returns
// the capture file: the halved one, or `path` unchanged when it is a PDF,
// cannot be read as a picture, is too narrow, or the rewrite fails.
QString Halve(const QString& path);

} // namespace CaptureFiles
