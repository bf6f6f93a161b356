// The program's end ends every exchange: a program of its own, since the end
// cannot be taken back.

#include "dataapi/HttpExchange.h"
#include "tests/support/SilentServer.h"
#include "tests/support/Waits.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The exchange's failure, made on a thread of its own while this one turns.
struct Exchange {
    explicit Exchange(const QUrl& url) {
        mThread.reset(QThread::create([this, url] {
            HttpExchangeRequest request;
            request.Url = url;
            Failure = HttpExchange(request).NetworkFailure;
        }));
        mThread->start();
    }
    ~Exchange() { mThread->wait(); }
    bool Finished() const { return mThread->isFinished(); }
    QString Failure;

private:
    std::unique_ptr<QThread> mThread;
};

} // namespace

// An exchange that waits on a server that never answers ends at once, with
// the failure "Cancelled", in a request's scope or not; a later one is not
// sent at all.
TEST(EndOfProgram, EveryExchangeEndsAndNoneGoesAfterwards) {
    SilentServer server;
    Exchange waiting(server.Url());
    ASSERT_TRUE(WaitForEqual([&] { return server.Connections(); }, 1, 10000))
        << "the exchange never reached the server";
    EndEveryExchange();
    // Far below the exchange's own deadline and idle time (30 s).
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.Finished(); }, 10000))
        << "the waiting exchange did not end";
    EXPECT_EQ(waiting.Failure, QStringLiteral("Cancelled"));

    Exchange later(server.Url());
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.Finished(); }, 10000));
    EXPECT_EQ(later.Failure, QStringLiteral("Cancelled"));
    // A connection made before the exchange ended is waiting to be taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.Connections(), 1);
}
