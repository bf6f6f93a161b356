#include "platform/UnansweredWrites.h"
#include "tests/support/Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using UnansweredWrites::Decode;
using UnansweredWrites::Kind;
using UnansweredWrites::Record;

Record ACreate() {
    Record record;
    record.Type = Kind::Create;
    record.Server = QStringLiteral("https://example.com/cgi-bin/mt/mt-data-api.cgi");
    record.Blog = 3;
    record.Title = QStringLiteral("Hello \"quoted\" ✓");
    record.Document = QStringLiteral("/home/me/hello.md");
    record.Since =
        QDateTime::fromString(QStringLiteral("2026-12-27T22:57:28.123Z"), Qt::ISODateWithMs);
    return record;
}

} // namespace

TEST(UnansweredWrites, RecordsComeBackAsWritten) {
    const Record create = ACreate();
    const std::optional<Record> back = Decode(UnansweredWrites::Encode(create));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Type, Kind::Create);
    EXPECT_EQ(back->Server, create.Server);
    EXPECT_EQ(back->Blog, 3);
    EXPECT_EQ(back->Title, create.Title);
    EXPECT_EQ(back->Document, create.Document);
    EXPECT_EQ(back->Since, create.Since);
    EXPECT_FALSE(back->Said);
    Record said = create;
    said.Said = true;
    said.Entry = 42;
    const std::optional<Record> saidBack = Decode(UnansweredWrites::Encode(said));
    ASSERT_TRUE(saidBack);
    EXPECT_TRUE(saidBack->Said);
    EXPECT_EQ(saidBack->Entry, 42);

    Record upload;
    upload.Type = Kind::Upload;
    upload.Blog = 1;
    upload.FileName = QStringLiteral("photo 1.jpg");
    upload.Size = 5'000'000'000; // above 32 bits
    upload.Since = create.Since;
    const std::optional<Record> file = Decode(UnansweredWrites::Encode(upload));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Type, Kind::Upload);
    EXPECT_EQ(file->FileName, upload.FileName);
    EXPECT_EQ(file->Size, upload.Size);
    EXPECT_TRUE(file->Server.isEmpty());
    EXPECT_TRUE(file->Author.isEmpty());
    EXPECT_FALSE(file->AutoRename);
    EXPECT_FALSE(file->Folder) << "a record without its folder takes any";

    // The upload's own facts, which tell its asset from others of the name.
    upload.Author = QStringLiteral("melody");
    upload.SentName = QStringLiteral("photo 1.jpg");
    upload.AutoRename = true;
    const std::optional<Record> facts = Decode(UnansweredWrites::Encode(upload));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->Author, upload.Author);
    EXPECT_EQ(facts->SentName, upload.SentName);
    EXPECT_TRUE(facts->AutoRename);
    // Its folder, the empty one (no folder named) apart from none known; a
    // folder that is no text is none known.
    for (const QString& folder : {QStringLiteral("images/2026"), QString()}) {
        upload.Folder = folder;
        const std::optional<Record> into = Decode(UnansweredWrites::Encode(upload));
        ASSERT_TRUE(into);
        EXPECT_EQ(into->Folder, std::optional<QString>(folder));
    }
    QByteArray numbered = UnansweredWrites::Encode(upload);
    numbered.replace("\"folder\":\"\"", "\"folder\":7");
    ASSERT_TRUE(numbered.contains("\"folder\":7"));
    const std::optional<Record> numberedBack = Decode(numbered);
    ASSERT_TRUE(numberedBack);
    EXPECT_FALSE(numberedBack->Folder);
}

