#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main of test programs that need a plain QApplication. Suites that need
// VORN's own App object bring their own main (OWN_MAIN).
int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
