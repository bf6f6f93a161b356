#include "platform/ImageFiles.h"
#include "platform/AppPaths.h"
#include "platform/HandedFiles.h"
#include "platform/PdfStructure.h"
#include "platform/PrivateFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QtEndian>

#include <Magick++.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <mutex>
#include <vector>

#include <sys/resource.h>

namespace ImageFiles {
namespace {

// Room for a 100-megapixel picture at 32 bits per pixel.
constexpr int kAllocationLimitMB = 512;

// The most of a file that is read whole into memory for Magick++: room for a
// picture of kMaxPixels in any layered format it takes, with some to spare.
constexpr qint64 kMaxWholeRead = qint64(1) << 30;

QByteArray Head(const QString& path, qint64 count) {
    return HandedFiles::Head(path, count);
}

// A picture reader on the file's bytes as HandedFiles gives them: the file is
// judged by its content, never by its name, and a pipe or device is never
// opened. With no device (the file was refused) every read fails.
struct FileReader {
    explicit FileReader(const QString& path) : opened(HandedFiles::Open(path)) {
        if (opened.OK())
            reader.setDevice(opened.File.get());
    }
    HandedFiles::Opened opened;
    QImageReader reader;
};

// The Magick++ coder for the file's first bytes; empty for anything we do
// not hand to Magick++ (scripts, vector and text formats among them). TIFF
// stays with Qt's reader alone: Magick's TIFF coder, once loaded, puts its
// own error handler into libtiff for the whole process, and that handler
// aborts when Qt's reader meets a damaged TIFF.
std::string CoderFor(const QByteArray& head) {
    if (head.startsWith("8BPS"))
        return "PSD";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "GIF";
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "PNG";
    if (head.startsWith("\xff\xd8\xff"))
        return "JPEG";
    if (head.startsWith("BM"))
        return "BMP";
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "WEBP";
    return {};
}

void PrepareMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::memory(512ULL << 20);
        Magick::ResourceLimits::map(512ULL << 20);
        Magick::ResourceLimits::disk(1ULL << 30);
        Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(kMaxPixels));
        Magick::ResourceLimits::width(50000);
        Magick::ResourceLimits::height(50000);
    });
}

void PrepareQt() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });
}

bool WithinLimit(const QSize& size) {
    return size.isValid() && !size.isEmpty() &&
           static_cast<qint64>(size.width()) * size.height() <= kMaxPixels;
}

// The upright size the picture's header claims to Magick++, whatever it is;
// invalid when Magick++ does not take it.
QSize MagickClaimed(const Magick::Blob& blob, const std::string& coder) {
    try {
        Magick::Image picture;
        picture.magick(coder);
        picture.ping(blob);
        const QSize stored(static_cast<int>(std::min<size_t>(picture.columns(), INT_MAX)),
                           static_cast<int>(std::min<size_t>(picture.rows(), INT_MAX)));
        const bool turned = picture.orientation() >= MagickCore::LeftTopOrientation;
        return turned ? stored.transposed() : stored;
    } catch (const std::exception&) {
        return {};
    }
}

// Reads the picture with Magick++ from its bytes, upright, as a Qt picture.
// With `pingOnly` only the upright size is filled in. `claimed` (when given)
// gets the size the header claims, also above kMaxPixels.
bool MagickRead(const QString& path, bool pingOnly, QSize* size, QImage* image,
                QSize* claimed = nullptr) {
    const HandedFiles::Contents contents = HandedFiles::Read(path, kMaxWholeRead);
    if (!contents.OK())
        return false;
    const QByteArray& bytes = contents.Bytes;
    const std::string coder = CoderFor(bytes.left(16));
    if (coder.empty())
        return false;
    PrepareMagick();
    try {
        const Magick::Blob blob(bytes.constData(), static_cast<size_t>(bytes.size()));
        const QSize upright = MagickClaimed(blob, coder);
        if (claimed)
            *claimed = upright;
        if (!WithinLimit(upright))
            return false;
        if (size)
            *size = upright;
        if (pingOnly)
            return true;
        Magick::Image full;
        full.magick(coder);
        full.read(blob);
        full.autoOrient();
        full.magick("PNG");
        Magick::Blob out;
        full.write(&out);
        QImage decoded = QImage::fromData(static_cast<const uchar*>(out.data()),
                                          static_cast<int>(out.length()), "PNG");
        if (decoded.isNull())
            return false;
        *image = decoded;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The size as stored and whether the reader will turn it by 90 degrees.
bool QtHeader(QImageReader& reader, QSize* upright) {
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid())
        return false;
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    *upright = turned ? stored.transposed() : stored;
    return true;
}

// Whether the first bytes are those of a picture format that no reader here
// takes (its Qt plugin, where one exists, is not installed): HEIF and AVIF
// (and the camera pictures of the same container), JPEG XL, JPEG 2000.
bool PictureWithoutReader(const QByteArray& head) {
    const auto without = [](const char* format) {
        return !QImageReader::supportedImageFormats().contains(QByteArray(format));
    };
    if (head.mid(4, 4) == "ftyp") {
        // The major brand, then the compatible ones, within the first box.
        static const QByteArrayList heif = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                            "hevm", "hevs", "mif1", "msf1", "crx "};
        static const QByteArrayList avif = {"avif", "avis"};
        const qsizetype box =
            std::min<qsizetype>(qFromBigEndian<quint32>(head.constData()), head.size());
        for (qsizetype at = 8; at + 4 <= box; at += at == 8 ? 8 : 4) {
            const QByteArray brand = head.mid(at, 4);
            if (avif.contains(brand))
                return without("avif");
            if (heif.contains(brand))
                return without("heif") && without("heic");
        }
        return false;
    }
    if (head.startsWith("\xff\x0a") || head.startsWith(QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12)))
        return without("jxl");
    if (head.startsWith(QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12)) ||
        head.startsWith("\xff\x4f\xff\x51"))
        return without("jp2");
    return false;
}

