// The local read of a file handed to an upload (platform/HandedFiles.h). The
// input is cut at NUL bytes into: a control piece, the file's bytes, and the
// bytes the file holds while it is read.
//   - The control's first byte (modulo 6) puts the file in place as a regular
//     file, a link to one, a named pipe, a link to /dev/zero, a folder or a
//     link to nothing; the reader must name each for what it is, never block
//     on the pipe, and read a regular file whole to exactly its bytes (refused
//     above the limit the control's second byte sets).
//   - The same bytes then go through the whole read over scripted steps: the
//     file as opened has the first bytes, the reads find the second, in pieces
//     whose sizes the rest of the control gives, a read may fail and the
//     file's stamp may change (as it does whenever its bytes change). A read that succeeds gives
//     exactly the bytes the file had when opened; any change is refused, and a refusal gives no
//     bytes.
#include "fuzz/FuzzSupport.h"
#include "platform/HandedFiles.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using HandedFiles::Refusal;

quint8 Byte(const QByteArray& bytes, int at) {
    return at < bytes.size() ? quint8(bytes.at(at)) : 0;
}

enum class Form { Regular, LinkToRegular, Pipe, LinkToDevice, Folder, Dangling };

// Puts `bytes` in place as `form` at `path` (nothing left of an earlier
// input); the refusal the reader must give.
Refusal Place(Form form, const QString& path, const QString& target, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    ::rmdir(name.constData());
    const auto write = [&](const QString& file) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != bytes.size())
            FuzzSupport::Fail("the input file cannot be written");
    };
    switch (form) {
    case Form::Regular:
        write(path);
        return Refusal::None;
    case Form::LinkToRegular:
        write(target);
        if (::symlink(QFile::encodeName(target).constData(), name.constData()) != 0)
            FuzzSupport::Fail("no link");
        return Refusal::None;
    case Form::Pipe:
        if (::mkfifo(name.constData(), 0600) != 0)
            FuzzSupport::Fail("no pipe");
        return Refusal::Pipe;
    case Form::LinkToDevice:
        if (::symlink("/dev/zero", name.constData()) != 0)
            FuzzSupport::Fail("no link");
        return Refusal::Device;
    case Form::Folder:
        if (::mkdir(name.constData(), 0700) != 0)
            FuzzSupport::Fail("no folder");
        return Refusal::Folder;
    case Form::Dangling:
        if (::symlink("/nonexistent/vorn-fuzz", name.constData()) != 0)
            FuzzSupport::Fail("no link");
        return Refusal::Missing;
    }
    return Refusal::Missing;
}

void CheckRealFile(const QByteArray& control, const QByteArray& bytes) {
    static const QString folder = FuzzSupport::PrivateFolder();
    if (folder.isEmpty())
        return;
    const Form form = static_cast<Form>(Byte(control, 0) % 6);
    const qint64 limit = Byte(control, 1) * 32;
    const QString path = QDir(folder).filePath(QStringLiteral("handed"));
    const Refusal expected =
        Place(form, path, QDir(folder).filePath(QStringLiteral("target")), bytes);
    if (HandedFiles::Check(path) != expected)
        FuzzSupport::Fail("a file is not named for what it is");
    const HandedFiles::Contents read = HandedFiles::Read(path, limit);
    if (expected != Refusal::None) {
        if (read.Why != expected || !read.Bytes.isEmpty())
            FuzzSupport::Fail("a file that is not regular was read");
        return;
    }
    if (bytes.size() > limit) {
        if (read.Why != Refusal::TooLarge || !read.Bytes.isEmpty())
            FuzzSupport::Fail("a file above the limit was read");
    } else if (!read.OK() || read.Bytes != bytes) {
        FuzzSupport::Fail("a regular file did not read as its bytes");
    }
    if (HandedFiles::Head(path, 16) != bytes.left(16))
        FuzzSupport::Fail("the head is not the file's first bytes");
}

void CheckScriptedRead(const QByteArray& control, const QByteArray& opened,
                       const QByteArray& during) {
    const qint64 limit = Byte(control, 1) * 32;
    const quint8 flags = Byte(control, 2);
    const bool failingRead = flags & 1;
    const bool stampChanged = flags & 2;
    const bool stampLost = flags & 4;
    const QByteArray pieces = control.mid(3);
    const HandedFiles::Stamp at{opened.size(), 1000, 7};

    qint64 offset = 0;
    int call = 0;
    HandedFiles::ReadSteps steps;
    steps.ReadSome = [&](char* into, qint64 most) -> qint64 {
        const int k = call++;
        // The read fails at the call the last piece names.
        if (failingRead && !pieces.isEmpty() && k == quint8(pieces.back()) % 8)
            return -1;
        const qint64 piece = pieces.isEmpty() ? most : 1 + quint8(pieces.at(k % pieces.size()));
        const qint64 n = std::min({most, piece, qint64(during.size()) - offset});
        std::copy_n(during.constData() + offset, n, into);
        offset += n;
        return n;
    };
    steps.Look = [&]() -> std::optional<HandedFiles::Stamp> {
        if (stampLost)
            return std::nullopt;
        // A write changes the file's time, as the file system keeps it.
        if (stampChanged || during != opened)
            return HandedFiles::Stamp{during.size(), 2000, 7};
        return HandedFiles::Stamp{during.size(), 1000, 7};
    };
    const HandedFiles::Contents read = HandedFiles::ReadWhole(at, limit, steps);
    if (!read.OK() && !read.Bytes.isEmpty())
        FuzzSupport::Fail("a refused read gave bytes");
    if (read.OK() && (read.Bytes != opened || during != opened || stampChanged || stampLost))
        FuzzSupport::Fail("a read took a file that changed, or not its bytes");
    if (opened.size() > limit) {
        if (read.Why != Refusal::TooLarge || call != 0)
            FuzzSupport::Fail("a read above the limit started");
        return;
    }
    // Nothing changed and nothing failed: the read succeeds.
    if (during == opened && !stampChanged && !stampLost && !failingRead && !read.OK())
        FuzzSupport::Fail("an unchanged file was refused");
    if (during.size() != opened.size() && read.Why != Refusal::Changed &&
        read.Why != Refusal::Unreadable)
        FuzzSupport::Fail("a file of another size was not refused as changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 3);
    const QByteArray control = pieces.value(0);
    const QByteArray bytes = pieces.value(1);
    const QByteArray during = pieces.size() > 2 ? pieces.at(2) : bytes;
    CheckRealFile(control, bytes);
    CheckScriptedRead(control, bytes, during);
    return 0;
}
