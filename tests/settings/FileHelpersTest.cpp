/*
 * Tries the file helpers on a real file system: where settings and working files go, how they are
 * replaced, which modes they get and what may be deleted. Put and Content use Qt directly, so the
 * helpers are not checked by means of themselves. Some tests alter state of the whole process,
 * such as the file size limit or the umask, and must set it back before they end, or later tests
 * would run under it.
 */
#include "settings/FileHelpers.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace SettingsStore;

namespace {

// The marker text keeps a file that cannot be opened apart from an empty one, which would
// otherwise both give no bytes.
QByteArray Content(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Makes as many folder levels as needed, unlike WriteToFile, and leaves modes to the umask. A
// failed assertion ends just this function; the calling test goes on.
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
    // Nothing in this test makes the folder, so asking for a file's path has to have done it.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/config/VORN")).isDir());
    EXPECT_EQ(GetWorkingDir(), root + QStringLiteral("/cache/VORN/Cleanup At Startup/VORN"));
}

TEST(FileHelpers, ReadAndWriteWholeFiles) {
    const QString path = GetPreferencesFile(QStringLiteral("rw-test"));
    // A missing file reads as empty text, the same as the empty file below, and does not throw.
    EXPECT_EQ(ReadFromFile(path), QString());
    Put(path, QByteArray());
    EXPECT_EQ(ReadFromFile(path), QString());

    WriteToFile(path, QStringLiteral("a much longer first content"));
    // The second text is shorter on purpose: writing over the old bytes without cutting the file
    // would leave "truech longer first content".
    WriteToFile(path, QStringLiteral("true"));
    EXPECT_EQ(Content(path), QByteArray("true")); // replaced whole, no line ending

    // With the third argument set the old "true" is still replaced, not added to, and the
    // non-ASCII letter survives.
    WriteToFile(path, QStringLiteral("käse"), true);
    EXPECT_EQ(ReadFromFile(path), QStringLiteral("käse"));
}

TEST(FileHelpers, WriteCreatesOneMissingFolderLevelOnly) {
    const QString oneLevel = GetPreferencesFile(QStringLiteral("newdir/file.txt"));
    WriteToFile(oneLevel, QStringLiteral("x"));
    EXPECT_EQ(Content(oneLevel), QByteArray("x"));
    // Here both "a" and "a/b" are missing. The write must throw rather than build the whole path.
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
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // returns EFBIG instead, which the helper can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards. The old content has 11 bytes and fits; the 200 characters below do not.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The failure names the file and the system's reason for it.
    try {
        WriteToFile(path, QString(200, u'n'));
        // ADD_FAILURE lets the test run on to the lines that restore the limit and the signal;
        // FAIL would return before them.
        ADD_FAILURE() << "the write went through";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.Path, path);
        EXPECT_EQ(error.Error, EFBIG);
        EXPECT_EQ(error.Reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_TRUE(QString::fromStdString(error.what()).contains(path));
        EXPECT_TRUE(QString::fromStdString(error.what()).contains(error.Reason));
    }
    // Restored before the checks below, because the limit holds for any file this process writes.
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
    // The folder is not empty, so removing it takes more than a plain rmdir.
    QDir().mkpath(path + QStringLiteral("/inner"));
    WriteToFile(path, QStringLiteral("file now"));
    EXPECT_EQ(Content(path), QByteArray("file now"));
}

TEST(FileHelpers, DeleteTmpStaysInsideOwnFolders) {
    const QString outside = TestEnvironment::Root() + QStringLiteral("/outside/keep.txt");
    Put(outside, "keep");
    DeleteTmp(outside);
    EXPECT_TRUE(QFileInfo::exists(outside));
    // As text this path begins with the settings folder, but its two steps up lead from
    // config/VORN to the root and so to "outside". Comparing the unresolved text would let the
    // deletion through.
    DeleteTmp(GetPreferencesFile(QStringLiteral("../../outside")));
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A link inside to a folder outside: the link goes, the target stays.
    const QString link = GetWorkingDir() + QStringLiteral("/link-out");
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), link));
    DeleteTmp(link);
    // isSymLink looks at the link itself, whereas exists would follow it to the target.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A folder of our own goes with its contents, here two levels down.
    const QString tree = GetTemporaryItem(true);
    Put(tree + QStringLiteral("/a/b/c.txt"), "x");
    DeleteTmp(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    // An empty path must be accepted quietly.
    DeleteTmp(QString());
    DeleteTmp(tree); // missing: nothing happens
}

