#pragma once

#include <QString>

// Where the running program finds its own files. VORN lives in a relocatable
// application folder: bin/vorn, Resources/ (pictures, translations, scripts)
// and src/ (the converter scripts). Everything is found from the executable's
// own path, so the folder can be moved or installed under any prefix. A
// program that runs from a folder not named bin/ finds its files beside it,
// and nowhere else: where they are missing, what needs them fails and says so.
namespace Platform {

// The application folder: the parent of bin/, else the program's own folder.
QString AppFolder();
// The folder of pictures, translations and helper scripts.
QString ResourcesFolder();
// The folder of the converter scripts.
QString ScriptsFolder();
// A file of the resources folder; the path is returned whether the file exists or not.
QString ResourceFile(const QString& name);

// Test and benchmark programs, which run from the build tree, point the
// lookup at the application folder the build assembled (the program itself
// never does). An empty path restores the default.
void SetAppFolderOverride(const QString& folder);

// A helper program of VORN's own (vorn-pdf-page), beside the running program:
// bin/ of the application folder, which is lib/vorn/bin/ of the prefix when
// installed. The path whether the file is there or not. Nowhere else is
// searched: a program found anywhere else could be anybody's, and it would
// run with the writer's rights.
QString HelperProgram(const QString& name);
// Test programs, which run outside the application folder, point the helpers
// at the bin/ folder the build assembled. An empty path restores the default.
void SetHelperFolderOverride(const QString& folder);

} // namespace Platform