TEST(UnansweredWrites, DamagedFilesAreNoRecords) {
    const QByteArray since = R"("since":"2026-12-27T22:57:28.000Z")";
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Record;
    } rows[] = {
        {"a create", R"({"kind":"create","blog":3,"title":"T",)" + since + "}", true},
        {"an upload of an empty file",
         R"({"kind":"upload","blog":3,"file_name":"a","size":0,)" + since + "}", true},
        {"members of other names",
         R"({"kind":"create","blog":3,"title":"T","x":[1],)" + since + "}", true},
        {"not JSON", "{\"kind\":\"create\"", false},
        {"an array", "[]", false},
        {"empty", "", false},
        {"another kind", R"({"kind":"delete","blog":3,"title":"T",)" + since + "}", false},
        {"no blog", R"({"kind":"create","title":"T",)" + since + "}", false},
        {"blog 0", R"({"kind":"create","blog":0,"title":"T",)" + since + "}", false},
        {"blog as text", R"({"kind":"create","blog":"3","title":"T",)" + since + "}", false},
        {"blog not whole", R"({"kind":"create","blog":3.5,"title":"T",)" + since + "}", false},
        // 2^32 + 3: cut to 32 bits it would be blog 3.
        {"a blog beyond 32 bits",
         R"({"kind":"create","blog":4294967299,"title":"T",)" + since + "}", false},
        {"a blog beyond int", R"({"kind":"create","blog":2147483648,"title":"T",)" + since + "}",
         false},
        {"said", R"({"kind":"create","blog":3,"title":"T","said":true,)" + since + "}", true},
        {"not said", R"({"kind":"create","blog":3,"title":"T","said":false,)" + since + "}", true},
        {"said as text", R"({"kind":"create","blog":3,"title":"T","said":"yes",)" + since + "}",
         false},
        {"a date without its time",
         R"({"kind":"create","blog":3,"title":"T","since":"2026-12-27"})", false},
        {"no date", R"({"kind":"create","blog":3,"title":"T"})", false},
        {"an empty title", R"({"kind":"create","blog":3,"title":"",)" + since + "}", false},
        {"a title that is a number", R"({"kind":"create","blog":3,"title":7,)" + since + "}",
         false},
        {"an upload without a size", R"({"kind":"upload","blog":3,"file_name":"a",)" + since + "}",
         false},
        {"a negative size", R"({"kind":"upload","blog":3,"file_name":"a","size":-1,)" + since + "}",
         false},
        {"an upload without a name", R"({"kind":"upload","blog":3,"size":4,)" + since + "}", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Decode(row.Bytes).has_value(), row.Record) << row.Name;
}

TEST(UnansweredWrites, WhichRecordsAreOfTheSameEntryOrFile) {
    const Record create = ACreate();
    EXPECT_TRUE(UnansweredWrites::SameEntry(create, 3, create.Title, QString()));
    EXPECT_FALSE(UnansweredWrites::SameEntry(create, 4, create.Title, QString())); // another blog
    EXPECT_FALSE(UnansweredWrites::SameEntry(create, 3, QStringLiteral("Other"), QString()));
    // The same document, whatever its title and blog are now.
    EXPECT_TRUE(UnansweredWrites::SameEntry(create, 4, QStringLiteral("Other"), create.Document));
    EXPECT_FALSE(UnansweredWrites::SameFile(create, 3, create.Title, 0));

    Record upload;
    upload.Type = Kind::Upload;
    upload.Blog = 3;
    upload.FileName = QStringLiteral("a.png");
    upload.Size = 10;
    EXPECT_TRUE(UnansweredWrites::SameFile(upload, 3, QStringLiteral("a.png"), 10));
    EXPECT_FALSE(UnansweredWrites::SameFile(upload, 3, QStringLiteral("a.png"), 11));
    EXPECT_FALSE(UnansweredWrites::SameFile(upload, 2, QStringLiteral("a.png"), 10));
    EXPECT_FALSE(UnansweredWrites::SameEntry(upload, 3, QStringLiteral("a.png"), QString()));
}

