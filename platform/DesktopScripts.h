#pragma once

#include <QString>

class QWidget;

// What VORN asks of the desktop in place of the scripts of its resources
// folder: bringing windows forward and revealing a file. None of them runs a
// shell. Making an alias needs no desktop: platform/FileAlias.h.

// True for a window as the user sees one: a top-level window that is not a
// menu, a tool tip, a splash screen or the desktop.
bool IsOrdinaryWindow(const QWidget* widget);

// Shows the window (a minimized one is restored first), raises it and makes
// it the active window.
void BringForward(QWidget* window);

// Brings every visible window of VORN to the front and makes VORN the active
// application: the window that was active stays on top and keeps the focus
// (or the first visible window gets it when none was active). Does nothing
// without an application object.
void ActivateMe();

// Shows the file at the absolute path selected in the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems over the session bus); where no file
// manager answers, opens the folder that holds the file. Returns false, and
// opens nothing, when there is no such file or nothing could be opened.
bool RevealFile(const QString& path);