bool PageTreeLoops(const QString& path) {
    return !PdfStructure::PageTreeIsATree(path);
}

// The helper's limits, set in the child between fork and exec (nothing
// there but system calls).
void LimitChild(const PdfHelper& limits) {
    if (kPdfHelperAddressSpaceLimited) {
        const rlimit space{rlim_t(limits.AddressSpaceBytes), rlim_t(limits.AddressSpaceBytes)};
        setrlimit(RLIMIT_AS, &space);
    }
    const rlimit processor{rlim_t(limits.ProcessorSeconds), rlim_t(limits.ProcessorSeconds)};
    setrlimit(RLIMIT_CPU, &processor);
}

// The first page read by the helper: its size in points, and with `bounds`
// given (valid, or QSize(-1, -1) for its size) its rendering. False when the
// helper could not read it, failed, or had not finished after its wait (it
// is ended then): a PDF whose page the library reads for ever reads as one
// that could not be read.
bool PdfFirstPage(const QString& path, const std::optional<QSize>& bounds, QSize* points,
                  QImage* page) {
    // The helper and qpdf open the path themselves: only a regular file gets
    // that far.
    if (HandedFiles::Check(path) != HandedFiles::Refusal::None || PageTreeLoops(path))
        return false;
    const PdfHelper limits = PdfHelperSettings();
    QStringList arguments{path};
    if (bounds)
        arguments << QString::number(bounds->width()) << QString::number(bounds->height())
                  << QString::number(kMaxPixels);
    QProcess helper;
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.setChildProcessModifier([limits] { LimitChild(limits); });
    helper.start(PdfHelperProgram(), arguments, QIODevice::ReadOnly);
    if (!helper.waitForStarted(limits.WaitMs))
        return false;
    if (!helper.waitForFinished(limits.WaitMs)) {
        helper.kill();
        helper.waitForFinished(limits.WaitMs);
        return false;
    }
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return false;
    const QByteArray out = helper.readAllStandardOutput();
    const qsizetype line = out.indexOf('\n');
    const QList<QByteArray> size = out.left(line).split(' ');
    if (line < 0 || size.size() != 2)
        return false;
    *points = QSize(size.at(0).toInt(), size.at(1).toInt());
    if (!bounds)
        return true;
    const QByteArray png = out.mid(line + 1);
    *page = QImage::fromData(png, "PNG");
    return !page->isNull();
}

QImage PdfPage(const QString& path, const QSize& bounds) {
    QSize points;
    QImage page;
    if (!PdfFirstPage(path, bounds.isValid() ? bounds : QSize(-1, -1), &points, &page))
        return {};
    if (!WithinLimit(page.size()))
        return {};
    return page;
}

QByteArray WriterName(const QString& format) {
    QByteArray name = format.isEmpty() ? QByteArray("png") : format.toLower().toLatin1();
    if (name == "jpg")
        name = "jpeg";
    if (name == "tif")
        name = "tiff";
    return name;
}

// What shows through the transparent parts of a picture on a page: white.
QImage OnWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace

PdfHelper& PdfHelperSettings() {
    static PdfHelper settings;
    return settings;
}

QString PdfHelperProgram() {
    const QString program = PdfHelperSettings().Program;
    return program.isEmpty() ? Platform::HelperProgram(QStringLiteral("vorn-pdf-page")) : program;
}

