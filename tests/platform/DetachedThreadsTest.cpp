// Workers nobody waits for still end before the application does.

#include "platform/DetachedThreads.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

TEST(DetachedThreads, WaitForAllReturnsOnlyWhenEveryWorkerHasEndedAndTheyAreDeleted) {
    std::atomic<int> ended{0};
    QList<QPointer<QThread>> workers;
    for (int i = 0; i < 3; ++i) {
        QThread* worker = QThread::create([&ended, i] {
            QThread::msleep(100 + 100 * i);
            ++ended;
        });
        workers << worker;
        DetachedThreads::Start(worker);
    }
    DetachedThreads::WaitForAll();
    EXPECT_EQ(ended, 3);
    DetachedThreads::WaitForAll(); // nothing left: returns at once
    // Their deletion is queued to this thread as they finish.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QThread>& worker : workers)
        EXPECT_TRUE(worker.isNull());
}
