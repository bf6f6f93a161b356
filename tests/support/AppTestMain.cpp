#include "app/App.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

// The main of test programs whose suites run against VORN's own App object
// (APP_MAIN): a test closing its last window or running the quit steps must
// not quit the test program.
int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    // The web engine's sandbox refuses to run as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    class App app(argc, argv);
    app.TestHooks.QuitOnLastWindow = false;
    app.TestHooks.QuitEndsEventLoop = false;
    AppTestSupport::RunAtStartSteps();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
