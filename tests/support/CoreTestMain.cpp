#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The main of test programs whose libraries use no widgets (the settings
// store, the Data API client, the path helpers): a plain QCoreApplication, so
// the program links no Qt Widgets.
int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