// A reset keeps the settings aside as "VORN.reset-<stamp>" next to "VORN":
// that sibling, and any name that merely begins like our folders, is not ours.
TEST(FileHelpers, SiblingsOfOwnFoldersAreNotOwn) {
    const QString root = TestEnvironment::Root();
    GetPreferencesFile(QStringLiteral("x"));
    GetWorkingDir();
    for (const QString& sibling :
         {root + QStringLiteral("/config/VORN.reset-20261219-101010/vorn.preferences"),
          root + QStringLiteral("/config/VORNx/keep"),
          root + QStringLiteral("/cache/VORN2/keep")}) {
        // Each of these begins with the text of an own folder, as "config/VORNx" does with
        // "config/VORN", so a prefix comparison has to end at a path separator.
        Put(sibling, "keep");
        EXPECT_FALSE(IsInsideOwnFolders(sibling)) << sibling.toStdString();
        const QString folder = QFileInfo(sibling).absolutePath();
        EXPECT_FALSE(IsInsideOwnFolders(folder)) << folder.toStdString();
        // The folder is tried before the file, so the content check below catches either deletion.
        DeleteTmp(folder);
        DeleteTmp(sibling);
        EXPECT_EQ(Content(sibling), QByteArray("keep")) << sibling.toStdString();
    }
    // The own folder itself counts as inside, and so does a path below it that this test never
    // creates.
    EXPECT_TRUE(IsInsideOwnFolders(root + QStringLiteral("/config/VORN")));
    EXPECT_TRUE(IsInsideOwnFolders(root + QStringLiteral("/config/VORN/a/b")));
}

// The settings hold a password: their folder and files are the owner's alone.
TEST(FileHelpers, PreferencesAreWrittenForTheOwnerAlone) {
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt also reports what the current user may do, in separate flags. Masking them out leaves the
    // nine owner, group and other bits to compare.
    const auto mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QString folder = PreferencesFolder();
    // A folder needs the execute bit to be entered, so the owner's mode is 0700 here against 0600
    // for files.
    EXPECT_EQ(QFileInfo(folder).permissions() & mask, owner | QFileDevice::ExeOwner);

    const QString fresh = GetPreferencesFile(QStringLiteral("fresh"));
    WriteToFile(fresh, QStringLiteral("secret"));
    EXPECT_EQ(QFileInfo(fresh).permissions() & mask, owner);

    // A file written before with a wider mode is tightened by its next write.
    const QString old = GetPreferencesFile(QStringLiteral("old"));
    Put(old, "old");
    // Sets mode 0644 explicitly, so the starting point does not depend on the umask.
    QFile::setPermissions(old, owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    WriteToFile(old, QStringLiteral("new"));
    EXPECT_EQ(QFileInfo(old).permissions() & mask, owner);

    // "inner" does not exist yet: the folder a write creates on the way must be as closed as the
    // file.
    const QString inner = GetPreferencesFile(QStringLiteral("inner/file"));
    WriteToFile(inner, QStringLiteral("x"));
    EXPECT_EQ(QFileInfo(QFileInfo(inner).absolutePath()).permissions() & mask,
              owner | QFileDevice::ExeOwner);
}

// Drafts, previews, downloads and captures live below the working folder:
// every level of ours is its owner's alone, also one an older run left open,
// and what VORN writes there is too.
TEST(FileHelpers, WorkingFoldersAndFilesAreForTheOwnerAlone) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/cache/VORN");
    const QString cleanup = root + QStringLiteral("/Cleanup At Startup");
    const QString working = cleanup + QStringLiteral("/VORN");
    const QStringList levels{root, cleanup, working};
    // Reads the mode with stat and cuts off the file type bits. A path that cannot be read gives
    // -1, which equals no mode expected below.
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777)
                                                                       : -1;
    };
    // Under umask 022 a folder made without care would get 0755. A stricter umask in the
    // environment could make the checks pass without the helpers doing anything.
    const mode_t umaskWas = ::umask(022);
    // The levels are removed so that the next call has to make all three anew.
    QDir(root).removeRecursively();
    EXPECT_EQ(GetWorkingDir(), working);
    for (const QString& level : levels)
        EXPECT_EQ(mode(level), 0700) << level.toStdString();

    // Opens the existing levels again. The next call must tighten folders it finds, not just those
    // it makes.
    for (const QString& level : levels)
        ::chmod(QFile::encodeName(level).constData(), 0755);
    GetTemporaryItem(true);
    for (const QString& level : levels)
        EXPECT_EQ(mode(level), 0700) << level.toStdString();
    ::chmod(QFile::encodeName(PreferencesFolder()).constData(), 0755);
    // The call that yields the path is also what tightens the folder; it runs before mode looks at
    // it.
    EXPECT_EQ(mode(PreferencesFolder()), 0700);

    // This gives a name without making a file, so the mode checked next comes from WriteToFile.
    const QString work = GetTemporaryItem(false, QStringLiteral("md"));
    WriteToFile(work, QStringLiteral("draft"));
    EXPECT_EQ(mode(work), 0600);
    // "Thumbnails" is missing after the removal above, so this write makes both the folder and the
    // file.
    const QString inner = working + QStringLiteral("/Thumbnails/a.jpg");
    WriteToFile(inner, QByteArray("jpeg"));
    EXPECT_EQ(mode(inner), 0600);
    EXPECT_EQ(mode(QFileInfo(inner).absolutePath()), 0700);
    ::umask(umaskWas);
}

