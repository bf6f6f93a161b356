#pragma once

#include "tests/support/Printers.h"

#include <QCoreApplication>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include <atomic>
#include <optional>
#include <type_traits>

#include <gtest/gtest.h>

// Waiting in the event loop for what a test expects to happen, so that a wait
// that runs out fails the test. Qt's QTRY_* macros (and QVERIFY, QCOMPARE)
// only record a failure in Qt's own test log, which no GoogleTest program
// reads, and then return: the test would pass. Wait with QTest::qWaitFor and
// check its result instead,
//   ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 10000)) << "the page load";
// or, where the last value tells what went wrong, with WaitForEqual:
//   EXPECT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1)) << "the question";
// Both wait 5 s unless told otherwise, as Qt's QTRY_* macros do.

// Turns the event loop until value() == expected, timeoutMs at most; a
// failure shows the last value and the one awaited.
template <typename Value, typename Expected>
::testing::AssertionResult WaitForEqual(Value value, const Expected& expected,
                                        int timeoutMs = 5000) {
    if (QTest::qWaitFor([&] { return value() == expected; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "after " << timeoutMs << " ms the value is " << ::testing::PrintToString(value())
           << ", not " << ::testing::PrintToString(expected);
}

// Runs work() on a thread of its own while this thread's event loop turns
// (a stand-in server answers on it), and gives what it returned: a test's own
// request to a server, which the windows' thread may not make
// (dataapi/HttpExchange.h).
template <typename Work> auto OffWindowThread(Work work) -> decltype(work()) {
    using Result = decltype(work());
    std::atomic<bool> done = false;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    QThread* thread = QThread::create([&] {
        if constexpr (std::is_void_v<Result>) {
            work();
            result.emplace(true);
        } else {
            result.emplace(work());
        }
        done = true;
    });
    thread->start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread->wait();
    delete thread;
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}
