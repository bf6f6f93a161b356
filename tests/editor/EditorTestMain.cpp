#include "app/App.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The editor suites run against one real App object.
int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    // The web engine's sandbox refuses to run as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    class App app(argc, argv);
    app.TestHooks.QuitOnLastWindow = false;
    app.TestHooks.QuitEndsEventLoop = false;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
