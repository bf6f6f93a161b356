/*
 * Delivers small pictures for web addresses, from a cache file if there is one and else by
 * download, without blocking the caller. Request passes each job to a Worker on its own thread,
 * which reads or fetches the picture, scales it, writes the cache file and has Ready emitted on
 * the owner's thread. A generation number ties each job to the state of the cache: Forget raises
 * it, and results from an older generation are neither stored nor announced. mCacheLock keeps
 * writing a file and emptying the folder apart.
 */
#include "assets/AssetThumbnails.h"

#include "app/App.h"

#include "lists/ListRows.h"
#include "platform/ImageFiles.h"
#include "platform/PrivateFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace {

// The picture scaled to fit Box, in its own colours.
QImage ReadScaled(QImageReader& reader) {
    // The content decides, since WriteCache may have stored a PNG under another suffix.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // Left empty, this means no scaling, so small pictures keep their size. The lower bound of 1
    // matters for very thin ones: in a box of 100, a 3000 x 10 picture would come out 100 x 0.
    QSize scaled;
    if (size.isValid() &&
        (size.width() > AssetThumbnails::Box || size.height() > AssetThumbnails::Box))
        scaled = size.scaled(AssetThumbnails::Box, AssetThumbnails::Box, Qt::KeepAspectRatio)
                     .expandedTo(QSize(1, 1));
    return ImageFiles::ReadKeepingColours(reader, scaled);
}

// Writes the picture in the format its name says when Qt writes that format,
// else as PNG (the reader goes by the content).
bool WriteCache(const QImage& image, const QString& path) {
    PrivateFiles::MakeFolder(QFileInfo(path).absolutePath());
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "jpg")
        format = "jpeg";
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    // The data goes to a temporary file until commit, so a failed write leaves no partial picture
    // under the cache name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Restrict(file))
        return false;
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

// Runs on mThread; the queue, the known keys and the count of active fetches are used only there
// and need no lock.
class AssetThumbnails::Worker : public QObject {
public:
    explicit Worker(AssetThumbnails* owner) : mOwner(owner) {}

    void Add(const QString& url, const QString& file) {
        const Job job{url, file, mOwner->mGeneration.loadAcquire()};
        if (mKnown.contains(Key(job)))
            return; // already waiting or on its way: one Ready serves every listener
        mKnown.insert(Key(job));
        mQueue.append(job);
        Pump();
    }

private:
    struct Job {
        QString Url;
        QString File;
        quint64 Generation = 0;
    };

