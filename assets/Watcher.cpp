/*
 * Uploads edited asset files once their changes have settled, one at a time, and keeps the records
 * in App()->EditingItems in step with what was sent. A tick, from the timer or a file
 * notification, compares each file with its record and puts due keys in mQueue. StartNext takes
 * keys off, checks them again and gives copying, decoding and sending to a worker thread. The
 * worker posts its outcome to the GUI thread, where the watcher's members are changed and
 * StartNext is called again. mUploading is the gate that holds the queue meanwhile, and an empty
 * queue ends the round.
 */
#include "assets/Watcher.h"

#include "app/App.h"
#include "assets/AssetManagerWindow.h"
#include "dataapi/DataApiClient.h"
#include "lists/ListRows.h"
#include "platform/DetachedThreads.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace {

// Turns null by itself when the widget is destroyed, so Existing then returns null and Instance
// builds a new watcher.
QPointer<Watcher> gWatcher;
// Milliseconds, used both as the timer's interval and as the time a state must last before it
// counts as settled.
constexpr int kPeriod = 600;

// What the worker gives back.
struct Outcome {
    bool Sent = false;        // a request went out
    bool Ok = false;          // the server took it
    bool Unsettled = false;   // the file changed while it was copied
    bool Undecodable = false; // a settled copy that reads as no picture
    QString Reason;
};

} // namespace

Watcher* Watcher::Existing() {
    return gWatcher.data();
}

Watcher* Watcher::Instance() {
    if (!gWatcher)
        gWatcher = new Watcher();
    return gWatcher.data();
}

Watcher::Watcher() : QWidget(nullptr, Qt::Window) {
    setWindowTitle(QStringLiteral("Watcher"));
    App()->SetWindowRole(this, WindowRole::Service);
    mClock.start();
    mTimer = new QTimer(this);
    mTimer->setInterval(kPeriod);
    connect(mTimer, &QTimer::timeout, this, Guarded([this] { WatcherTimer_Action(); }));
    mFiles = new QFileSystemWatcher(this);
    // A change noted at once settles one tick later.
    connect(mFiles, &QFileSystemWatcher::fileChanged, this,
            Guarded([this](const QString&) { WatcherTimer_Action(); }));
    connect(mFiles, &QFileSystemWatcher::directoryChanged, this,
            Guarded([this](const QString& folder) {
                // Qt drops the watch of a file that is renamed or removed, so a key that exists on
                // disk but is not in this list needs adding again. Folder strings compare equal
                // because Watch also registered them through absolutePath.
                const QStringList watched = mFiles->files();
                for (const QString& key : App()->EditingItems.keys())
                    if (QFileInfo(key).absolutePath() == folder && QFileInfo::exists(key) &&
                        !watched.contains(key))
                        mFiles->addPath(key);
                WatcherTimer_Action();
            }));
}

void Watcher::SetTimer(bool repeating) {
    if (repeating || !App()->EditingItems.isEmpty()) {
        // Starting a running QTimer restarts its interval, so repeated calls could keep putting
        // the next tick off.
        if (!mTimer->isActive())
            mTimer->start();
    } else {
        mTimer->stop();
    }
}

void Watcher::Watch(const QString& file) {
    if (!mFiles->files().contains(file))
        mFiles->addPath(file);
    const QString folder = QFileInfo(file).absolutePath();
    if (!mFiles->directories().contains(folder))
        mFiles->addPath(folder);
    // A file registered again starts afresh: it has to settle anew, and a state refused earlier
    // may be tried once more.
    mSeen.remove(file);
    mDone.remove(file);
}

