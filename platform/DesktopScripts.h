#pragma once

#include <QString>

class QWidget;

// What VORN asks of the desktop in place of the three scripts of its
// resources folder. None of them runs a shell.

// True for a window as the user sees one: a top-level window that is not a
// menu, a tool tip, a splash screen or the desktop.
bool IsOrdinaryWindow(const QWidget* widget);

// Shows the window, raises it and makes it the active window.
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

// Makes, in the folder, an alias of the item at target: a symbolic link named
// after the item that resolves to its absolute path. When a link of that name
// already resolves to the item, that link is kept; when a link of that name
// points elsewhere, the new link is named "<name> 2", "<name> 3" ... instead,
// so no other alias is lost. Never replaces anything that is not a link.
// Returns true when the folder holds an alias of the item on return; otherwise
// false, with the reason in *error when error is not null.
bool MakeAlias(const QString& target, const QString& folder, QString* error = nullptr);
