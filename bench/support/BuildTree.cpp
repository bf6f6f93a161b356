// Benchmark programs run from the build tree, outside the application folder:
// they use the application folder the build assembled, set before main runs.
#include "platform/AppPaths.h"

namespace {
const bool kUsesBuildTree = [] {
    Platform::SetAppFolderOverride(QStringLiteral(VORN_BENCH_APP_FOLDER));
    Platform::SetHelperFolderOverride(QStringLiteral(VORN_BENCH_APP_FOLDER "/bin"));
    return true;
}();
} // namespace
