#pragma once

#include <QString>

// The program's document types. A file is one of VORN's own documents when it
// carries the creator mark (the extended attribute "user.vorn.creator" holding
// "VORN", written on every save where the file system allows it) or its name
// is one of the registered types (see IsOwnDocument).
namespace FileTypes {

struct FileType {
    QString Name;
    QString Extensions; // without the dot
    QString MacType;
    QString MacCreator;
    bool registered = false;
};

// Creates and registers the three types (untitled, Markdown, JSON) once.
void _Initialize();
// The Markdown type: the same object at every call.
FileType& Markdown();
FileType& JSON();
FileType& Untitled();
// Converting a type to text: registers it when it is not yet, returns its Name.
QString ToText(FileType& type);
// How many times a type was registered (once at most).
int RegistrationCount(const FileType& type);

// The creator mark.
inline constexpr auto kCreatorAttribute = "user.vorn.creator";
inline constexpr auto kCreatorCode = "VORN";
// True when the file carries the creator mark or its name is one of the
// types the desktop entry registers (text/markdown: ".md", ".mkd",
// ".markdown", ".mdown"; application/json and the types built on it).
bool IsOwnDocument(const QString& path);
// Writes the creator mark; false where the file system refuses it.
bool StampCreator(const QString& path);

} // namespace FileTypes