    // Starts jobs until MaxParallel downloads are running. Cached files and addresses that are not
    // web addresses finish at once and take no slot; each finished download calls this again to
    // fill its place.
    void Pump() {
        while (!mQueue.isEmpty() && mActive < MaxParallel) {
            const Job job = mQueue.takeFirst();
            if (QFileInfo::exists(job.File)) {
                QImageReader reader(job.File);
                Done(job, ReadScaled(reader));
                continue;
            }
            if (!Lists::IsWebAddress(job.Url)) {
                Done(job, QImage());
                continue;
            }
            // Created on first use and not in the constructor, so that it belongs to the worker's
            // thread.
            if (!mNetwork)
                mNetwork = new QNetworkAccessManager(this);
            QNetworkRequest request{QUrl(job.Url)};
            request.setTransferTimeout(30000);
            // A redirect is not followed; it ends with a status other than 200 and so gives no
            // picture.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply* reply = mNetwork->get(request);
            ++mActive;
            // The body is read as it comes, and the fetch ends at the size
            // limit or the deadline, whatever the server sends.
            auto body = std::make_shared<QByteArray>();
            auto tooLarge = std::make_shared<bool>(false);
            auto take = [reply, body, tooLarge] {
                if (*tooLarge)
                    return;
                // Reads at most one byte past the limit, enough to notice the excess. With a limit
                // of 10 and 8 bytes held, room is 3, and an 11th byte ends the fetch.
                const qint64 room = MaxSourceBytes - body->size() + 1;
                *body += reply->read(qMin(reply->bytesAvailable(), room));
                if (body->size() > MaxSourceBytes) {
                    *tooLarge = true;
                    body->clear();
                    reply->abort();
                }
            };
            // An announced length over the limit ends the fetch before the body is read.
            connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, tooLarge] {
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid() && length.toLongLong() > MaxSourceBytes && !*tooLarge) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
            connect(reply, &QNetworkReply::readyRead, reply, take);
            // The transfer timeout restarts while data arrives, so a slow trickle needs this limit
            // on the whole fetch. The timer goes with the reply.
            auto* deadline = new QTimer(reply);
            deadline->setSingleShot(true);
            connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
            deadline->start(DeadlineMs);
            // Also runs after an abort, so the slot is given back on failure too.
            connect(
                reply, &QNetworkReply::finished, this, [this, reply, job, body, tooLarge, take] {
                    reply->deleteLater();
                    --mActive;
                    QImage image;
                    const int status =
                        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    const bool fetched = reply->error() == QNetworkReply::NoError && status == 200;
                    if (fetched)
                        take(); // what came with the end
                    if (fetched && !*tooLarge) {
                        QBuffer buffer(body.get());
                        buffer.open(QIODevice::ReadOnly);
                        QImageReader reader(&buffer);
                        image = ReadScaled(reader);
                        // Held from the generation check to the end of the write, so Forget cannot
                        // empty the folder in between. A picture that cannot be written is
                        // dropped, so one that is announced has its cache file.
                        QMutexLocker locker(&mOwner->mCacheLock);
                        if (job.Generation != mOwner->mGeneration.loadAcquire())
                            image = QImage(); // fetched before the cache was emptied
                        else if (!image.isNull() && !WriteCache(image, job.File))
                            image = QImage();
                    }
                    Done(job, image);
                    Pump();
                });
        }
    }

    // The generation is part of the key, so a request made after Forget is not taken for an older
    // one still on its way.
    static QString Key(const Job& job) {
        return job.Url + QLatin1Char('\n') + job.File + QLatin1Char('\n') +
               QString::number(job.Generation);
    }

    // Crosses to the owner's thread. The generation is checked again there, as Forget may have run
    // while the call was queued.
    void Done(const Job& job, const QImage& image) {
        mKnown.remove(Key(job));
        QPointer<AssetThumbnails> owner(mOwner);
        QMetaObject::invokeMethod(
            mOwner,
            [owner, job, image] {
                // A reply asked for before the cache was emptied is stale:
                // the request made since brings the current picture.
                if (owner && job.Generation == owner->mGeneration.loadAcquire())
                    emit owner->Ready(job.Url, job.File, image);
            },
            Qt::QueuedConnection);
    }

    AssetThumbnails* mOwner;
    QNetworkAccessManager* mNetwork = nullptr;
    QList<Job> mQueue;
    QSet<QString> mKnown;
    int mActive = 0;
};

AssetThumbnails* AssetThumbnails::Shared() {
    // Turns null once the object is deleted, so it does not dangle after the teardown.
    static QPointer<AssetThumbnails> shared;
    if (!shared) {
        shared = new AssetThumbnails(QCoreApplication::instance());
        // The worker's replies and events pass through the application
        // object: it stops before that object starts to go.
        if (class App* app = App())
            connect(app, &App::TearingDown, shared, [] { delete shared.data(); });
    }
    return shared.data();
}

AssetThumbnails::AssetThumbnails(QObject* parent) : QObject(parent) {
    mThread = new QThread();
    mThread->setObjectName(QStringLiteral("asset thumbnails"));
    // The worker has no parent, because an object with one cannot be moved to another thread; it
    // is deleted when its thread finishes.
    mWorker = new Worker(this);
    mWorker->moveToThread(mThread);
    connect(mThread, &QThread::finished, mWorker, &QObject::deleteLater);
    mThread->start();
}

AssetThumbnails::~AssetThumbnails() {
    mThread->quit();
    // The worker uses its owner's members, so its thread must have ended before they go.
    mThread->wait();
    delete mThread;
}

void AssetThumbnails::Forget(const QString& folder) {
    QMutexLocker locker(&mCacheLock);
    // Raised under the lock before the files go: a write in progress finishes first and is
    // removed, and later ones see the new number.
    mGeneration.fetchAndAddOrdered(1);
    QDir(folder).removeRecursively();
}

void AssetThumbnails::Request(const QString& url, const QString& cacheFile) {
    Worker* worker = mWorker;
    // Queued, so the caller returns at once and Add runs on the worker's thread.
    QMetaObject::invokeMethod(
        worker, [worker, url, cacheFile] { worker->Add(url, cacheFile); }, Qt::QueuedConnection);
}
