/*
 * Opens and reads regular files only, and reports through a Refusal why a path was turned down.
 * Open judges the path before and after opening it and records the file's size, modification time
 * and inode in a Stamp. Read hands the open file to ReadWhole as two callbacks, and ReadWhole
 * returns bytes only if the file still matches that Stamp at the end. Check and Head go through
 * Open as well, so they refuse the same kinds of path.
 */
#include "platform/HandedFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HandedFiles {
namespace {

Stamp StampOf(const struct stat& info) {
    // The time is one count of nanoseconds: 2 s and 5 ns become 2,000,000,005, so two writes
    // within the same second can still be told apart.
    return {qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            quint64(info.st_ino)};
}

Refusal KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return Refusal::None;
    if (S_ISDIR(mode))
        return Refusal::Folder;
    if (S_ISFIFO(mode))
        return Refusal::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Refusal::Device;
    if (S_ISSOCK(mode))
        return Refusal::Socket;
    return Refusal::Unreadable;
}

Refusal FromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return Refusal::Missing;
    case EISDIR:
        return Refusal::Folder;
    // Whatever is not listed above, such as a denied permission (EACCES), counts as unreadable
    // rather than missing.
    default:
        return Refusal::Unreadable;
    }
}

} // namespace

Opened Open(const QString& path) {
    Opened opened;
    if (path.isEmpty())
        return opened;
    const QByteArray name = QFile::encodeName(path);
    // What the path names is judged before it is opened, so that no device
    // or pipe is ever opened; the handle is judged again below, in case the
    // path changed in between.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        opened.Why = FromErrno(errno);
        return opened;
    }
    if (const Refusal kind = KindOf(info.st_mode); kind != Refusal::None) {
        opened.Why = kind;
        return opened;
    }
    // Should a pipe take the file's place after the check, O_NONBLOCK keeps this call from waiting
    // for a writer. O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        opened.Why = FromErrno(errno);
        return opened;
    }
    // Until the QFile has taken over the descriptor, each failure has to close it here or it would
    // leak.
    const auto refuse = [&](Refusal why) {
        ::close(fd);
        opened.Why = why;
        return std::move(opened);
    };
    if (::fstat(fd, &info) != 0)
        return refuse(Refusal::Unreadable);
    if (const Refusal kind = KindOf(info.st_mode); kind != Refusal::None)
        return refuse(kind);
    // A regular file: reads from here on block as for any file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(Refusal::Unreadable);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return refuse(Refusal::Unreadable);
    opened.Why = Refusal::None;
    // The info comes from fstat by now, so the stamp describes the file that was opened, even if
    // the path names another one since.
    opened.At = StampOf(info);
    opened.File = std::move(file);
    return opened;
}

Refusal Check(const QString& path) {
    // The file is closed again at once, so the answer holds for this moment only.
    return Open(path).Why;
}

Contents ReadWhole(const Stamp& opened, qint64 limit, const ReadSteps& steps) {
    Contents contents;
    // Tested before the buffer is sized, so the limit also bounds the memory taken. A file of
    // exactly the limit is accepted.
    if (opened.Size < 0 || opened.Size > limit) {
        contents.Why = opened.Size < 0 ? Refusal::Unreadable : Refusal::TooLarge;
        return contents;
    }
    const auto refuse = [&](Refusal why) {
        contents.Why = why;
        contents.Bytes.clear();
        return std::move(contents);
    };
    contents.Bytes.resize(opened.Size);
    qint64 got = 0;
    // A step may give less than asked: for 10 bytes arriving as 4, 4 and 2, the requests are for
    // 10, 6 and 2.
    while (got < opened.Size) {
        const qint64 most = opened.Size - got;
        const qint64 n = steps.ReadSome(contents.Bytes.data() + got, most);
        if (n < 0 || n > most)
            return refuse(Refusal::Unreadable);
        // Shorter than it was when opened.
        if (n == 0)
            return refuse(Refusal::Changed);
        got += n;
    }
    // Longer than it was when opened.
    char more = 0;
    const qint64 extra = steps.ReadSome(&more, 1);
    if (extra < 0 || extra > 1)
        return refuse(Refusal::Unreadable);
    if (extra == 1)
        return refuse(Refusal::Changed);
    // Written over in place (the same size) or replaced while it was read.
    const std::optional<Stamp> now = steps.Look();
    if (!now)
        return refuse(Refusal::Unreadable);
    if (*now != opened)
        return refuse(Refusal::Changed);
    contents.Why = Refusal::None;
    return contents;
}

Contents Read(const QString& path, qint64 limit) {
    Opened opened = Open(path);
    if (!opened.OK())
        return {opened.Why, {}};
    // The callbacks refer to this file, which opened owns; opened has to live until ReadWhole
    // returns.
    QFile& file = *opened.File;
    ReadSteps steps;
    steps.ReadSome = [&file](char* into, qint64 most) { return file.read(into, most); };
    steps.Look = [&file]() -> std::optional<Stamp> {
        struct stat info {};
        if (::fstat(file.handle(), &info) != 0)
            return std::nullopt;
        return StampOf(info);
    };
    return ReadWhole(opened.At, limit, steps);
}

QByteArray Head(const QString& path, qint64 count) {
    Opened opened = Open(path);
    if (!opened.OK())
        return {};
    // Gives fewer bytes when the file is shorter, with no check for changes during the read. An
    // empty result can mean a refused path or an empty file.
    return opened.File->read(count);
}

} // namespace HandedFiles
