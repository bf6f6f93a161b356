#include "app/App.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// The sheets run against one real App object (texts, pictures, the response
// cache) without starting the program.
int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    class App app(argc, argv);
    app.TestHooks.QuitOnLastWindow = false;
    app.TestHooks.QuitEndsEventLoop = false;
    app.APICache = std::make_shared<ResponseCache>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
