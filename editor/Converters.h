#pragma once

#include "app/EntryPoints.h"

#include <QString>

// The three converter scripts of the application folder's src/ and how they
// are run:
//
//   MarkdownToHTML  src/Markdown                   perl Markdown --file PATH
//                                                  [--extensions=1 [--html=1]]
//   HTMLToMarkdown  src/markdownify/HTM2Markdown.php  php HTM2Markdown.php PATH
//   ConvertBreaks   src/__dalault__                perl __dalault__ --file PATH
//
// Each call starts one interpreter with a program, an argument list and the
// script's own folder as its working folder; no shell is involved, so a path
// with blanks, quotes, ";" or "$" is passed as it stands. The scripts read and
// write UTF-8 bytes.
//
// A source is a file, which the script reads in place, or a text, which is
// written (its line breaks as LF) to a new temporary file of the working
// folder first; that file is removed again on every path out of the call.
//
// A conversion fails when the interpreter cannot be started, the script is
// missing, it exits with a status other than 0 or does not end within the
// time-out (it is then killed). A failure carries a message for the user and
// never a converted text; what a script writes to its error output goes into
// that message, never into a result.
namespace Converters {

enum class Kind { MarkdownToHTML, HTMLToMarkdown, ConvertBreaks };

struct Options {
    // The folder that holds the scripts (Platform::ScriptsFolder() for the program).
    QString ScriptsFolder;
    // MarkdownToHTML writes what the blog server's own Markdown writes for the
    // text (the entries sent as Markdown), unless Extensions asks for VORN's
    // own conversion with Discount's extensions (the entries sent as HTML).
    bool Extensions = false;
    // "HTML" (any letter case) asks VORN's own conversion for HTML-style empty
    // elements; the server's form is never changed.
    QString EmptyElementSuffix;
    QString Perl = QStringLiteral("perl");
    QString Php = QStringLiteral("php");
    int TimeoutMs = 10000;
};

// The options the running program uses: its scripts folder, Extensions when
// entries are sent as HTML, and the current EmptyElementSuffix setting.
Options ProgramOptions();

ConversionResult Run(Kind kind, const ConversionSource& source, const Options& options);

} // namespace Converters