TEST(UnansweredWrites, WhichAddressesNameTheSameServer) {
    const QString script = QStringLiteral("https://example.com/cgi-bin/mt/mt-data-api.cgi");
    const struct {
        const char* Other;
        bool Same;
    } rows[] = {
        {"https://example.com/cgi-bin/mt/mt-data-api.cgi", true},
        {"HTTPS://Example.COM/cgi-bin/mt/mt-data-api.cgi", true},
        {"https://example.com:443/cgi-bin/mt/mt-data-api.cgi", true},
        {"https://example.com/cgi-bin//mt/mt-data-api.cgi", true},
        {" https://example.com/cgi-bin/mt/mt-data-api.cgi/", true},
        {"http://example.com/cgi-bin/mt/mt-data-api.cgi", false},
        {"https://example.com:8443/cgi-bin/mt/mt-data-api.cgi", false},
        {"https://example.org/cgi-bin/mt/mt-data-api.cgi", false},
        {"https://example.com/cgi-bin/MT/mt-data-api.cgi", false},
        {"https://example.com/cgi-bin/mt/mt-data-api.cgi?x", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UnansweredWrites::SameServer(script, QString::fromUtf8(row.Other)), row.Same)
            << row.Other;
    EXPECT_TRUE(UnansweredWrites::SameServer(QStringLiteral("http://127.0.0.1:5000/mt.cgi"),
                                             QStringLiteral("http://127.0.0.1:5000/mt.cgi")));
    EXPECT_FALSE(UnansweredWrites::SameServer(QString(), QString())); // names no server
}

// Written for the owner alone, read back, removed; a damaged file beside
// them is skipped and left alone.
TEST(UnansweredWrites, TheFolderHoldsPrivateFiles) {
    QDir(UnansweredWrites::Folder()).removeRecursively();
    Record record = ACreate();
    QString error;
    ASSERT_TRUE(UnansweredWrites::Write(record, &error)) << error.toStdString();
    ASSERT_FALSE(record.Id.isEmpty());
    const QString path = UnansweredWrites::Folder() + u'/' + record.Id;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    EXPECT_EQ(QFileInfo(path).permissions() & (owner | others),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner); // 0600
    EXPECT_EQ(QFileInfo(UnansweredWrites::Folder()).permissions() & (owner | others), owner);
    QFile damaged(UnansweredWrites::Folder() + QStringLiteral("/damaged.json"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"kind\":");
    damaged.close();

    const QList<Record> all = UnansweredWrites::ReadAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].Id, record.Id);
    EXPECT_EQ(all[0].Title, record.Title);
    UnansweredWrites::Remove(record.Id);
    EXPECT_TRUE(UnansweredWrites::ReadAll().isEmpty());
    EXPECT_TRUE(QFile::exists(damaged.fileName()));
    UnansweredWrites::Remove(QStringLiteral("../damaged.json")); // only names of the folder
    EXPECT_TRUE(QFile::exists(damaged.fileName()));
}

