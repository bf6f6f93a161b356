#pragma once

#include "app/EntryPoints.h"
#include "uploads/UploadLoop.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QThread;

// The upload run. One run at a time: a run asked for while another goes on
// waits, with its own request, and starts when the first has ended.
//
// A run, in order (the image work and the uploads on a worker thread, the
// rest on the main thread):
//   set-up: the message parent, frame Vorn1, the connection (incomplete
//     settings: one message and EndUpload, nothing made), the run's own
//     folder in the working folder;
//   first pass: each file converted, reduced and thumbnailed in a sub-folder
//     of its own (UploadPrepare); a file that is no picture is not sent;
//   upload loop: each queued file uploaded (UploadLoop), the status text,
//     progress and icon frames coming back by queued calls;
//   report: the completion (what went up, what was found there instead of
//     sent, the names the server changed),
//     and the run's lines, each said once: in the completion's box, or in
//     one caution box before its notification;
//   markup (when asked): into the editor, or into a new entry;
//   EndUpload with the run's own folder, then the caller's Finished.
// Every end, an error included, reports and ends with EndUpload. The run
// keeps its own records, so an EndUpload made elsewhere meanwhile (an error
// handler's) takes nothing from its count or its markup. Quitting stops a run
// after the file being worked on and keeps the names of those not sent
// (TakeUnsent) for the quit to tell.
class UploadEngine : public QObject {
    Q_OBJECT
public:
    // What the settings window does for a run; every member may be empty.
    struct Host {
        // UploadStatusLabel and CaptureStatusLabel.
        std::function<void(const QString& text)> SetStatus;
        std::function<void(int maximum)> SetProgressMaximum;
        std::function<void(int value)> SetProgressValue;
        // The settings window while it is in use, else null.
        std::function<QWidget*()> SettingsWindowInUse;
        // The window's part of EndUpload; empty: EndRunState alone.
        std::function<void(const QString& folder, const QString& blogID)> EndUpload;
        // Draws an icon frame ("Vorn1" ...); empty: the window icon.
        std::function<void(const QString& picture)> DrawFrame;
        // The run's uploads are over, just before its report: a display that
        // shows only the uploads can go, so it says nothing more once the
        // completion is told.
        std::function<void()> UploadsDone;
    };

    // The engine, made on first use and kept by the application.
    static UploadEngine* Instance();
    ~UploadEngine() override;

    void SetHost(Host host) { mHost = std::move(host); }
    const Host& GetHost() const { return mHost; }

    // Starts the run, or queues it behind the one in progress.
    void UploadItems(const UploadRequest& request);
    // The end of the upload display (see AppEntryPoints::EndUpload).
    void EndUpload(const QString& folder, const QString& blogID);
    // The part of EndUpload that needs no window: App::UploadResults emptied,
    // the run's own folder removed. App::BlogID is left as it is.
    static void EndRunState(const QString& folder);

    // One prepared file (see AppEntryPoints::UploadFile): the settings read
    // here, the exchange on a worker, `done` on the main thread while
    // `receiver` lives.
    static void UploadFile(QObject* receiver, const UploadFileRequest& request,
                           std::function<void(const UploadFileResult& result)> done);

    // What a run had to send and what went up: the given files (those
    // refused before the upload included) and the thumbnails wanted of them,
    // counted apart.
    // Found: on the server from an earlier upload whose answer never came,
    // taken instead of sent; Unanswered: sent, but the answer never came;
    // Refused: not sent or not taken by the server.
    struct Count {
        int Files = 0;
        int Thumbnails = 0;
        int SentFiles = 0;
        int SentThumbnails = 0;
        int FoundFiles = 0;
        int FoundThumbnails = 0;
        int Unanswered = 0;
        int Refused = 0;
        void Add(UploadLoop::Result result, bool thumbnail);
    };
    // The completion: "Upload complete." (note icon) when everything is on
    // the server, else (caution icon) that the files may have been uploaded
    // (nothing is there for sure, but answers did not come), "Nothing was
    // uploaded.", that the files went up but not all their thumbnails, or
    // "Not everything was uploaded.". Its text: "Uploaded N file(s)." (with
    // "and T thumbnail(s)") when everything is there, else "Uploaded N of M
    // files." (with "and T of U thumbnails"), counting what this run sent
    // (none when everything was found there); then the notes: each file found
    // on the server instead of sent, each name the server changed. The lines
    // of what did not go up (`notSent`, among the run's lines) are the
    // report's to show.
    struct Completion {
        QString Heading;
        QString Text;
        bool Caution = false;
    };
    static Completion CompletionOf(const Count& count, const QStringList& notSent,
                                   const QStringList& notes);

    bool Running() const { return mRunning; }
    int Waiting() const { return static_cast<int>(mQueue.size()); }
    // Stops the run in progress after its current file and drops the waiting
    // ones; waits for the worker.
    void StopAll();
    // The names of the files that stops left unsent (the waiting runs'
    // included), once.
    QStringList TakeUnsent();

signals:
    // A run has ended (after its Finished).
    void RunEnded();

private:
    explicit UploadEngine(QObject* parent);
    struct Run;
    void StartNext();
    void Begin(const UploadRequest& request);
    void Finish(const std::shared_ptr<Run>& run);
    void Report(const std::shared_ptr<Run>& run);
    void MarkupPhase(const std::shared_ptr<Run>& run);
    // The markup of the run's paired result records, as an entry gets it.
    static QString MarkupOf(const Run& run, const QStringList& records);
    void Frame(const QString& picture);
    QWidget* MessageParent(const Run& run) const;

    Host mHost;
    QList<UploadRequest> mQueue;
    bool mRunning = false;
    std::shared_ptr<Run> mCurrent;
    QThread* mWorker = nullptr;
    QStringList mUnsent;
};
