/*
 * Runs upload requests one after another, each in three stages. Begin, on the main thread, copies
 * settings and translated texts into a shared Run; a worker thread prepares the files and then
 * sends them; Finish, on the main thread again, reports, places the markup, cleans up and starts
 * the next request. The worker reaches windows and application state through calls posted to the
 * main thread, and Finish arrives behind them in the same queue. UploadFile stands apart: it sends
 * one file off the main thread with neither queue nor Run.
 */
#include "uploads/UploadEngine.h"

#include "app/AboutWindow.h"
#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "platform/HandedFiles.h"
#include "platform/OffThreadCall.h"
#include "platform/PrivateFiles.h"
#include "texts/Pictures.h"
#include "uploads/UploadLoop.h"
#include "uploads/UploadMarkup.h"
#include "uploads/UploadPrepare.h"
#include "uploads/UploadRecords.h"
#include "uploads/UploadRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

namespace {

// Settings are kept as text: anything but "true", in any case of letters, counts as false, an
// empty text too.
bool IsTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// "0" stands for "no blog given"; the callers treat an empty text the same way.
bool IsZero(const QString& blogID) {
    return blogID.compare(QLatin1String("0"), Qt::CaseInsensitive) == 0;
}

// An unknown name gives a null picture, and Frame then leaves the window icon as it is.
QPixmap PictureNamed(const QString& name) {
    if (name == QLatin1String("Vorn0"))
        return Vorn0();
    if (name == QLatin1String("Vorn1"))
        return Vorn1();
    if (name == QLatin1String("Vorn2"))
        return Vorn2();
    if (name == QLatin1String("Vorn3"))
        return Vorn3();
    if (name == QLatin1String("Vorn4"))
        return Vorn4();
    if (name == QLatin1String("VornBox"))
        return VornBox();
    return {};
}

// Taken on the main thread at the start of a run, so a setting changed while files go up counts
// from the next run on. Begin adds PicturesOnly, which belongs to the request.
UploadPrepare::Settings SettingsOf(const class App& app) {
    UploadPrepare::Settings s;
    s.Extensions = app.Extensions;
    s.ConvertFrom = app.ConvertFrom;
    s.ConvertTo = app.ConvertTo;
    s.Reduction = app.Reduction;
    s.ReductionSize = app.ReductionSize;
    s.ReductionDim = app.ReductionDim;
    s.Thumbnail = app.Thumbnail;
    s.ThumbnailSize = app.ThumbnailSize;
    s.ThumbnailDim = app.ThumbnailDim;
    s.ThumbnailSquare = app.ThumbnailSquare;
    s.PDFThumbnail = app.PDFThumbnail;
    s.PDFThumbnailSize = app.PDFThumbnailSize;
    s.PDFThumbnailDim = app.PDFThumbnailDim;
    s.PDFThumbnailSquare = app.PDFThumbnailSquare;
    s.PDFConvertTo = app.PDFConvertTo;
    s.NormalizeOrientation = app.normalizeOrientation;
    return s;
}

} // namespace

// Everything one run holds. The worker writes Errors and FileMap; the main
// thread reads them only after the worker has finished.
struct UploadEngine::Run {
    UploadRequest Request;
    // Remembers that an editor was given, because the pointer in Request turns null when that
    // window closes. MarkupPhase needs to tell the two cases apart.
    bool HadEditor = false;
    bool CreateEntry = false;
    QPointer<QWidget> Parent;
    // The run's own temporary folder, made by Begin and handed to EndUpload for removal.
    QString Folder;
    // Shared, so the client lives as long as the run even if the application takes another one.
    std::shared_ptr<DataApiClient> Client;
    qint32 SiteID = 0;
    bool AutoRename = false;
    bool Normalize = false;
    UploadPrepare::Settings Settings;
    UploadPrepare::Steps Steps;
    UploadLoop::Texts Texts;
    QString LabelUploading;
    // Set by the main thread and read by the worker between files, so a file already begun is
    // finished.
    std::atomic<bool> Stop{false};
    QStringList Errors;
    QMap<QString, QString> FileMap;
    // What the run has sent: its records stay its own, whatever else empties
    // App::UploadResults meanwhile (kept on the main thread).
    QStringList Records;
    // The worker's account for the completion: the lines of files that did
    // not go up, its notes (the names the server changed, the assets found
    // instead of sent), how many files there were to send, and, for a run
    // stopped short, the names of those never sent.
    QStringList NotSent;
    QStringList Notes;
    UploadEngine::Count Count;
    QStringList Unsent;
};