namespace {

// What a write of a record came to on a file system of its own.
struct OnItsOwnDisk {
    std::optional<QString> Skipped; // why it could not be had here
    bool Written = false;
    QString Error;
    QStringList Left;      // every other name in the records' folder afterwards
    bool Replaced = false; // a full disk: the record written before it filled
    bool KeptAsItWas = false;
};

enum class Disk { Full, OnePageFree, ReadOnly };

// Ends the child with a JSON line to the parent.
[[noreturn]] void Tell(int out, const QJsonObject& said) {
    const QByteArray bytes = QJsonDocument(said).toJson(QJsonDocument::Compact);
    if (::write(out, bytes.constData(), size_t(bytes.size())) < 0)
        ::_exit(2);
    ::_exit(0);
}

bool WriteFile(const char* path, const QByteArray& text) {
    const int handle = ::open(path, O_WRONLY);
    if (handle < 0)
        return false;
    const bool written = ::write(handle, text.constData(), size_t(text.size())) == text.size();
    ::close(handle);
    return written;
}

// A mount namespace of the child's own, as root or as the user mapped to
// root in a user namespace of its own.
std::optional<QString> OwnMounts() {
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (user == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + QByteArray::number(user) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + QByteArray::number(group) + " 1"))
            return QStringLiteral("no user map");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

// Fills the file system of `folder` to its last byte, or to all but its
// last page.
void Fill(const QString& folder, bool leaveAPage) {
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    if (leaveAPage)
        filler.resize(filler.size() / block.size() * block.size() - block.size());
}

// In a child process: a small tmpfs as the data folder, full (one record
// written before it filled, then written again), with one page free for a
// record longer than that, or read-only (nothing made), and one record
// written.
[[noreturn]] void WriteOnItsOwnDisk(int out, const QString& data, Disk disk) {
    if (const std::optional<QString> refused = OwnMounts())
        Tell(out, {{"skipped", *refused}});
    const QByteArray where = QFile::encodeName(data);
    if (::mount("tmpfs", where.constData(), "tmpfs", disk == Disk::ReadOnly ? MS_RDONLY : 0,
                "size=64k,mode=0700") != 0)
        Tell(out, {{"skipped", QString::fromLocal8Bit(std::strerror(errno))}});
    qputenv("XDG_DATA_HOME", where);
    Record earlier = ACreate();
    bool replaced = false;
    if (disk != Disk::ReadOnly) {
        if (!UnansweredWrites::Write(earlier, nullptr))
            Tell(out, {{"skipped", "no record before the disk filled"}});
        Fill(data, disk == Disk::OnePageFree);
        Record said = earlier;
        said.Said = true;
        if (disk == Disk::OnePageFree) // more than the page: the first write is short
            said.Title = QString(3 * 4096, u'T');
        replaced = UnansweredWrites::Replace(said, nullptr);
    }
    const QList<Record> before = UnansweredWrites::ReadAll();
    const bool kept = before.size() == 1 && before[0].Id == earlier.Id && !before[0].Said;
    Record record = ACreate();
    if (disk == Disk::OnePageFree) // more than the page: the first write is short
        record.Title = QString(3 * 4096, u'T');
    QString error;
    const bool written = UnansweredWrites::Write(record, &error);
    QStringList left =
        QDir(UnansweredWrites::Folder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(earlier.Id);
    Tell(out, {{"written", written},
               {"error", error},
               {"left", QJsonArray::fromStringList(left)},
               {"replaced", replaced},
               {"kept", kept}});
}

OnItsOwnDisk NotHad(const QString& why) {
    OnItsOwnDisk outcome;
    outcome.Skipped = why;
    return outcome;
}

OnItsOwnDisk WriteOn(Disk disk) {
    const QString data = QDir::tempPath() + QStringLiteral("/records-disk-") +
                         QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(data);
    int pipe[2];
    if (::pipe(pipe) != 0)
        return NotHad(QStringLiteral("no pipe"));
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        WriteOnItsOwnDisk(pipe[1], data, disk);
    }
    ::close(pipe[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, got);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QDir(data).removeRecursively();
    const QJsonObject object = QJsonDocument::fromJson(said).object();
    if (object.isEmpty())
        return NotHad(QStringLiteral("the child said nothing (status %1)").arg(status));
    OnItsOwnDisk outcome;
    if (object.contains("skipped"))
        outcome.Skipped = object.value("skipped").toString();
    outcome.Written = object.value("written").toBool();
    outcome.Error = object.value("error").toString();
    outcome.Replaced = object.value("replaced").toBool();
    outcome.KeptAsItWas = object.value("kept").toBool();
    for (const QJsonValue& name : object.value("left").toArray())
        outcome.Left.append(name.toString());
    return outcome;
}

} // namespace

// A record the disk has no room for is not written: the writer hears the
// system's reason, and neither an empty file under the record's name nor
// the copy it was written to is left. A record written again there keeps
// what it held.
// A disk with one page left takes the first page of a longer record and
// then no more: that is no record either, and a record written again so
// keeps what it held.
TEST(UnansweredWrites, AFullDiskWritesNoRecordAndLeavesNoFile) {
    for (const Disk disk : {Disk::Full, Disk::OnePageFree}) {
        const char* name = disk == Disk::Full ? "full" : "one page free";
        const OnItsOwnDisk full = WriteOn(disk);
        if (full.Skipped)
            GTEST_SKIP() << "no file system of its own here: " << full.Skipped->toStdString();
        EXPECT_FALSE(full.Written) << name;
        EXPECT_TRUE(full.Error.endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << name << ": " << full.Error.toStdString();
        EXPECT_TRUE(full.Left.isEmpty()) << name << ": " << full.Left.join(u' ').toStdString();
        EXPECT_FALSE(full.Replaced) << name;
        EXPECT_TRUE(full.KeptAsItWas) << name;
    }
}

// A read-only data folder: the folder cannot be made, and the system says why.
TEST(UnansweredWrites, AReadOnlyDiskSaysWhyTheFolderCannotBeMade) {
    const OnItsOwnDisk readOnly = WriteOn(Disk::ReadOnly);
    if (readOnly.Skipped)
        GTEST_SKIP() << "no file system of its own here: " << readOnly.Skipped->toStdString();
    EXPECT_FALSE(readOnly.Written);
    EXPECT_TRUE(readOnly.Error.startsWith(QStringLiteral("Cannot create the folder")))
        << readOnly.Error.toStdString();
    EXPECT_TRUE(readOnly.Error.endsWith(QString::fromLocal8Bit(std::strerror(EROFS))))
        << readOnly.Error.toStdString();
}

namespace {

// The writer's system calls, put in for a test: what each did, in order, and
// which one fails.
struct Calls {
    enum class Failing { None, SyncOfCopy, Rename, SyncOfFolder };
    static inline Failing Fails = Failing::None;
    static inline int Error = EIO;
    static inline size_t MostPerWrite = 0; // 0: as much as asked
    static inline QStringList Done;

    static ssize_t Write(int handle, const void* bytes, size_t count) {
        Done.append(QStringLiteral("write"));
        return ::write(handle, bytes, MostPerWrite > 0 ? std::min(count, MostPerWrite) : count);
    }
    static int Sync(int handle) {
        struct stat status {};
        const bool folder = ::fstat(handle, &status) == 0 && S_ISDIR(status.st_mode);
        Done.append(folder ? QStringLiteral("sync folder") : QStringLiteral("sync copy"));
        if (Fails == (folder ? Failing::SyncOfFolder : Failing::SyncOfCopy)) {
            errno = Error;
            return -1;
        }
        return ::fsync(handle);
    }
    static int Rename(const char* from, const char* to) {
        Done.append(QStringLiteral("rename"));
        if (Fails == Failing::Rename) {
            errno = Error;
            return -1;
        }
        return ::rename(from, to);
    }
};

class UnansweredDisk : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(UnansweredWrites::Folder()).removeRecursively();
        saved = UnansweredWrites::Disk();
        UnansweredWrites::Disk() = {Calls::Write, Calls::Sync, Calls::Rename};
        Calls::Fails = Calls::Failing::None;
        Calls::MostPerWrite = 0;
        Calls::Done.clear();
    }
    void TearDown() override { UnansweredWrites::Disk() = saved; }

    static QStringList Names() {
        return QDir(UnansweredWrites::Folder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    UnansweredWrites::DiskCalls saved{};
};

} // namespace

// The copy is flushed before it takes the record's name, and the folder
// after it; writes the system takes in pieces make the whole record.
TEST_F(UnansweredDisk, ACopyIsFlushedRenamedAndItsFolderFlushed) {
    Calls::MostPerWrite = 7;
    Record record = ACreate();
    QString error;
    ASSERT_TRUE(UnansweredWrites::Write(record, &error)) << error.toStdString();
    Calls::Done.removeAll(QStringLiteral("write"));
    EXPECT_EQ(Calls::Done, QStringList({"sync copy", "rename", "sync folder"}));
    const QList<Record> all = UnansweredWrites::ReadAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].Title, record.Title);
    EXPECT_EQ(Names(), QStringList({record.Id}));
}

