#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include <sys/types.h>

// The writes whose answer never came, kept on disk. A create or an upload
// that reached the server may have made its entry or asset although VORN
// never read the answer: the connection closed, the time ran out, or VORN
// itself was killed while it waited. Before such a write goes, its record is
// written to VORN's data folder ($XDG_DATA_HOME/VORN/unanswered, 0700; one
// file per write, 0600). An upload's record is removed once its answer has
// been read and acted on; a create's turns into "made as entry N" when its
// answer comes and stays until the document holds N or its editor closed.
// A record is settled only by its own server's answer (found, or not there)
// or by the writer. The next write of the same entry or file looks on the
// server for what the earlier one may have made before it sends anything,
// also after VORN was started again.
//
// A record counts only when all of it is on disk: it is written to a copy
// beside its name (a short write goes on with the rest), flushed to the disk
// (fsync), renamed into place and the folder flushed (fsync again); the
// failure of any of them fails the write, and nothing goes without it. A write the disk
// refuses (a full disk, a read-only one) fails with the system's own words
// and leaves no file behind, neither under the record's name nor as a copy.
//
// A record file is one JSON object (UTF-8):
//   {"kind": "create", "server": "https://example.com/cgi-bin/mt/mt-data-api.cgi",
//    "blog": 3, "title": "Hello", "document": "/home/me/hello.md",
//    "since": "2026-12-27T22:57:28.000Z", "entry": 42, "said": true}
//   {"kind": "upload", "server": "...", "blog": 3, "file_name": "photo.jpg",
//    "size": 20481, "since": "...", "author": "melody", "sent_name": "photo.jpg",
//    "rename": true, "folder": "images/2026"}
// Damaged-file rules: a file that is no JSON object, whose "kind" is neither
// of the two, whose "blog" is no whole number from 1 to 2^31-1, whose "since"
// is no ISO date with its time, or that lacks its kind's members (a non-empty
// "title" text for a create; a non-empty "file_name" text and a whole
// "size" of 0 or more for an upload) is no record: it is skipped and left
// where it is. "server" and "document" are texts when present (empty
// otherwise); members of other names are ignored. "entry", on a create whose
// answer came, is the id of the entry it made (a whole number above 0); a
// create without it is one whose answer is still unknown. "said", on a
// create, is true once a start has found what it may have made and told the
// writer, so no later start tells it again; when present it is true or false
// (any other value makes the file damaged), and a record without it is one
// not said yet.
// An upload's "author" is the user name it signed in with, "sent_name" the
// file's name as it went in the request's file part (what the server stores
// it as, unless it renames it), and "rename" true when the server was asked
// to rename a file whose name is taken; texts when present (empty
// otherwise), "rename" false unless it is true, and "folder" the upload
// folder the request named (empty: none), kept as a text. Records without them
// (written before they were kept) are read with them empty, and with no
// folder known (any folder may hold their asset).
namespace UnansweredWrites {

enum class Kind { Create, Upload };

struct Record {
    Kind Type = Kind::Create;
    QString Server;    // the Data API address the write went to
    int Blog = 0;      // the blog (site) id
    QString Title;     // a create: the entry's title
    QString Document;  // a create: the document it was deployed from; empty when none
    QString FileName;  // an upload: the file's name as sent
    qint64 Size = 0;   // an upload: the file's size in bytes
    QDateTime Since;   // when the write went (UTC)
    qint64 Entry = 0;  // a create whose answer came: the entry it made; 0 while unknown
    bool Said = false; // a create: what it may have made was found at a start and said
    QString Id;        // the record's file name in the folder; not encoded

    // An upload's facts that tell its asset from others of the same name.
    QString Author;          // the user name it signed in with
    QString SentName;        // the file's name as the request carried it
    bool AutoRename = false; // the server was asked to rename a taken name
    // The upload folder the request named; none where the record predates it.
    std::optional<QString> Folder;
};

QByteArray Encode(const Record& record);
std::optional<Record> Decode(const QByteArray& bytes);

// Whether `record` is one of the earlier creates of the entry about to be
// created: the same document, or the same title in the same blog.
bool SameEntry(const Record& record, int blog, const QString& title, const QString& document);
// Whether `record` is an earlier upload of the same file (name and size) to
// the same blog.
bool SameFile(const Record& record, int blog, const QString& fileName, qint64 size);

// Whether two Data API addresses name the same server script: compared as
// addresses, so the scheme's and host's case, the scheme's own port written
// out and repeated or trailing slashes make no difference. An empty address
// names no server and is the same as none.
bool SameServer(const QString& one, const QString& other);

// $XDG_DATA_HOME/VORN/unanswered; not made here.
QString Folder();

// Writes the record as a new file of the folder (made 0700 when missing),
// all of it on the disk before it returns, and sets its Id. False with the
// system's reason in `error` when it cannot ("Cannot write \"…\": No space
// left on device", "Cannot create the folder \"…\": Read-only file system");
// no file is left then.
bool Write(Record& record, QString* error);
// Writes `record` over the record of its Id, all or nothing. False with
// the system's reason in `error` when it cannot; the old record stays then,
// unless only the folder's flush after the rename failed: the new record is
// in its place then, but not known to be on the disk.
bool Replace(const Record& record, QString* error);
// Writes `record` as a write that goes now (its Since the present): its Id,
// or none with the system's reason in `error`.
std::optional<QString> WriteNow(Record record, QString* error);
// Removes the record of that id; nothing when it is gone already.
void Remove(const QString& id);
// Removes the records of these ids.
void Remove(const QStringList& ids);
// Every readable record of the folder, oldest first.
QList<Record> ReadAll();

// The system calls through which a record reaches the disk: the system's own,
// unless a test puts in others to fail as a disk can (a short write, an fsync
// with EIO, a rename that is refused). Each returns and sets errno as the
// system's call does. Sync flushes the copy first, then the folder.
struct DiskCalls {
    ssize_t (*Write)(int handle, const void* bytes, size_t count);
    int (*Sync)(int handle);
    int (*Rename)(const char* from, const char* to);
};
DiskCalls& Disk();

} // namespace UnansweredWrites
