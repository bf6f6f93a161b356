#pragma once

#include <QString>

// The standard editing commands (Undo, Redo, Cut, Copy, Paste, Clear, Select
// All) when no window handles them: they act on the focused text control by
// themselves, and other focused controls (the web view) get the standard keys.

// Runs the command of that menu name, in lower case ("editundo", "editredo",
// "editcut", "editcopy", "editpaste", "editclear", "editselectall") on the
// focused control. False
// when nothing has the focus, the name is no standard editing command, or the
// focused control is not a text control and the command has no standard key
// ("editclear").
bool RunStandardEditCommand(const QString& key);

// Whether the menu name, in lower case, is one of those commands.
bool IsStandardEditCommand(const QString& key);
