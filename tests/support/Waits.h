#pragma once

#include "tests/support/Printers.h"

#include <QtCore/qtestsupport_core.h>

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
