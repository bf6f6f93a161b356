#pragma once

#include <QString>

// Gives the test program its own configuration and cache folders (a temporary
// folder, removed at exit) and offscreen widgets, so no test touches a real
// user's files or needs a display. Call before any QCoreApplication exists.
namespace TestEnvironment {
void Prepare();
// The temporary folder that holds the private config and cache folders.
QString Root();
} // namespace TestEnvironment
