#include "platform/DetachedThreads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QThread>

namespace {

QMutex& Lock() {
    static QMutex lock;
    return lock;
}

// The workers that have started and not yet finished. A worker leaves the
// set from its own thread as it finishes, before its deletion is posted, so
// every pointer in the set is alive.
QSet<QThread*>& Running() {
    static QSet<QThread*> running;
    return running;
}

} // namespace

namespace DetachedThreads {

void Start(QThread* worker) {
    static const bool registered = [] {
        qAddPostRoutine(&WaitForAll);
        return true;
    }();
    (void)registered;
    {
        QMutexLocker locker(&Lock());
        Running().insert(worker);
    }
    QObject::connect(
        worker, &QThread::finished, worker,
        [worker] {
            QMutexLocker locker(&Lock());
            Running().remove(worker);
        },
        Qt::DirectConnection);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void WaitForAll() {
    for (;;) {
        QThread* worker = nullptr;
        {
            QMutexLocker locker(&Lock());
            if (Running().isEmpty())
                return;
            worker = *Running().begin();
        }
        // Deletion is posted to the waiting thread's loop, which is not
        // running now, so the worker outlives this wait.
        worker->wait();
        QMutexLocker locker(&Lock());
        Running().remove(worker);
    }
}

} // namespace DetachedThreads
