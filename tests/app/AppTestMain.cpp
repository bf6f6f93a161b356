#include "app/App.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// The suites of the application core run against one real App object.
int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    class App app(argc, argv);
    // A test closing its last window must not quit the test program.
    app.TestHooks.QuitOnLastWindow = false;
    app.TestHooks.QuitEndsEventLoop = false;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