bool IsUnchanged(const QString& path, const QSize& size, const QString& format, bool keepTurn) {
    PrepareQt();
    if (IsPdf(path))
        return false;
    FileReader file(path);
    QImageReader& reader = file.reader;
    reader.setDecideFormatFromContent(true);
    QSize upright;
    if (!QtHeader(reader, &upright))
        return false;
    return reader.format() == WriterName(format) && upright == size &&
           (keepTurn || reader.transformation() == QImageIOHandler::TransformationNone);
}

bool CopyIfUnchanged(const QString& path, const QSize& size, const QString& format,
                     const QString& target, bool keepTurn) {
    if (!IsUnchanged(path, size, format, keepTurn))
        return false;
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    const HandedFiles::Contents source = HandedFiles::Read(path, kMaxWholeRead);
    if (!source.OK())
        return false;
    const QByteArray& bytes = source.Bytes;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Restrict(file))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

int FrameCount(const QString& path) {
    const QByteArray head = Head(path, 6);
    if (head != "GIF87a" && head != "GIF89a")
        return 1;
    PrepareQt();
    FileReader file(path);
    return std::max(1, file.reader.imageCount());
}

bool WriteFrames(const QString& path, const QSize& drawn, const QPoint& offset, const QSize& size,
                 const QString& target) {
    if (!WithinLimit(drawn) || !WithinLimit(size) || offset.x() > 0 || offset.y() > 0)
        return false;
    const HandedFiles::Contents contents = HandedFiles::Read(path, kMaxWholeRead);
    if (!contents.OK() || CoderFor(contents.Bytes.left(16)) != "GIF")
        return false;
    PrepareMagick();
    Magick::Blob out;
    try {
        const Magick::Blob blob(contents.Bytes.constData(),
                                static_cast<size_t>(contents.Bytes.size()));
        std::vector<Magick::Image> frames;
        Magick::readImages(&frames, blob);
        if (frames.empty())
            return false;
        // The frames whole, and the result's, within the limit together.
        const Magick::Image& first = frames.front();
        const qint64 source = qint64(std::max(first.page().width(), first.columns())) *
                              qint64(std::max(first.page().height(), first.rows())) *
                              qint64(frames.size());
        const qint64 result = qint64(drawn.width()) * drawn.height() * qint64(frames.size());
        if (source > kMaxPixels || result > kMaxPixels)
            return false;
        std::vector<Magick::Image> whole;
        Magick::coalesceImages(&whole, frames.begin(), frames.end());
        for (Magick::Image& frame : whole) {
            Magick::Geometry scaled(static_cast<size_t>(drawn.width()),
                                    static_cast<size_t>(drawn.height()));
            scaled.aspect(true);
            frame.resize(scaled);
            if (drawn != size)
                frame.crop(Magick::Geometry(static_cast<size_t>(size.width()),
                                            static_cast<size_t>(size.height()), -offset.x(),
                                            -offset.y()));
            frame.page(Magick::Geometry(static_cast<size_t>(size.width()),
                                        static_cast<size_t>(size.height()), 0, 0));
            // Each frame is whole: the next one starts from a clear screen.
            frame.gifDisposeMethod(MagickCore::BackgroundDispose);
            frame.magick("GIF");
        }
        // One palette for all the frames, made once: the GIF writer would
        // otherwise make one a frame, at some cost each.
        whole.front().quantizeColors(256);
        Magick::quantizeImages(whole.begin(), whole.end());
        Magick::writeImages(whole.begin(), whole.end(), &out, true);
    } catch (const std::exception&) {
        return false;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Restrict(file))
        return false;
    const auto length = static_cast<qint64>(out.length());
    if (file.write(static_cast<const char*>(out.data()), length) != length) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool IsPdf(const QString& path) {
    return Head(path, 5) == "%PDF-";
}

std::optional<QSize> UprightSize(const QString& path) {
    PrepareQt();
    if (IsPdf(path)) {
        QSize points;
        if (!PdfFirstPage(path, std::nullopt, &points, nullptr) || !WithinLimit(points))
            return std::nullopt;
        return points;
    }
    FileReader file(path);
    QSize size;
    if (QtHeader(file.reader, &size)) {
        if (!WithinLimit(size))
            return std::nullopt;
        return size;
    }
    if (MagickRead(path, true, &size, nullptr))
        return size;
    return std::nullopt;
}

Inspection Inspect(const QString& path) {
    HandedFiles::Opened opened = HandedFiles::Open(path);
    if (opened.Why == HandedFiles::Refusal::Missing)
        return {Failure::Missing, {}};
    if (!opened.OK())
        return {Failure::NotAFile, {}, opened.Why};
    if (opened.At.Size == 0)
        return {Failure::Empty, {}};
    const QByteArray head = opened.File->read(64);
    opened.File.reset();
    PrepareQt();
    if (head.startsWith("%PDF-")) {
        if (!QFileInfo(PdfHelperProgram()).isExecutable())
            return {Failure::NoPdfReader, {}};
        QSize points;
        if (!PdfFirstPage(path, std::nullopt, &points, nullptr))
            return {Failure::PdfUnopened, {}};
        if (!WithinLimit(points))
            return {Failure::TooLarge, points};
        return {Failure::None, points};
    }
    if (const auto size = UprightSize(path))
        return {Failure::None, *size};
    FileReader file(path);
    QSize claimed;
    if (QtHeader(file.reader, &claimed) && !claimed.isEmpty() && !WithinLimit(claimed))
        return {Failure::TooLarge, claimed};
    // A format only Magick++ reads (a PSD) is told by its own first bytes: its
    // size as its header claims it, else a picture that cannot be read here.
    if (head.startsWith("8BPS")) {
        MagickRead(path, true, nullptr, nullptr, &claimed);
        if (!claimed.isEmpty() && !WithinLimit(claimed))
            return {Failure::TooLarge, claimed};
        return {Failure::NoReader, {}};
    }
    if (PictureWithoutReader(head))
        return {Failure::NoReader, {}};
    return {Failure::NotAPicture, {}};
}

QImage ReadKeepingColours(QImageReader& reader, const QSize& scaledSize) {
    const QImage::Format format = reader.imageFormat();
    const bool oneBit = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    if (!scaledSize.isValid() || !oneBit) {
        if (scaledSize.isValid())
            reader.setScaledSize(scaledSize);
        return reader.read();
    }
    const bool turned = reader.autoTransform() &&
                        (reader.transformation() & QImageIOHandler::TransformationRotate90);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    return image.scaled(turned ? scaledSize.transposed() : scaledSize, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

QImage ReadScaled(const QString& path, const QSize& bounds) {
    PrepareQt();
    if (IsPdf(path))
        return PdfPage(path, bounds);
    FileReader file(path);
    QImageReader& reader = file.reader;
    QSize upright;
    if (QtHeader(reader, &upright)) {
        if (!WithinLimit(upright))
            return {};
        QSize scaled;
        if (bounds.isValid() &&
            (upright.width() > bounds.width() || upright.height() > bounds.height())) {
            // A very long, thin picture keeps at least one pixel across.
            const QSize scaledUpright =
                upright.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            scaled = turned ? scaledUpright.transposed() : scaledUpright;
        }
        QImage image = ReadKeepingColours(reader, scaled);
        if (image.isNull() || !WithinLimit(image.size()))
            return {};
        // Some headers understate the picture (a GIF's first frame against its
        // screen): what was read is brought to the bounds all the same.
        if (bounds.isValid() &&
            (image.width() > bounds.width() || image.height() > bounds.height()))
            image = image.scaled(
                image.size().scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    QImage image;
    if (!MagickRead(path, false, nullptr, &image))
        return {};
    if (bounds.isValid() && (image.width() > bounds.width() || image.height() > bounds.height()))
        image =
            image.scaled(image.size().scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage ReadUpright(const QString& path) {
    return ReadScaled(path, QSize());
}

bool Write(const QImage& image, const QString& path, const QString& format) {
    if (image.isNull())
        return false;
    const QString lower = format.toLower();
    QByteArray bytes;
    if (lower == "gif") {
        QBuffer png(&bytes);
        png.open(QIODevice::WriteOnly);
        if (!image.save(&png, "PNG"))
            return false;
        PrepareMagick();
        try {
            Magick::Image picture;
            picture.magick("PNG");
            picture.read(Magick::Blob(bytes.constData(), static_cast<size_t>(bytes.size())));
            picture.magick("GIF");
            Magick::Blob out;
            picture.write(&out);
            bytes = QByteArray(static_cast<const char*>(out.data()),
                               static_cast<qsizetype>(out.length()));
        } catch (const std::exception&) {
            return false;
        }
    } else {
        const QByteArray name = WriterName(lower);
        if (!QImageWriter::supportedImageFormats().contains(name))
            return false;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, name);
        if (name == "jpeg")
            writer.setQuality(kJpegQuality);
        const QImage out = name == "jpeg" ? OnWhite(image) : image;
        if (out.isNull() || !writer.write(out))
            return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Restrict(file))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace ImageFiles
