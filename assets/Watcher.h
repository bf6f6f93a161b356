#pragma once

#include "assets/AssetEditing.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QWidget>

class QFileSystemWatcher;
class QTimer;

// The hidden watcher window: puts the edits of assets opened from the asset
// manager back on the server. Every 600 ms (and as soon as inotify reports a
// change) it looks at each watched file of App::EditingItems.
//
// - A change is sent only once it has settled (time and size unchanged for a
//   full tick) and the file reads as a picture; its bytes are copied to a
//   private snapshot first, and the snapshot is sent. One upload at a time,
//   on a worker thread: changes seen meanwhile wait for the next, also those
//   a tick finds while a message of the watcher is open.
// - A settled change that reads as no picture (a format without its Qt
//   plugin) is reported once and not tried again; the next change is.
// - A change goes to the endpoint and blog the asset came from, and only
//   while the settings still name that endpoint.
// - A failed or refused replacement is reported once per change; the change
//   goes with the file's next change.
// - After the uploads of a round, the manager shows its first page with fresh
//   thumbnails (opened when it was closed).
// - An editor that saves by renaming a new file over the old one loses the
//   file's inotify watch; the folder's watch puts it back.
class Watcher : public QWidget {
    Q_OBJECT
public:
    static Watcher* Instance();
    static Watcher* Existing();

    QTimer* WatcherTimer() const { return mTimer; }
    // Starts the timer; stopping it is refused while records exist.
    void SetTimer(bool repeating);
    // Watches a registered file and its folder.
    void Watch(const QString& file);
    // One tick.
    void WatcherTimer_Action();
    bool Uploading() const { return mUploading; }
    // At quit: removes the files whose latest change is on the server and
    // returns the others, which stay.
    QStringList AtQuit();

signals:
    // An upload round ended (the manager was asked to reload when one worked).
    void RoundEnded(int uploads, int failures);

private:
    Watcher();
    void StartNext();
    void Uploaded(const QString& key, const AssetEditing::FileState& sent, bool ok,
                  const QString& reason);
    void NotAPicture(const QString& key, const AssetEditing::FileState& seen);
    void Report(const QString& file, const QString& reason);
    void Tell(const QString& explanation);

    struct Seen {
        AssetEditing::FileState State;
        qint64 Since = 0; // mClock ms when this state was first seen
    };
    QTimer* mTimer = nullptr;
    QFileSystemWatcher* mFiles = nullptr;
    QElapsedTimer mClock;
    QHash<QString, Seen> mSeen;
    QHash<QString, AssetEditing::FileState> mDone; // a state tried and failed: not again
    QStringList mQueue;
    bool mUploading = false;
    int mUploads = 0;
    int mFailures = 0;
};