void Watcher::WatcherTimer_Action() {
    const QVariantMap& items = App()->EditingItems;
    if (items.isEmpty())
        return;
    const qint64 now = mClock.elapsed();
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        const QString& key = it.key();
        const QVariantMap record = it.value().toMap();
        const AssetEditing::FileState state =
            AssetEditing::StateOf(record.value(QStringLiteral("FolderItem")).toString());
        if (!state.Exists()) {
            mSeen.remove(key); // skipped until it is back
            continue;
        }
        const AssetEditing::FileState stored = AssetEditing::RecordState(record);
        // A later time counts as a change, and so does another size at the same time; an earlier
        // time does not. With a record of time 1000 and size 500, a file at 1000 and 620 has
        // changed, one at 900 and 620 has not.
        const bool changed = state.Modified > stored.Modified ||
                             (state.Modified == stored.Modified && state.Size != stored.Size);
        auto seen = mSeen.find(key);
        // Unchanged files are noted here too. Any difference from the noted state replaces it and
        // restarts the settling time.
        if (seen == mSeen.end() || !(seen->State == state)) {
            mSeen.insert(key, {state, now});
            continue; // noted; it settles when it stays so for a full tick
        }
        if (!changed || mDone.value(key) == state || mQueue.contains(key))
            continue;
        // Notifications cause ticks between those of the timer, so elapsed time decides, not the
        // number of ticks. A state noted at 1200 is still held back by a tick at 1500 (300 ms) and
        // queued by one at 1800 (600 ms).
        if (now - seen->Since >= kPeriod)
            mQueue.append(key);
    }
    // Called only after the loop, because it may open a message, and the map walked above could
    // change while that is open.
    StartNext();
}

void Watcher::StartNext() {
    if (mUploading)
        return;
    class App* app = App();
    while (!mQueue.isEmpty()) {
        const QString key = mQueue.takeFirst();
        const QVariantMap record = app->EditingItems.value(key).toMap();
        const QString file = record.value(QStringLiteral("FolderItem")).toString();
        const AssetEditing::FileState state = AssetEditing::StateOf(file);
        const AssetEditing::FileState stored = AssetEditing::RecordState(record);
        const bool changed = state.Modified > stored.Modified ||
                             (state.Modified == stored.Modified && state.Size != stored.Size);
        // During an upload its key is out of mQueue and its record still old, so a tick may queue
        // it again. By the time that entry is taken, the record or mDone holds the sent state and
        // the entry is dropped here.
        if (!state.Exists() || !changed || mDone.value(key) == state)
            continue; // gone, already sent, or tried and refused
        const QString endpoint = record.value(QStringLiteral("Endpoint")).toString();
        if (endpoint != app->Endpoint) {
            // The same asset id would replace an unrelated asset there.
            mDone.insert(key, state);
            // The state is in mDone before the message opens; otherwise a tick running behind the
            // message would queue and report it again. This case adds nothing to mFailures, so a
            // round made only of such files emits no RoundEnded.
            Report(file, App::Translate(app->kErrorAssetOtherServer(), endpoint));
            // A tick while the message was open may have started an upload.
            if (mUploading)
                return;
            continue;
        }
        app->InitAPI();
        const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
        if (!client) {
            mDone.insert(key, state);
            Report(file, QString());
            if (mUploading)
                return;
            continue;
        }
        mUploading = true;
        const int blog = record.value(QStringLiteral("BlogID")).toInt();
        const qint32 asset = record.value(QStringLiteral("AssetID")).toString().toInt();
        const QString folder = record.value(QStringLiteral("Path")).toString();
        // A folder of its own for each upload lets the copy keep the file's name without meeting
        // another snapshot.
        const QString snapshots = QDir(AssetEditing::EditedFolder())
                                      .filePath(QStringLiteral(".snapshots/") +
                                                QUuid::createUuid().toString(QUuid::WithoutBraces));
        QPointer<Watcher> self(this);
        // The worker gets copies and touches no member of the watcher; its copy of the shared
        // pointer keeps the client alive until the request is done.
        QThread* worker = QThread::create([=] {
            Outcome outcome;
            try {
                const QString snapshot = QDir(snapshots).filePath(QFileInfo(file).fileName());
                PrivateFiles::MakeFolder(snapshots);
                // The state taken before the copy must still hold after it, or the snapshot could
                // mix old and new bytes. A copy that fails is treated the same way.
                if (!PrivateFiles::Copy(file, snapshot) ||
                    !(AssetEditing::StateOf(file) == state)) {
                    outcome.Unsettled = true;
                } else if (QImageReader(snapshot).read().isNull()) {
                    outcome.Undecodable = true;
                } else {
                    outcome.Sent = true;
                    const std::optional<QJsonObject> reply = client->UpdateAsset(
                        blog, asset, std::nullopt, snapshot, folder, false, true, QString(), false);
                    // Only a reply with an id counts as success. Without a reply the reason stays
                    // empty and the message shows just the file name.
                    outcome.Ok = reply && reply->contains(QStringLiteral("id"));
                    if (!outcome.Ok)
                        outcome.Reason = reply ? Lists::ErrorMessage(*reply) : QString();
                }
            } catch (...) {
                // Ok stays false here, so an exception ends as a failed upload without a reason.
                outcome.Sent = true;
            }
            QDir(snapshots).removeRecursively();
            // Runs on the GUI thread, where the application object lives, so self is tested on the
            // thread that owns the widget.
            QMetaObject::invokeMethod(
                qApp,
                [self, key, state, outcome] {
                    if (!self)
                        return;
                    if (outcome.Unsettled) {
                        self->mUploading = false;
                        // Nothing is reported or put in mDone: the next tick notes the file anew
                        // and it must settle again.
                        self->mSeen.remove(key);
                        self->StartNext();
                        return;
                    }
                    if (outcome.Undecodable) {
                        self->NotAPicture(key, state);
                        return;
                    }
                    self->Uploaded(key, state, outcome.Ok, outcome.Reason);
                },
                Qt::QueuedConnection);
        });
        DetachedThreads::Start(worker);
        return;
    }
    // The round is over.
    if (mUploads > 0 || mFailures > 0) {
        // Taken and cleared first, so that a StartNext reached from the calls below does not end
        // the same round twice.
        const int uploads = mUploads, failures = mFailures;
        mUploads = mFailures = 0;
        if (uploads > 0) {
            AssetManagerWindow* manager = AssetManagerWindow::Instance();
            manager->RefreshThumb();
            manager->RequestReload(false, true);
        }
        emit RoundEnded(uploads, failures);
    }
}

