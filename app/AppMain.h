#pragma once

// Runs VORN: builds the application object, hands the files to a VORN that
// runs already (and ends), else has every window library register its entry
// points (registerWindowLibraries), starts and runs the event loop. Returns
// the program's exit status.
int AppMain(int& argc, char** argv, void (*registerWindowLibraries)());