// The application object owns the engine, and the QPointer turns null when it is deleted. Without
// an application object the result is null, so callers have to test it.
UploadEngine* UploadEngine::Instance() {
    static QPointer<UploadEngine> engine;
    if (!engine && QCoreApplication::instance())
        engine = new UploadEngine(QCoreApplication::instance());
    return engine;
}

UploadEngine::UploadEngine(QObject* parent) : QObject(parent) {
    // Quitting waits for the file being worked on, no longer.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { StopAll(); });
}

UploadEngine::~UploadEngine() {
    // The engine can also be deleted without the quit signal. After an earlier StopAll this call
    // finds an empty queue and no worker.
    StopAll();
}

// Blocks until the worker has finished the file in hand. The run is not closed here: its Finish
// call is still in the event queue, finds no worker left and does the cleaning up.
void UploadEngine::StopAll() {
    for (const UploadRequest& request : std::as_const(mQueue))
        for (const QString& file : request.Files)
            mUnsent.append(QFileInfo(file).fileName());
    mQueue.clear();
    if (mCurrent)
        mCurrent->Stop = true;
    if (mWorker) {
        // Unsent is written at the worker's end, so it may be read only after this wait.
        mWorker->wait();
        delete mWorker;
        mWorker = nullptr;
    }
    if (mCurrent) {
        // Its own files before the waiting runs' ones.
        mUnsent = mCurrent->Unsent + mUnsent;
        // Emptied so that a second StopAll before Finish does not list the same names again.
        mCurrent->Unsent.clear();
    }
}

QStringList UploadEngine::TakeUnsent() {
    return std::exchange(mUnsent, {});
}

// While a run is on, the request just waits in the queue; Finish fetches it.
void UploadEngine::UploadItems(const UploadRequest& request) {
    mQueue.append(request);
    if (!mRunning)
        StartNext();
}

void UploadEngine::StartNext() {
    // A loop, because Begin returns with mRunning still false when there is no client, and the
    // next request then has its turn at once.
    while (!mRunning && !mQueue.isEmpty()) {
        const UploadRequest request = mQueue.takeFirst();
        Begin(request);
    }
}

void UploadEngine::Frame(const QString& picture) {
    // A host that draws frames itself takes over completely, and the window icon is not touched.
    if (mHost.DrawFrame) {
        mHost.DrawFrame(picture);
        return;
    }
    const QPixmap frame = PictureNamed(picture);
    if (!frame.isNull())
        QGuiApplication::setWindowIcon(QIcon(frame));
}

// Picks the window that messages belong to: the asking image manager, then the editor, then a
// settings window in use, and last the About window, which is hidden on the way. The result can be
// null.
QWidget* UploadEngine::MessageParent(const Run& run) const {
    if (run.Request.ImageManager)
        return run.Request.ImageManager;
    if (run.Request.Editor)
        return run.Request.Editor;
    if (QWidget* settings = mHost.SettingsWindowInUse ? mHost.SettingsWindowInUse() : nullptr)
        return settings;
    AboutWindow* about = AboutWindow::Instance();
    if (about)
        about->hide();
    return about;
}

