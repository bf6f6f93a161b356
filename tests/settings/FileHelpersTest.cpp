#include "settings/FileHelpers.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace SettingsStore;

namespace {

QByteArray Content(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(FileHelpers, FoldersLiveUnderTheXdgFolders) {
    const QString root = TestEnvironment::Root();
    EXPECT_EQ(GetPreferencesFile(QStringLiteral("vorn.preferences")),
              root + QStringLiteral("/config/VORN/vorn.preferences"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/config/VORN")).isDir());
    EXPECT_EQ(GetWorkingDir(), root + QStringLiteral("/cache/VORN/Cleanup At Startup/VORN"));
}

TEST(FileHelpers, ReadAndWriteWholeFiles) {
    const QString path = GetPreferencesFile(QStringLiteral("rw-test"));
    EXPECT_EQ(ReadFromFile(path), QString());
    Put(path, QByteArray());
    EXPECT_EQ(ReadFromFile(path), QString());

    WriteToFile(path, QStringLiteral("a much longer first content"));
    WriteToFile(path, QStringLiteral("true"));
    EXPECT_EQ(Content(path), QByteArray("true")); // replaced whole, no line ending

    WriteToFile(path, QStringLiteral("käse"), true);
    EXPECT_EQ(ReadFromFile(path), QStringLiteral("käse"));
}

TEST(FileHelpers, WriteCreatesOneMissingFolderLevelOnly) {
    const QString oneLevel = GetPreferencesFile(QStringLiteral("newdir/file.txt"));
    WriteToFile(oneLevel, QStringLiteral("x"));
    EXPECT_EQ(Content(oneLevel), QByteArray("x"));
    const QString twoLevels = GetPreferencesFile(QStringLiteral("a/b/file.txt"));
    EXPECT_THROW(WriteToFile(twoLevels, QStringLiteral("x")), SettingsError);
    EXPECT_FALSE(QFileInfo::exists(twoLevels));
}

TEST(FileHelpers, FailedWriteLeavesTheOldFileWhole) {
    const QString path = GetPreferencesFile(QStringLiteral("atomic-test"));
    WriteToFile(path, QStringLiteral("old content"));

    // Writes beyond 16 bytes fail while the limit holds.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(WriteToFile(path, QString(200, u'n')), SettingsError);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(Content(path), QByteArray("old content"));
    // No temporary file is left next to it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList({QStringLiteral("atomic-test*")}, QDir::Files | QDir::Hidden)
                  .size(),
              1);
}

TEST(FileHelpers, FolderInTheWayOfAWriteIsReplaced) {
    const QString path = GetPreferencesFile(QStringLiteral("in-the-way"));
    QDir().mkpath(path + QStringLiteral("/inner"));
    WriteToFile(path, QStringLiteral("file now"));
    EXPECT_EQ(Content(path), QByteArray("file now"));
}

TEST(FileHelpers, DeleteTmpStaysInsideOwnFolders) {
    const QString outside = TestEnvironment::Root() + QStringLiteral("/outside/keep.txt");
    Put(outside, "keep");
    DeleteTmp(outside);
    EXPECT_TRUE(QFileInfo::exists(outside));
    DeleteTmp(GetPreferencesFile(QStringLiteral("../../outside")));
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A link inside to a folder outside: the link goes, the target stays.
    const QString link = GetWorkingDir() + QStringLiteral("/link-out");
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), link));
    DeleteTmp(link);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));

    const QString tree = GetTemporaryItem(true);
    Put(tree + QStringLiteral("/a/b/c.txt"), "x");
    DeleteTmp(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    DeleteTmp(QString());
    DeleteTmp(tree); // missing: nothing happens
}

TEST(FileHelpers, TemporaryItemsAreUniqueAndNamedByTheFormat) {
    const QString file = GetTemporaryItem(false, QStringLiteral("md"));
    const QFileInfo info(file);
    EXPECT_FALSE(info.exists());
    EXPECT_EQ(info.absolutePath(), GetWorkingDir());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}-\\d{10}\\.md$"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();

    QSet<QString> names;
    for (int i = 0; i < 200; ++i) {
        const QString folder = GetTemporaryItem(true);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_TRUE(QDir(folder).isEmpty());
        EXPECT_FALSE(QFileInfo(folder).fileName().contains(u'.'));
        names.insert(folder);
    }
    EXPECT_EQ(names.size(), 200);
}

TEST(FileHelpers, WorkingFolderComesBackAfterDeletion) {
    const QString working = GetWorkingDir();
    DeleteTmp(working);
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_TRUE(QFileInfo(GetTemporaryItem(true)).isDir());
    EXPECT_TRUE(QFileInfo(working).isDir());
}
