#pragma once

#include "platform/HandedFiles.h"

#include <QImage>
#include <QSize>

class QImageReader;
#include <QString>

#include <optional>

// Reading and writing picture files for the upload pipeline, off the main
// thread if need be (no widgets, no shared state).
//
// Every file is read through HandedFiles: only a regular file is opened, and
// never by its name alone.
//
// Qt's readers do what they can (PNG, JPEG, GIF, BMP, TIFF, WebP); Magick++
// does the rest (PSD and other formats). Magick++ is only ever handed the
// file's bytes with the coder named from the detected type, never a path, so
// a file name such as "a[0].png", "label:x" or "msl:x" cannot change what it
// reads. Its memory, area and size limits are set once before first use.
//
// Every picture is made upright on reading: the orientation tag is applied
// and the copies written carry none, so a picture is never turned twice.
// Pictures of up to kMaxPixels pixels are read; a header claiming more, a
// damaged file or an unknown format gives no result, never a crash.
//
// A PDF's page tree is walked with qpdf first (PdfStructure: a loop is
// refused at once); its first page is then read by the helper vorn-pdf-page
// beside the program, a process of its own that is ended after a few
// seconds, since no structure check reads a PDF exactly as the PDF library
// does and a page that library never finishes would hold the caller's
// thread for good. A PDF the helper did not finish reads as one that could
// not be read.
namespace ImageFiles {

// The helper that reads a PDF's first page, and what it may take. It is run
// from beside the program alone (Platform::HelperProgram), never from a path
// found elsewhere; it is ended after WaitMs; and it starts with its address
// space and processor time limited (RLIMIT_AS and RLIMIT_CPU, set in the
// child before the helper runs), so that a PDF that takes the renderer over
// gets little. A build with AddressSanitizer leaves the address space
// alone: its shadow memory is address space.
struct PdfHelper {
    QString Program; // empty: vorn-pdf-page beside the program
    int WaitMs = 5000;
    // A page of kMaxPixels at 32 bits, its PNG and the libraries, with room.
    qint64 AddressSpaceBytes = qint64(2) << 30;
    int ProcessorSeconds = 5;
};
// What the reads of PDFs use. Tests change it before they read, never while
// a read runs.
PdfHelper& PdfHelperSettings();
// The program the reads run; it may not be there.
QString PdfHelperProgram();
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPdfHelperAddressSpaceLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPdfHelperAddressSpaceLimited = false;
#else
inline constexpr bool kPdfHelperAddressSpaceLimited = true;
#endif
#else
inline constexpr bool kPdfHelperAddressSpaceLimited = true;
#endif

// 100 megapixels.
inline constexpr qint64 kMaxPixels = 100'000'000;

// The pixel size as it will be shown (orientation applied), from the header
// alone. A PDF's size is its first page in points. Empty when unreadable or
// above kMaxPixels.
std::optional<QSize> UprightSize(const QString& path);

// The whole picture, upright. A PDF gives its first page rendered at its size
// in points. Null when unreadable or above kMaxPixels.
QImage ReadUpright(const QString& path);

// The picture scaled to fit `bounds` (keeping its aspect ratio), decoding at a
// reduced scale where the reader can. For a PDF, its first page.
QImage ReadScaled(const QString& path, const QSize& bounds);

// Writes `image` to `path` in `format` ("png", "jpeg", "jpg", "gif", "tiff",
// "bmp", "webp"; empty takes PNG) through a QSaveFile, so a failed write
// leaves no partial file. JPEG is written at kJpegQuality, what is
// transparent flattened on white (as a page behind it would show it). GIF
// goes through Magick++. False when the format is unknown or the write fails.
inline constexpr int kJpegQuality = 90;
bool Write(const QImage& image, const QString& path, const QString& format);

// Whether writing the picture of `path` at `size` in `format` would change
// nothing but the bytes: the file is of that format (by its content), its
// upright size is `size` and it needs no turn (no orientation tag, or one
// that says it is upright). With `keepTurn` a picture that needs a turn
// counts as unchanged too: its copy keeps the tag that turns it, so it still
// shows upright (for when orientations are not to be normalised). A PDF, or
// a format only Magick++ reads, is never unchanged.
bool IsUnchanged(const QString& path, const QSize& size, const QString& format,
                 bool keepTurn = false);
// When IsUnchanged, copies the file's bytes to `target` (through a QSaveFile)
// and returns true; the caller writes the picture otherwise. A target that is
// the file itself is left as it is.
bool CopyIfUnchanged(const QString& path, const QSize& size, const QString& format,
                     const QString& target, bool keepTurn = false);

// Why a file gives no picture, so that a message can say it. NotAFile: a
// pipe, device, folder or other file HandedFiles refuses (Inspection::File
// says which). NoPdfReader: a PDF, and the helper that reads one is not
// beside the program. PdfUnopened: a PDF (by its first bytes) that the helper
// could not open: protected by a password, damaged, or not done in its time.
enum class Failure {
    None,
    Missing,
    NotAFile,
    Empty,
    NotAPicture,
    TooLarge,
    NoReader,
    NoPdfReader,
    PdfUnopened
};
struct Inspection {
    Failure Why = Failure::None;
    // The upright size; for TooLarge the size the header claims.
    QSize Size;
    HandedFiles::Refusal File = HandedFiles::Refusal::None;
};
// UprightSize with the reason when there is none: a file that is not there,
// one that is no regular file or cannot be opened, one of no bytes, one that
// no reader takes for a picture, one whose header claims more than
// kMaxPixels, one whose first bytes are those of a picture in a format no
// reader here takes (HEIF, AVIF, JPEG XL, JPEG 2000) or of a PSD that cannot
// be read, or a PDF that cannot be read (no helper beside the program, or one
// that could not open it). TooLarge, NoReader, NoPdfReader and PdfUnopened
// are pictures all the same: only their pixels cannot be had. A format that
// has a reader here is judged by its reader alone, so a damaged PNG is
// NotAPicture; a PSD is told by its first bytes, a PDF by "%PDF-".
Inspection Inspect(const QString& path);

// Reads `reader`'s picture at `scaledSize` (as QImageReader::setScaledSize
// takes it; invalid: at its own size). A one-bit picture (two colours from a
// palette, whatever they are) is read whole and scaled in full colour: Qt's
// readers scale it in its own depth, which leaves a black-and-white pattern
// in place of its colours.
QImage ReadKeepingColours(QImageReader& reader, const QSize& scaledSize);

// The number of frames of a GIF (by its first bytes), 1 for any other file
// and for one that cannot be read.
int FrameCount(const QString& path);
// Writes every frame of the animated GIF `path` to `target` as a GIF: each
// frame whole as it shows (coalesced), drawn at `drawn` with its top-left
// corner at `offset` (zero or negative) and cut to `size`, with its delay and
// the loop count kept. Through a QSaveFile: written whole or not at all. False
// when the GIF cannot be read, or its frames together or the result's are
// above kMaxPixels.
bool WriteFrames(const QString& path, const QSize& drawn, const QPoint& offset, const QSize& size,
                 const QString& target);

// True when `path` is a PDF file (by its first bytes).
bool IsPdf(const QString& path);

} // namespace ImageFiles
