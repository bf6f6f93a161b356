#include "app/App.h"
#include "editor/Register.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

// The editor suites run against one real App object with the editor's entry
// points filled, as the program has them.
int main(int argc, char** argv) {
    TestEnvironment::Prepare();
    class App app(argc, argv);
    app.TestHooks.QuitOnLastWindow = false;
    app.TestHooks.QuitEndsEventLoop = false;
    RegisterEditorWindow();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
