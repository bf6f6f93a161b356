#pragma once

#include <QString>

// The alias-making script of the resources folder, done with the file system
// alone (no shell, no desktop).

// Makes, in the folder, an alias of the item at target: a symbolic link named
// after the item that resolves to its absolute path. When a link of that name
// already resolves to the item, that link is kept; when a link of that name
// points elsewhere, the new link is named "<name> 2", "<name> 3" ... instead,
// so no other alias is lost. Never replaces anything that is not a link.
// Returns true when the folder holds an alias of the item on return; otherwise
// false, with the reason in *error when error is not null.
bool MakeAlias(const QString& target, const QString& folder, QString* error = nullptr);
