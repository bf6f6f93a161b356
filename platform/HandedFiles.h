#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The one reader of the files a user hands to an upload (dropped, handed
// over, picked in a dialog, loaded into the image sheet). Every read of such
// a file's bytes goes through here, so that:
//   - only a regular file is read: a named pipe, a device (a link to
//     /dev/zero among them), a socket or a folder is refused with what it is.
//     The file is opened without blocking and judged by the handle itself, so
//     a pipe with no writer never holds the caller in open(), and a link that
//     is swapped after a check is judged by what was opened;
//   - its size is known before a byte is read, and a whole read takes exactly
//     that many bytes: a file that grows, shrinks or is written to while it is
//     read is refused as changed, never handed on cut short or run on;
//   - a whole read above the caller's limit is refused before it starts.
// Links are followed: a link to a photo is the photo. Nothing here keeps
// state; it runs on any thread.
namespace HandedFiles {

enum class Refusal {
    None,
    Missing,    // not there, or a link to nothing
    Folder,     // a folder
    Pipe,       // a named pipe
    Device,     // a character or block device
    Socket,     // a socket
    Unreadable, // there, but it cannot be opened or read (rights, an I/O error)
    Changed,    // its size or time changed while it was read
    TooLarge,   // above the limit the caller gave for a whole read
};

// What a file was when it was opened (fstat of the handle).
struct Stamp {
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    quint64 Inode = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

struct Opened {
    Refusal Why = Refusal::Missing;
    Stamp At;
    // Open for reading at its start (a blocking handle) when Why is None.
    std::unique_ptr<QFile> File;
    bool OK() const { return Why == Refusal::None; }
};
// Opens `path` as above.
Opened Open(const QString& path);
// Whether `path` would open (Open and close).
Refusal Check(const QString& path);

struct Contents {
    Refusal Why = Refusal::Missing;
    QByteArray Bytes;
    bool OK() const { return Why == Refusal::None; }
};
// The whole file, exactly its size at opening; refused above `limit` bytes.
Contents Read(const QString& path, qint64 limit);
// Its first `count` bytes (all of them for a shorter file); empty when it is
// refused.
QByteArray Head(const QString& path, qint64 count);

// The whole read over its two steps, for Read and for the harness that tries
// it against files that change: ReadSome reads at most `most` bytes into
// `into` and gives their count, 0 at the end, -1 on an error; Look gives the
// handle's stamp now (none on an error). `opened` is the stamp when the file
// was opened.
struct ReadSteps {
    std::function<qint64(char* into, qint64 most)> ReadSome;
    std::function<std::optional<Stamp>()> Look;
};
Contents ReadWhole(const Stamp& opened, qint64 limit, const ReadSteps& steps);

} // namespace HandedFiles