// A flush or a rename the disk refuses fails the write with the system's
// reason; a new record leaves no file, and one written again stays as it was
// unless it was renamed into place.
TEST_F(UnansweredDisk, AFlushOrRenameThatFailsWritesNoRecord) {
    using Failing = Calls::Failing;
    const struct {
        const char* Name;
        Failing Fails;
        int Error;
        bool OldKept; // when written again
    } rows[] = {
        {"the copy's fsync", Failing::SyncOfCopy, EIO, true},
        {"the rename", Failing::Rename, EACCES, true},
        {"the folder's fsync", Failing::SyncOfFolder, EIO, false},
    };
    for (const auto& row : rows) {
        QDir(UnansweredWrites::Folder()).removeRecursively();
        Calls::Fails = Failing::None;
        Record earlier = ACreate();
        ASSERT_TRUE(UnansweredWrites::Write(earlier, nullptr)) << row.Name;
        Calls::Fails = row.Fails;
        Calls::Error = row.Error;

        Record record = ACreate();
        QString error;
        EXPECT_FALSE(UnansweredWrites::Write(record, &error)) << row.Name;
        EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(row.Error))))
            << row.Name << ": " << error.toStdString();
        EXPECT_EQ(Names(), QStringList({earlier.Id})) << row.Name;

        Record said = earlier;
        said.Said = true;
        EXPECT_FALSE(UnansweredWrites::Replace(said, &error)) << row.Name;
        EXPECT_EQ(Names(), QStringList({earlier.Id})) << row.Name;
        const QList<Record> all = UnansweredWrites::ReadAll();
        ASSERT_EQ(all.size(), 1) << row.Name;
        EXPECT_EQ(all[0].Said, !row.OldKept) << row.Name;
    }
}
