/*
 * Exercises the folder of recent documents, where SetRecentItem leaves a link for a document and
 * RecentItemEntries turns the links back into captions and targets. The fixture clears that folder
 * and makes an empty documents folder named after the running test, so no test sees another's
 * links or files. Listing also tidies: links whose target is gone and files that are not links
 * disappear when the entries are read. Ages come from the links themselves, so tests backdate
 * links instead of waiting.
 */
#include "settings/RecentItems.h"
#include "settings/FileHelpers.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

using namespace SettingsStore;

namespace {

class RecentItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteTmp(GetPreferencesFile(QStringLiteral("vorn.recentitems")));
        docs = TestEnvironment::Root() + QStringLiteral("/docs-") +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(docs).removeRecursively();
        QDir().mkpath(docs);
    }

    // Writes the file only if it is absent, so a second call with the same name gives the same
    // path and leaves the document untouched. The parent folder must exist already, which is why
    // "sub" is made before "sub/entry.md".
    QString Doc(const QString& name) {
        const QString path = docs + u'/' + name;
        QFile file(path);
        if (!file.exists()) {
            file.open(QIODevice::WriteOnly);
            file.write("# entry");
        }
        return path;
    }

    static QStringList Captions() {
        QStringList out;
        for (const RecentItem& item : RecentItemEntries())
            out << item.Caption;
        return out;
    }

    // Shows what is really in the folder, not what RecentItemEntries reports. QDir::System is
    // needed to see links whose target is gone, QDir::Hidden to see names with a leading dot.
    static QStringList FolderEntries() {
        return QDir(RecentItemsFolder())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Backdates a link's own modification time.
    static void SetLinkAge(const QString& link, int secondsAgo) {
        timespec when{};
        clock_gettime(CLOCK_REALTIME, &when);
        when.tv_sec -= secondsAgo;
        const timespec times[2] = {when, when};
        // AT_SYMLINK_NOFOLLOW sets the times of the link. Without it the document would be aged
        // and the link would keep its fresh date.
        utimensat(AT_FDCWD, QFile::encodeName(link).constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    QString docs;
};

} // namespace

TEST_F(RecentItemsTest, EmptyFolderMeansNoMenu) {
    EXPECT_TRUE(RecentItemEntries().isEmpty());
    EXPECT_TRUE(QFileInfo(GetPreferencesFile(QStringLiteral("vorn.recentitems"))).isDir());
}

TEST_F(RecentItemsTest, RecordingTwiceKeepsOneRefreshedEntry) {
    SetRecentItem(Doc(QStringLiteral("my.entry.md")));
    SetRecentItem(Doc(QStringLiteral("notes")));
    const QList<RecentItem> first = RecentItemEntries();
    ASSERT_EQ(first.size(), 2);
    // An hour back, so the check for less than 60 seconds at the end can pass only if the second
    // recording renewed the link's date.
    SetLinkAge(first[0].LinkPath, 3600);

    // The same document again: no new link, a fresh date.
    SetRecentItem(Doc(QStringLiteral("my.entry.md")));
    const QList<RecentItem> again = RecentItemEntries();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].LinkPath, first[0].LinkPath); // order unchanged
    EXPECT_EQ(QStringList({again[0].Caption, again[1].Caption}),
              QStringList({QStringLiteral("my.entry"), QStringLiteral("notes")}));
    EXPECT_EQ(again[0].TargetPath, docs + QStringLiteral("/my.entry.md"));
    // The link's own date was refreshed.
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(again[0].LinkPath).constData(), &st), 0);
    EXPECT_LT(std::time(nullptr) - st.st_mtim.tv_sec, 60);
}

TEST_F(RecentItemsTest, NamesDifferingOnlyInLetterCaseAreTwoDocuments) {
    const QString lower = Doc(QStringLiteral("my.md"));
    SetRecentItem(lower);
    const QString upper = Doc(QStringLiteral("MY.md"));
    SetRecentItem(upper);
    const QList<RecentItem> items = RecentItemEntries();
    ASSERT_EQ(items.size(), 2);
    QStringList targets;
    for (const RecentItem& item : items) {
        targets << item.TargetPath;
        // Each row leads to its own document.
        EXPECT_EQ(QFileInfo(item.LinkPath).canonicalFilePath(), item.TargetPath);
    }
    // Sorting compares character codes, so "MY.md" comes before "my.md" and the expected order is
    // upper, lower.
    targets.sort();
    EXPECT_EQ(targets, QStringList({upper, lower}));
}

TEST_F(RecentItemsTest, EleventhDocumentEvictsTheOldest) {
    // Ages fall by one second a step: doc0 is 1000 seconds old, doc9 is 991. Without this the ten
    // links could share one second and the oldest would be open to chance.
    for (int i = 0; i < 10; ++i) {
        SetRecentItem(Doc(QStringLiteral("doc%1.md").arg(i)));
        // doc0 is the oldest, doc9 the newest.
        SetLinkAge(RecentItemsFolder() + QStringLiteral("/doc%1.md").arg(i), 1000 - i);
    }
    SetRecentItem(Doc(QStringLiteral("doc10.md")));
    const QStringList captions = Captions();
    EXPECT_EQ(captions.size(), kRecentItemsLimit);
    EXPECT_FALSE(captions.contains(QStringLiteral("doc0")));
    EXPECT_TRUE(captions.contains(QStringLiteral("doc1")));
    EXPECT_TRUE(captions.contains(QStringLiteral("doc10")));
}

TEST_F(RecentItemsTest, SameFileNameInTwoFoldersGetsTwoEntries) {
    SetRecentItem(Doc(QStringLiteral("entry.md")));
    QDir().mkpath(docs + QStringLiteral("/sub"));
    // A link takes the document's file name, and "entry.md" is already in use, so the second
    // document needs a link name of its own.
    SetRecentItem(Doc(QStringLiteral("sub/entry.md")));
    const QList<RecentItem> items = RecentItemEntries();
    ASSERT_EQ(items.size(), 2);
    EXPECT_NE(items[0].TargetPath, items[1].TargetPath);
}

TEST_F(RecentItemsTest, DeadLinksAndStrayFilesAreDropped) {
    const QString gone = Doc(QStringLiteral("gone.md"));
    SetRecentItem(gone);
    SetRecentItem(Doc(QStringLiteral("kept.md")));
    QFile::remove(gone);
    QFile stray(RecentItemsFolder() + QStringLiteral("/.DS_Store"));
    stray.open(QIODevice::WriteOnly);
    stray.close();

    // Captions must run before FolderEntries, because reading the entries is what removes the dead
    // link and the stray file.
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("kept.md")});

    QFile::remove(docs + QStringLiteral("/kept.md"));
    EXPECT_TRUE(RecentItemEntries().isEmpty());
    EXPECT_TRUE(FolderEntries().isEmpty());
}

TEST_F(RecentItemsTest, ClearEmptiesTheFolderButNotTheDocuments) {
    const QString doc = Doc(QStringLiteral("a.md"));
    SetRecentItem(doc);
    ClearRecentItems();
    EXPECT_TRUE(RecentItemEntries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(doc));
}