// A cache folder that cannot be made (a file where a folder belongs, a disk
// that is read only) fails every step that makes a folder there with the
// folder it could not make and the system's reason; where the working folder
// is can still be had, for removing it at quit.
TEST(FileHelpers, ACacheFolderThatCannotBeMadeNamesItselfAndWhy) {
    const QString base = TestEnvironment::Root() + QStringLiteral("/unmade");
    QDir(base).removeRecursively();
    Put(base + QStringLiteral("/file"), "a file where a folder belongs");
    // The first case fails by itself, since a regular file cannot hold a folder. The other two get
    // their error from FailWritesForTest, so no full or read-only disk is needed.
    const struct {
        const char* What;
        QString Cache; // XDG_CACHE_HOME
        int Failing;   // FailWritesForTest's error there, else 0
        int Error;
    } cases[] = {
        {"under a file", base + QStringLiteral("/file/cache"), 0, ENOTDIR},
        {"read-only disk", base + QStringLiteral("/readonly"), EROFS, EROFS},
        {"full disk", base + QStringLiteral("/full"), ENOSPC, ENOSPC},
    };
    // Each entry needs a folder below the cache, at different depths, and must fail in the same
    // way.
    const std::function<QString()> makers[] = {
        [] { return CacheFolder(); },
        [] { return GetWorkingDir(); },
        [] { return GetTemporaryItem(true); },
        [] { return GetTemporaryItem(false, QStringLiteral("md")); },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EnvironmentValue cache("XDG_CACHE_HOME", QFile::encodeName(c.Cache));
        if (c.Failing != 0)
            FailWritesForTest(c.Cache, c.Failing);
        for (const auto& make : makers) {
            try {
                const QString made = make();
                ADD_FAILURE() << "made " << made.toStdString();
            } catch (const SettingsError& error) {
                EXPECT_TRUE(error.IsFolder);
                // The error names the topmost folder that could not be made, "VORN", even when the
                // caller wanted one deeper down.
                EXPECT_EQ(error.Path, c.Cache + QStringLiteral("/VORN"));
                EXPECT_EQ(error.Error, c.Error);
                EXPECT_EQ(error.Reason, QString::fromLocal8Bit(std::strerror(c.Error)));
            }
        }
        // WorkingDirPath works out the path without creating anything, so it succeeds where
        // GetWorkingDir throws.
        EXPECT_EQ(WorkingDirPath(), c.Cache + QStringLiteral("/VORN/Cleanup At Startup/VORN"));
        DeleteTmp(WorkingDirPath()); // nothing there, nothing thrown
        // Takes the forced error away, so that it does not reach into the next case or a later
        // test.
        FailWritesForTest(QString(), 0);
    }
}

TEST(FileHelpers, TemporaryItemsAreUniqueAndNamedByTheFormat) {
    const QString file = GetTemporaryItem(false, QStringLiteral("md"));
    const QFileInfo info(file);
    // For a file just the name is handed out; creating it is left to the caller. For a folder, as
    // below, the folder itself is made.
    EXPECT_FALSE(info.exists());
    EXPECT_EQ(info.absolutePath(), GetWorkingDir());
    // 32 lowercase hex digits, a hyphen, ten digits and the extension that was asked for.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}-\\d{10}\\.md$"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();

    QSet<QString> names;
    // Many calls in quick succession are where names could clash. The set drops duplicates, so one
    // repeated name would leave 199.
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
    // The working folder itself may be deleted. Later calls must make it again rather than rely on
    // having made it once.
    DeleteTmp(working);
    EXPECT_FALSE(QFileInfo::exists(working));
    EXPECT_TRUE(QFileInfo(GetTemporaryItem(true)).isDir());
    EXPECT_TRUE(QFileInfo(working).isDir());
}

// A write cut short by a kill leaves its copy beside the file for good; the
// next start removes such copies of our settings and window-state files, and
// nothing else.
TEST(FileHelpers, LeftoverCopiesOfSettingsFilesAreRemoved) {
    const QString folder = PreferencesFolder();
    // A copy is one of our file names, a dot and exactly six letters or digits.
    // "vorn.preferences.general" is a settings file of its own: its last part has seven letters,
    // so a looser rule on length would delete real settings.
    const struct {
        const char* Name;
        bool Removed;
    } cases[] = {
        {"vorn.preferences.Ab12Cd", true},
        {"vorn.preferences.general.x9Y8z7", true},
        {"vorn.window.preferences.QWErty", true},
        {"listwindow.prefs.a1b2c3", true},
        {"vorn.preferences", false},
        {"vorn.preferences.general", false},
        {"vorn.preferences.Ab12C", false},   // five letters: not a copy
        {"vorn.preferences.Ab12Cde", false}, // seven
        {"notes.txt.Ab12Cd", false},         // not one of our files
    };
    // The files are put down together before the single sweep, so those to keep lie beside those
    // to remove.
    for (const auto& c : cases)
        Put(folder + u'/' + QLatin1String(c.Name), "x");
    RemoveLeftoverCopies();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(QFileInfo::exists(folder + u'/' + QLatin1String(c.Name)), !c.Removed);
        // Clears away the files that were kept; for those already removed this does nothing.
        QFile::remove(folder + u'/' + QLatin1String(c.Name));
    }
}
