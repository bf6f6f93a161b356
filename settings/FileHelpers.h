#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// One way for every part of VORN to reach its own files: the preferences
// folder, whole-file reads and writes, the per-run working folder and uniquely
// named temporary items in it. Items are absolute paths (a "file item" need not
// exist). Nothing here runs a shell.
namespace SettingsStore {

// Raised by the file helpers and the settings reader/writer; the message names
// the file or key that failed.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& what);
    // A file that could not be written: the message names it and the system's
    // reason; the reason is also kept as the system's error number (0 where
    // the system gave none) and its text, so a window can say it in words.
    SettingsError(const QString& path, int error, const QString& reason);
    // A folder of VORN's own that could not be made: as above, `Path` the folder.
    static SettingsError FolderNotMade(const QString& folder, int error, const QString& reason);

    QString Path;          // the file (or folder) that could not be written; "" for other failures
    int Error = 0;         // errno of the failing step
    QString Reason;        // the system's words for it
    bool IsFolder = false; // Path is a folder that could not be made
};

// The application's identifier: the name of the preferences folder and of the
// working folder's last level.
QString AppIdentifier();

// $XDG_CONFIG_HOME/VORN (created when missing, for its owner alone: 0700;
// tightened when found wider).
// Throws when it cannot be made, as CacheFolder does.
QString PreferencesFolder();

// The item `name` in the preferences folder; the folder is created when missing,
// the item itself is not. Throws when the folder cannot be made.
QString GetPreferencesFile(const QString& name);

// The whole content of a text file (UTF-8), or "" when the file does not exist.
// Throws when the file exists but cannot be read.
QString ReadFromFile(const QString& path);

// Writes a whole file, replacing the old one atomically: a failed write leaves
// the old file as it was. The parent folder is created when missing (one level
// only). Text mode and raw mode both write the text's UTF-8 bytes unchanged;
// no line ending is added. Files in VORN's own folders (the preferences
// folder and $XDG_CACHE_HOME/VORN) are written for their owner alone (0600),
// an existing one too, and a folder made there is 0700: the settings hold a
// password, the working files drafts and downloads. A failing write is tried again a bounded number
// of times (a folder standing in the way inside VORN's own folders is removed first); when it keeps
// failing a SettingsError is thrown that names the file and why (no space left, no permission).
void WriteToFile(const QString& path, const QString& text, bool binary = false);
// Raw bytes, for callers that hold binary data.
void WriteToFile(const QString& path, const QByteArray& bytes);
// Tests: every write into `folder` or below, and every folder of ours made
// there, fails as the system fails it with `error` (an errno: ENOSPC for a
// full disk, EROFS for a read-only one), as a process that runs as root cannot
// otherwise see; an empty folder ends it.
void FailWritesForTest(const QString& folder, int error);

// Removes a file or a whole folder tree. A missing item or an empty path does
// nothing; so does an item outside VORN's own folders (the preferences folder
// and $XDG_CACHE_HOME/VORN). Symbolic links are removed, never followed.
// Every failure is ignored.
void DeleteTmp(const QString& path);

// Removes what a write cut short left in the preferences folder: the copy a
// settings or window-state file is written to before it takes the file's
// place ("vorn.preferences.Ab12Cd"), left there for good when VORN was killed
// in between. Nothing else is touched; every failure is ignored.
void RemoveLeftoverCopies();

// VORN's own caches folder $XDG_CACHE_HOME/VORN, created when missing, for its
// owner alone (0700; tightened when found wider). Throws when it cannot be made
// (a SettingsError naming the folder and the system's reason, IsFolder set).
QString CacheFolder();

// The working folder $XDG_CACHE_HOME/VORN/Cleanup At Startup/VORN, created
// when missing (also after DeleteTmp removed it). It and the two levels above
// it are for their owner alone (0700), tightened when found wider: what lives
// below (previews, downloads, thumbnails, captures) is no one else's to read.
// Throws when it cannot be made, as CacheFolder does, naming the level that
// could not be made.
QString GetWorkingDir();
// Where the working folder is, made or not: for removing it, which must not
// fail where the folder cannot be made (a read-only cache folder at quit).
QString WorkingDirPath();

// A new uniquely named item in the working folder: 32 hexadecimal digits, "-",
// the seconds since 1 January 1904 (local time) and, when `extension` (without
// its dot) is not empty, "." and the extension. The 32 digits are random, and
// a name that already exists is never handed out, so two calls never share an
// item. With `asFolder` the folder is created (empty); otherwise nothing is
// created and the caller writes the file.
QString GetTemporaryItem(bool asFolder, const QString& extension = QString());

// True when `path` lies inside (or is) one of VORN's own folders, compared by
// whole path components: "VORN.reset-..." next to "VORN" is not inside.
bool IsInsideOwnFolders(const QString& path);

} // namespace SettingsStore
