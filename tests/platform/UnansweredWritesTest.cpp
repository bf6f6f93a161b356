#include "platform/UnansweredWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

    // The upload's own facts, which tell its asset from others of the name.
    upload.Author = QStringLiteral("melody");
    upload.SentName = QStringLiteral("photo 1.jpg");
    upload.AutoRename = true;
    const std::optional<Record> facts = Decode(UnansweredWrites::Encode(upload));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->Author, upload.Author);
    EXPECT_EQ(facts->SentName, upload.SentName);
    EXPECT_TRUE(facts->AutoRename);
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