void UploadEngine::Begin(const UploadRequest& request) {
    class App* app = App();
    if (!app)
        return;
    // Set before Started is called, so an upload requested from that callback joins the queue
    // instead of starting beside this run.
    mRunning = true;
    auto run = std::make_shared<Run>();
    mCurrent = run;
    run->Request = request;
    run->HadEditor = !request.Editor.isNull();
    // A run for an editor counts as one with an entry, so Report leaves the caller's own sentence
    // out and MarkupPhase runs.
    run->CreateEntry = request.CreateEntry || run->HadEditor;
    if (request.Started)
        request.Started();
    run->Parent = MessageParent(*run);
    Frame(QStringLiteral("Vorn1"));

    app->InitAPI();
    run->Client = app->DataAPI.get();
    // Without a client no worker starts, so the run is closed right here in the same order as in
    // Finish: clean up, clear the state, then tell the caller.
    if (!run->Client) {
        app->MessageBox(run->Parent, AppTexts::kErrorMessage(), false, QString(),
                        QStringLiteral("OK"), QStringLiteral("Cancel"), QString(),
                        QStringLiteral("Caution"));
        EndUpload(QString(), QStringLiteral("0"));
        mCurrent.reset();
        // Cleared before Finished is called, so that callback can start a new upload directly.
        mRunning = false;
        if (request.Finished)
            request.Finished();
        emit RunEnded();
        return;
    }

    // The blog given, else the current one, for every file of the run.
    const QString blog =
        IsZero(request.BlogID) || request.BlogID.isEmpty() ? app->BlogID : request.BlogID;
    run->SiteID = blog.toInt();
    run->Folder = app->GetTemporaryItem(true);
    // Made before the worker starts, so preparation finds the folder in place.
    PrivateFiles::MakeFolder(QDir(run->Folder).filePath(QStringLiteral("Thumbnails")));
    run->AutoRename = IsTrue(app->autoRenameIfExists);
    run->Normalize = IsTrue(app->normalizeOrientation);
    run->Settings = SettingsOf(*app);
    run->Settings.PicturesOnly = request.PicturesOnly;
    // The worker calls UploadPath later, on its own thread, so the lambda holds a copy of the
    // rules instead of reading the application's.
    const QJsonValue rules = app->ItemsJSON;
    run->Steps = UploadPrepare::RefusalTexts();
    run->Steps.UploadPath = [rules](const QString& name) {
        return UploadRules::UploadPath(name, rules);
    };
    run->Steps.ErrorConverting = AppTexts::kErrorConverting();
    run->Steps.ErrorCreatingThumbnail = AppTexts::kErrorCreatingThumbnail();
    run->Texts.ErrorUploading = AppTexts::kErrorUploading();
    run->Texts.NoAsset = AppTexts::kErrorUploadNoAsset();
    run->Texts.Address = AppTexts::kErrorUploadAddress();
    run->Texts.Unreadable = AppTexts::kErrorFileUnreadable();
    run->Texts.Renamed = AppTexts::kMessageUploadRenamed();
    run->Texts.StoredAs = AppTexts::kMessageUploadStoredAs();
    run->Texts.Unanswered = AppTexts::kUploadUnanswered();
    run->Texts.LookupFailed = AppTexts::kUploadLookupFailed();
    run->Texts.Found = AppTexts::kUploadFoundEarlier();
    run->Texts.Candidates = AppTexts::kUploadCandidates();
    run->LabelUploading = AppTexts::kLabelUploading();
    // Looked up now, so the exception handler in the worker has nothing to do but append it.
    const QString failure = AppTexts::kErrorMessage();

    QPointer<UploadEngine> self(this);
    // Calls into the main thread, in the order they are made.
    const auto post = [self](std::function<void(UploadEngine&)> call) {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, call = std::move(call)] {
                    if (self)
                        RunGuarded([&] { call(*self); });
                },
                Qt::QueuedConnection);
    };
    // Works in two passes: all files are prepared before the first is sent, because the totals for
    // the progress display and the completion are known only then. The lambda holds the Run by
    // shared pointer, so its data lasts as long as the thread needs it.
    mWorker = QThread::create([run, post, failure] {
        // Both counters live outside the try block, since the code after it reads from them how
        // far each pass came.
        int prepared_count = 0;
        int sent = 0;
        UploadPrepare::Prepared prepared;
        try {
            for (; prepared_count < run->Request.Files.size() && !run->Stop; ++prepared_count)
                UploadPrepare::PrepareOne(prepared_count, run->Request.Files.at(prepared_count),
                                          run->Settings, run->Folder, run->Steps, prepared);
            // Handed over before sending starts, so lines from preparation stand ahead of those
            // from uploads.
            run->FileMap = prepared.FileMap;
            run->Errors = prepared.Errors;
            run->NotSent = prepared.NotSent;
            const int n = static_cast<int>(prepared.Uploads.size());
            // Files refused during preparation count as files to send: 3 prepared and 1 refused
            // give 4, so the run cannot pass for complete.
            run->Count.Files = prepared.Files + static_cast<int>(prepared.NotSent.size());
            run->Count.Thumbnails = prepared.ThumbnailsWanted;
            if (const std::optional<int> maximum = UploadRules::ProgressMaximum(n))
                post([m = *maximum](UploadEngine& e) {
                    if (e.mHost.SetProgressMaximum)
                        e.mHost.SetProgressMaximum(m);
                });
            // With a single file the frame is set once before sending.
            if (n == 1)
                post([](UploadEngine& e) { e.Frame(QStringLiteral("Vorn2")); });
            // The counter moves on after a file is done. If a stop arrives during index 1 of 5,
            // that file is finished and the counter ends at 2, the first one not tried.
            for (; sent < n && !run->Stop; ++sent) {
                const int i = sent;
                const QString file = prepared.Uploads.at(i);
                const QString status =
                    UploadLoop::Filled(run->LabelUploading, QFileInfo(file).fileName());
                post([status, i, n](UploadEngine& e) {
                    if (e.mHost.SetStatus)
                        e.mHost.SetStatus(status);
                    // Runs of fewer than six uploads leave the progress value alone. It counts the
                    // files already dealt with: for six uploads it goes from 0 to 5.
                    if (n >= 6 && e.mHost.SetProgressValue)
                        e.mHost.SetProgressValue(i);
                });
                UploadLoop::Upload upload;
                upload.SiteID = run->SiteID;
                upload.File = file;
                // value() gives an empty path where the list has no entry for this index; at()
                // would require one.
                upload.UploadPath = prepared.UploadPaths.value(i);
                upload.AutoRename = run->AutoRename;
                upload.Normalize = run->Normalize;
                UploadLoop::FileOutcome outcome =
                    UploadLoop::UploadOne(*run->Client, upload, prepared.ThumbnailMap, run->Texts);
                run->Errors.append(outcome.Lines);
                // Lines that come with a record are remarks on a file that did go up; they are
                // shown but do not make the run incomplete.
                if (!outcome.Record)
                    run->NotSent.append(outcome.Lines);
                // A thumbnail is recognised by its path, which has to be written exactly like the
                // map's keys: absolute and with native separators.
                run->Count.Add(outcome.Kind,
                               prepared.ThumbnailMap.contains(
                                   QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
                run->Notes.append(outcome.Notes);
                const QString frame = UploadRules::LoopFrame(n, i);
                // Records and the application's list are changed on the main thread alone, in the
                // order of sending. An empty frame name keeps the picture shown.
                post([run, record = outcome.Record, frame](UploadEngine& e) {
                    if (record) {
                        run->Records.append(*record);
                        if (class App* app = App())
                            app->UploadResults.append(*record);
                    }
                    if (!frame.isEmpty())
                        e.Frame(frame);
                });
            }
        } catch (...) {
            // Whatever stopped the run is reported with its lines.
            run->Errors.append(failure);
        }
        // Stopped short: what never went up, by name.
        if (run->Stop) {
            // A stop after preparing 2 of 5 files, before any was sent, lists the uploads made
            // from those two here and the other three files in the next loop.
            for (int i = sent; i < prepared.Uploads.size(); ++i)
                run->Unsent.append(QFileInfo(prepared.Uploads.at(i)).fileName());
            for (int k = prepared_count; k < run->Request.Files.size(); ++k)
                run->Unsent.append(QFileInfo(run->Request.Files.at(k)).fileName());
        }
    });
    // Connected before the start, so a quick worker cannot end unheard. The signal is sent from
    // the worker's thread after its last post, so the queued call finds Records complete.
    connect(mWorker, &QThread::finished, this, Guarded([this, run] { Finish(run); }),
            Qt::QueuedConnection);
    mWorker->start();
}

// Closes a run on the main thread, after a normal end and after StopAll alike.
void UploadEngine::Finish(const std::shared_ptr<Run>& run) {
    // StopAll may already have waited for the worker and deleted it.
    if (mWorker) {
        mWorker->wait();
        mWorker->deleteLater();
        mWorker = nullptr;
    }
    class App* app = App();
    // A stopped run, or one that ends while the application quits, shows no message and opens no
    // entry, but it is still cleaned up and its caller still told.
    const bool stopped = run->Stop || !app || app->Quitting;
    if (!stopped) {
        Frame(QStringLiteral("Vorn4"));
        if (mHost.UploadsDone)
            mHost.UploadsDone();
        Report(run);
        if (run->CreateEntry)
            MarkupPhase(run);
    }
    // Has to follow Report and MarkupPhase: it empties the application's results and removes the
    // folder, while the markup still reads picture sizes from files.
    EndUpload(run->Folder, QStringLiteral("0"));
    mCurrent.reset();
    // Cleared before the callback, as in Begin, so that Finished may request the next upload.
    mRunning = false;
    if (run->Request.Finished)
        run->Request.Finished();
    emit RunEnded();
    if (!stopped)
        StartNext();
    // Holds only when StartNext has left nothing running or waiting, so the application hears of
    // the end of a whole series, not of each run.
    if (!mRunning && mQueue.isEmpty() && app)
        app->UploadRunsEnded();
}

// Called from Finish only while the application object exists, so the pointer is not tested here;
// the same goes for MarkupPhase.
void UploadEngine::Report(const std::shared_ptr<Run>& run) {
    class App* app = App();
    // The window chosen at the start may have closed during the run; then another is chosen now.
    QWidget* parent = run->Parent ? run->Parent.data() : MessageParent(*run);
    // Every run ends with a sign, handed-over files too: a notification, or a
    // message box where the desktop has no notification service. A run that
    // left something behind says so in its heading and its icon.
    Completion end = CompletionOf(run->Count, run->NotSent, run->Notes);
    // A caller without an entry names what went up and where.
    if (run->Request.Uploaded && !run->CreateEntry && !run->Records.isEmpty()) {
        // Paired here because MarkupPhase, which pairs the records otherwise, does not run without
        // an entry.
        const QStringList records = UploadMarkup::Pair(run->Records);
        const QString uploaded = run->Request.Uploaded(records, MarkupOf(*run, records));
        if (!uploaded.isEmpty())
            end.Text += QLatin1Char(' ') + uploaded;
    }
    // The run's lines are said once, in one caution box: the completion's
    // own where it is a box, else one before its notification.
    if (!run->Errors.isEmpty()) {
        const QString lines = run->Errors.join(QLatin1Char('\n'));
        // Set even when all files went up, since a line can also belong to a file that was sent.
        end.Caution = true;
        if (app->IsMavericks)
            app->MessageBox(parent, end.Heading, false, lines, QStringLiteral("OK"), QString(),
                            QString(), QStringLiteral("Caution"));
        else
            end.Text += QStringLiteral("\n\n") + lines;
    }
    // The text may now hold up to three parts: the counts with their notes, the caller's sentence
    // and the run's lines.
    app->ReportCompletion(parent, end.Heading, end.Text, true, end.Caution);
}

namespace {

// "Uploaded N file(s)." or "Uploaded N of M files." (with the thumbnails when
// there are any): what this run sent, of what it had to send. Those found on
// the server instead are said by the completion's notes.
QString CountSentence(const UploadEngine::Count& count, bool whole) {
    const QString files = QString::number(count.SentFiles);
    const QString thumbnails = QString::number(count.SentThumbnails);
    // Files found on the server are taken off the total, as this run did not have to send them: of
    // 5 files with 2 found and 2 sent, the sentence says 2 of 3. The maximum keeps the total from
    // falling below the number sent.
    const QString allFiles =
        QString::number(std::max(count.Files - count.FoundFiles, count.SentFiles));
    const QString allThumbnails =
        QString::number(std::max(count.Thumbnails - count.FoundThumbnails, count.SentThumbnails));
    // Thumbnails are mentioned when some were wanted, and also when some went up or were found
    // without being counted as wanted.
    const bool withThumbnails =
        count.Thumbnails > 0 || count.SentThumbnails + count.FoundThumbnails > 0;
    if (whole && withThumbnails)
        return App::Translate(AppTexts::kMessageCompleteCountThumbnails(), files, thumbnails);
    if (whole)
        return App::Translate(AppTexts::kMessageCompleteCount(), files);
    if (withThumbnails)
        return App::Translate(AppTexts::kMessageCompletePartThumbnails(), files, allFiles,
                              thumbnails, allThumbnails);
    return App::Translate(AppTexts::kMessageCompletePart(), files, allFiles);
}

} // namespace

// Books one file's outcome under a single counter. Thumbnails are kept apart for sent and found
// files but not for the two failures, which matter just for the choice of the heading.
void UploadEngine::Count::Add(UploadLoop::Result result, bool thumbnail) {
    switch (result) {
    case UploadLoop::Result::Sent:
        // The conditional yields the counter itself, not a copy, so the increment reaches the
        // chosen field.
        ++(thumbnail ? SentThumbnails : SentFiles);
        break;
    case UploadLoop::Result::Found:
        ++(thumbnail ? FoundThumbnails : FoundFiles);
        break;
    case UploadLoop::Result::MayHaveArrived:
        ++Unanswered;
        break;
    case UploadLoop::Result::NotSent:
        ++Refused;
        break;
    }
}

// Builds heading, text and caution mark from the arguments and the translated texts, without
// looking at the run or a window.
UploadEngine::Completion UploadEngine::CompletionOf(const Count& count, const QStringList& notSent,
                                                    const QStringList& notes) {
    Completion end;
    // On the server now: sent by this run, or found there from an earlier one.
    const int filesUp = count.SentFiles + count.FoundFiles;
    const int thumbnailsUp = count.SentThumbnails + count.FoundThumbnails;
    // The counts are compared as well as the lines, because a run ended by an exception can fall
    // short without any line in notSent.
    const bool whole =
        notSent.isEmpty() && filesUp >= count.Files && thumbnailsUp >= count.Thumbnails;
    // The order of the tests matters. The "unanswered" heading needs a run where nothing is up, at
    // least one answer was lost and the server loop refused nothing. Once something is up,
    // reaching the number of files means that thumbnails are what is short.
    if (whole)
        end.Heading = AppTexts::kMessageComplete();
    else if (filesUp + thumbnailsUp == 0 && count.Unanswered > 0 && count.Refused == 0)
        end.Heading = AppTexts::kMessageUploadUnanswered();
    else if (filesUp + thumbnailsUp == 0)
        end.Heading = AppTexts::kMessageUploadNothing();
    else if (filesUp >= count.Files)
        end.Heading = AppTexts::kMessageUploadThumbnailsShort();
    else
        end.Heading = AppTexts::kMessageUploadIncomplete();
    end.Caution = !whole;
    // For 3 files all found earlier, the count is left out and the notes stand alone. A run with
    // nothing to send is whole as well, but it keeps the count, so its text is not empty.
    QStringList sentences;
    // Everything found there, nothing sent: the notes say it all.
    if (count.SentFiles + count.SentThumbnails > 0 || !whole || filesUp + thumbnailsUp == 0)
        sentences << CountSentence(count, whole);
    for (const QString& note : notes)
        sentences << note.trimmed();
    end.Text = sentences.join(QLatin1Char(' '));
    return end;
}

// Expects records that have already been through Pair, as both callers pass them, and an existing
// application object.
QString UploadEngine::MarkupOf(const Run& run, const QStringList& records) {
    class App* app = App();
    UploadMarkup::Steps steps;
    // Any format other than "Markdown", in whatever case of letters, is written as HTML.
    steps.AsHTML = app->TextFormat.compare(QLatin1String("Markdown"), Qt::CaseInsensitive) != 0;
    steps.IsImage = [app](const QString& name) { return app->IsImage(name); };
    steps.ImageSize = [app](const QString& file) { return app->GetImageSize(file); };
    return UploadMarkup::Markup(records, run.FileMap, run.Request.LinkText, steps);
}

// Gives the uploaded files' markup to the editor that asked for it, or to a new entry when the
// request came without one.
void UploadEngine::MarkupPhase(const std::shared_ptr<Run>& run) {
    class App* app = App();
    const QStringList records = UploadMarkup::Pair(run->Records);
    // Other code may have emptied or changed the application's list during the run, so it is
    // replaced by the run's own records before the asset manager refreshes.
    app->UploadResults = records;
    if (app->IsListImageWindow && app->EntryPoints.RefreshAssetManager)
        app->EntryPoints.RefreshAssetManager();
    // Nothing uploaded: the editor's selection stays and no entry opens.
    if (UploadMarkup::FileRecordCount(records) == 0)
        return;
    const QString markup = MarkupOf(*run, records);
    const auto& put = app->EntryPoints.PutUploadMarkup;
    if (run->HadEditor) {
        // An editor closed during the run gets nothing.
        if (run->Request.Editor && put)
            put(run->Request.Editor, markup, false);
        // Returns even when the editor has closed; going on would open a new entry that nobody
        // asked for.
        return;
    }
    // The last argument tells the two cases apart: true for an entry just opened, false for an
    // editor that was already there.
    if (QWidget* editor = app->NewEntry(false); editor && put)
        put(editor, markup, true);
}

void UploadEngine::EndUpload(const QString& folder, const QString& blogID) {
    // A host with its own ending gets both arguments and nothing more happens here. The blog is
    // used for that call alone.
    if (mHost.EndUpload) {
        mHost.EndUpload(folder, blogID);
        return;
    }
    EndRunState(folder);
    // The closing frame stays for 800 milliseconds before the resting picture returns. The timer
    // is bound to the engine, so nothing is called once that is deleted.
    QTimer::singleShot(800, this, Guarded([this] { Frame(QStringLiteral("VornBox")); }));
}

void UploadEngine::EndRunState(const QString& folder) {
    class App* app = App();
    if (!app)
        return;
    // The blog is never written back: the run worked on its own copy of it,
    // and a blog chosen in the settings meanwhile is the one in force.
    app->UploadResults = QStringList();
    // Only the run's own folder goes: the working folder also holds the
    // editors' previews and other windows' files.
    if (folder.isEmpty())
        return;
    const QFileInfo info(folder);
    const QString working = QFileInfo(app->GetWorkingDir()).absoluteFilePath();
    // Accepts only a folder directly inside the working folder: with "/tmp/w" as the working
    // folder, "/tmp/w/a" is deleted, while "/tmp/w" itself and "/tmp/w/a/b" are left alone.
    if (info.exists() && info.isDir() && info.absolutePath() == working)
        app->DeleteTmp(info.absoluteFilePath());
}

// Gathers settings and texts on the calling thread and does the checking and sending in a function
// run off it. Refusals take the same route as real answers, so `done` is called in one way
// whatever happens.
void UploadEngine::UploadFile(QObject* receiver, const UploadFileRequest& request,
                              std::function<void(const UploadFileResult& result)> done) {
    class App* app = App();
    const QString name = QFileInfo(request.File).fileName();
    const QString errorUploading = AppTexts::kErrorUploading();
    // Builds the result for cases without a usable answer from the server: code "0", with the
    // reason both in the error object and in the line for the user.
    const auto noRequest = [errorUploading, name](const QString& reason) {
        UploadFileResult result;
        result.Error = QJsonObject{{QStringLiteral("code"), QStringLiteral("0")},
                                   {QStringLiteral("message"), reason}};
        result.ErrorLine = UploadLoop::FailedLine(errorUploading, name, reason);
        return result;
    };
    std::shared_ptr<DataApiClient> client;
    // Stays empty when there is no application object to ask.
    QString reason;
    if (app) {
        app->InitAPI();
        client = app->DataAPI.get();
        reason = AppTexts::kErrorMessage();
    }
    if (!client) {
        // No request can be made: the answer comes the same way all the same.
        OffThreadCall::RunAlongside(
            receiver, [noRequest, reason] { return noRequest(reason); }, std::move(done));
        return;
    }
    const QString blog =
        request.BlogID.isEmpty() || IsZero(request.BlogID) ? app->BlogID : request.BlogID;
    if (!request.Label.isEmpty())
        client->AssetOptions = QVariantMap{{QStringLiteral("label"), request.Label}};
    // Read before the work moves to another thread; the lambda below copies these values and does
    // not go back to the application.
    const bool rename = IsTrue(app->autoRenameIfExists);
    const bool normalize = IsTrue(app->normalizeOrientation);
    const QString unreadable = AppTexts::kErrorFileUnreadable();
    const QString noAsset = AppTexts::kErrorUploadNoAsset();
    const UploadPrepare::Steps refusals = UploadPrepare::RefusalTexts();
    UploadLoop::Texts lineTexts;
    lineTexts.ErrorUploading = errorUploading;
    lineTexts.Unanswered = AppTexts::kUploadUnanswered();
    lineTexts.LookupFailed = AppTexts::kUploadLookupFailed();
    OffThreadCall::RunAlongside(
        receiver,
        [=] {
            // A pipe, a device or a folder is not read, and nothing of it is
            // recorded or sent.
            if (const QString refused = UploadPrepare::FileRefusalLine(
                    HandedFiles::Check(request.File), name, refusals);
                !refused.isEmpty())
                return noRequest(refused.trimmed());
            UploadFileResult result;
            // The name the file is to have on the server: the one requested, else its own.
            // Messages to the user keep the local name.
            const QString sentName =
                request.FileName.isEmpty() ? QFileInfo(request.File).fileName() : request.FileName;
            // The request itself is passed as a function, so UploadRecords can do its own work
            // around it and decide whether it is made. The function writes AddressAnswered
            // straight into the result.
            const UploadRecords::Sent sent = UploadRecords::Upload(
                *client, blog.toInt(), request.File, sentName, request.UploadPath, rename, [&] {
                    return client->UploadAsset(blog.toInt(), request.File, request.UploadPath,
                                               rename, normalize, request.FileName, true, 0,
                                               std::nullopt, &result.AddressAnswered);
                });
            // The tests below go from the least to the most that is known: not sent, no reply,
            // success, answer lost, refused. Each returns, so a later one can rely on the earlier
            // ones.
            const std::optional<QJsonObject>& reply = sent.Reply;
            if (const QString line = UploadLoop::UnsentLine(sent, name, lineTexts);
                !line.isEmpty()) {
                // Without a lookup failure an empty object stands in, which leaves Error empty
                // while ErrorLine still gives the reason.
                result.Error = (sent.LookupFailure ? *sent.LookupFailure : QJsonObject())
                                   .value(QLatin1String("error"))
                                   .toObject();
                result.ErrorLine = line;
                return result;
            }
            if (!reply)
                return noRequest(unreadable);
            // An address in the reply is what marks the upload as successful.
            if (reply->contains(QLatin1String("url"))) {
                result.Uploaded = true;
                result.Asset = *reply;
                return result;
            }
            result.Error = reply->value(QLatin1String("error")).toObject();
            // Kept apart from a refusal, because a file whose answer was lost may have reached the
            // server.
            if (UploadRecords::AnswerNeverCame(*reply)) {
                result.ErrorLine =
                    UploadLoop::Filled(lineTexts.Unanswered, name, Texts::UnansweredReason(*reply));
                return result;
            }
            result.ErrorLine = UploadLoop::RefusalLine(errorUploading, name, *reply);
            // A refusal without a line of its own gets the general "no asset" reason, so the user
            // is told something.
            if (result.ErrorLine.isEmpty())
                result.ErrorLine = UploadLoop::FailedLine(errorUploading, name, noAsset);
            return result;
        },
        std::move(done));
}