void Watcher::Uploaded(const QString& key, const AssetEditing::FileState& sent, bool ok,
                       const QString& reason) {
    mUploading = false;
    class App* app = App();
    QVariantMap record = app->EditingItems.value(key).toMap();
    if (ok) {
        // Stores the state that was sent, not the file's present one. If time 1000 was sent and
        // the file was saved at 1005 meanwhile, the next ticks still see a change.
        record.insert(QStringLiteral("DateModified"), sent.Modified);
        record.insert(QStringLiteral("Size"), sent.Size);
        app->EditingItems.insert(key, record);
        ++mUploads;
    } else {
        // The record keeps its old state, so the file still counts as changed and AtQuit keeps it.
        mDone.insert(key, sent);
        ++mFailures;
        Report(record.value(QStringLiteral("FolderItem")).toString(), reason);
    }
    // If a tick started an upload while the message was open, this returns at once and the queue
    // waits for that one.
    StartNext();
}

void Watcher::NotAPicture(const QString& key, const AssetEditing::FileState& seen) {
    // This change is not tried again; the file's next change is.
    mUploading = false;
    mDone.insert(key, seen);
    ++mFailures;
    class App* app = App();
    const QString file =
        app->EditingItems.value(key).toMap().value(QStringLiteral("FolderItem")).toString();
    Tell(App::Translate(app->kErrorImageUnreadable(), QFileInfo(file).fileName()));
    StartNext();
}

void Watcher::Report(const QString& file, const QString& reason) {
    const QString name = QFileInfo(file).fileName();
    Tell(reason.isEmpty() ? name : name + QStringLiteral(": ") + reason);
}

void Watcher::Tell(const QString& explanation) {
    class App* app = App();
    QWidget* parent =
        app->ActiveWindow && app->ActiveWindow->isVisible() ? app->ActiveWindow.data() : nullptr;
    app->MessageBox(parent, app->kErrorMessage(), false, explanation, QStringLiteral("OK"),
                    QString(), QString(), QStringLiteral("Caution"));
}

QStringList Watcher::AtQuit() {
    QStringList kept;
    const QVariantMap items = App()->EditingItems;
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        const QVariantMap record = it.value().toMap();
        const QString file = record.value(QStringLiteral("FolderItem")).toString();
        const AssetEditing::FileState state = AssetEditing::StateOf(file);
        if (!state.Exists())
            continue;
        // Needs equality, unlike the change test of a tick, so a file with an earlier time than
        // its record is kept. Files never edited match their record and are removed as well.
        if (state == AssetEditing::RecordState(record)) {
            QFile::remove(file);
            // rmdir removes only an empty folder, so one that still holds a kept file stays.
            QDir().rmdir(QFileInfo(file).absolutePath());
        } else {
            kept << file;
        }
    }
    return kept;
}
