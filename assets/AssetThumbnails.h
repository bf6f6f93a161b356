#pragma once

#include <QAtomicInteger>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>

class QThread;

// The thumbnails of the asset manager and the property windows, fetched and
// read off the GUI thread.
//
// - A request names the picture's address and its file in the thumbnail
//   cache. A cached file is read on the worker thread; otherwise the address
//   is fetched (http and https only, at most four at a time, a 30 s idle
//   time-out, no redirects), scaled down to fit Box while it is decoded, and
//   written to the cache under a temporary name that is renamed into place.
// - A fetch reads at most MaxSourceBytes and ends at DeadlineMs, however the
//   server sends: a body that says or turns out to be longer, or one still
//   coming at the deadline, is a failed fetch, so an endless reply neither
//   fills memory nor holds one of the four fetches for good.
// - The cache holds the scaled picture, never the whole image, so paging
//   through thousands of large assets costs little disk.
// - A failed fetch (no 200, a time-out, a body that is no picture) writes
//   nothing, so a later request tries again; Ready then carries a null image.
// - Ready is delivered on the GUI thread to whoever listens, so a reply for a
//   page no longer shown only fills the cache. A reply to a request made
//   before the last Forget is never delivered: it would show (or blank) a
//   picture the cache no longer holds, over the one a newer request brings.
// One fetcher serves the whole program (Shared()); it stops as the
// application object starts to go (App::TearingDown), before any of it has.
class AssetThumbnails : public QObject {
    Q_OBJECT
public:
    // Twice the 45-point thumbnail, for dense screens.
    static constexpr int Box = 90;
    static constexpr int MaxParallel = 4;
    // The picture is fetched whole before it is scaled. The largest real
    // ones (a camera's JPEG or a large PNG) are some tens of MiB, and Qt's
    // readers refuse pictures whose decoded size passes 256 MB anyway.
    static constexpr qint64 MaxSourceBytes = 128LL * 1024 * 1024;
    // Two minutes is far beyond such a picture on a slow line.
    static constexpr int DeadlineMs = 2 * 60 * 1000;

    static AssetThumbnails* Shared();
    ~AssetThumbnails() override;

    // Asks for the picture; Ready follows once, unless Forget comes first.
    void Request(const QString& url, const QString& cacheFile);
    // Deletes a cache folder. A fetch asked for before it and still on its
    // way writes nothing there afterwards (its picture may be the old one).
    void Forget(const QString& folder);

signals:
    void Ready(const QString& url, const QString& cacheFile, const QImage& image);

private:
    explicit AssetThumbnails(QObject* parent);
    class Worker;
    QMutex mCacheLock; // a cache write against a Forget
    QAtomicInteger<quint64> mGeneration = 0;
    QThread* mThread = nullptr;
    Worker* mWorker = nullptr;
};
