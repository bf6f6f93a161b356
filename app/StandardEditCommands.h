#pragma once

#include <QString>

// The standard editing commands (Undo, Redo, Cut, Copy, Paste, Clear, Select
// All) when no window handles them: they act on the focused text control by
// themselves, and every other focused control (a list, a table, a spin box, a
// button, a web view) does what it does for the command's standard key typed
// on it, or nothing. The key goes to the control alone, never back through the
// application's shortcuts (which would run the same command again).

// Runs the command of that menu name, in lower case ("editundo", "editredo",
// "editcut", "editcopy", "editpaste", "editclear", "editselectall") on the
// focused control. False when nothing has the focus, the name is no standard
// editing command, or the focused control, not a text control, did not take
// the command's key.
bool RunStandardEditCommand(const QString& key);

// Whether the menu name, in lower case, is one of those commands.
bool IsStandardEditCommand(const QString& key);
