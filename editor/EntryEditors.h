#pragma once

#include "app/EntryPoints.h"
#include "editor/EntryDocument.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class DataApiClient;
class EditEntry;
class QWidget;

// New entry editors and documents opened into them: App::NewEntry, the
// open-document event for VORN's own documents, File > Open and the two
// document loaders. Everything a document can get wrong is checked before an
// editor is made: a file that cannot be opened gets a message naming it and
// the reason, and leaves no editor behind.
namespace EntryEditors {

// The prompts of these commands, as seams a test can answer.
struct Prompts {
    // The open dialog (no file-type filter); "" when cancelled.
    std::function<QString(QWidget* parent)> ChooseFile;
    std::function<void()> Beep;
};
Prompts& GetPrompts();
// Puts the real dialog and beep back.
void ResetPrompts();

// The window title from the first line of the body ("Untitled" when empty,
// then " - " and the blog name), and the preview (EditEntry::SetPreview).
void SetPreview(EditEntry& editor);

// A new editor from the entry template, placed beside the active one, shown
// with its title selected and listed in the Window menu. forDocument: the
// caller fills it from a document (the date fields stay empty and hidden).
EditEntry* NewEntry(bool forDocument);

// The editor listed in the Window menu whose document is this file, or null.
EditEntry* FindOpen(const QString& path);
// A handed-over own document: brought to the front when an editor shows it,
// else opened.
void OpenDocument(const QString& path);
// File > Open: always handled.
bool FileOpen();
// Reads a document into a new editor: an entry document for a ".json" name,
// else a Markdown document. Null (after a message) when it cannot be opened,
// and when its editor was closed while a message about the document was up.
EditEntry* OpenEntryFile(const QString& path);

// An entry of the server, fetched by the entry list, in a new editor: texts,
// id, date, status and og:image from the fill, a fresh undo history, the
// metadata counted as saved, and no mark of a change: the editor is in step
// with the server. Shown in front; null when no editor could be made.
EditEntry* OpenServerEntry(const ServerEntryFill& fill);
// The server entry the editor is linked to.
EditorEntryLink LinkOf(const EditEntry& editor);
// The entry list changed the entry's status on the server: the editor shows
// it and keeps it in its entry object, unmarked, so its next deploy sends it.
void TakeServerStatus(EditEntry& editor, const QString& status);
// The entry list deleted the entry on the server: the editor keeps its text
// and its next deploy makes a new entry.
void ForgetServerEntry(EditEntry& editor);

// The status button and EntryStatus for a status text: "Draft", "Publish" and
// "Future" (any case) also set the button's row and picture.
void ApplyStatus(EditEntry& editor, const QString& status);

// The blogs' clocks (the offset from UTC, in seconds, that the server's dates
// of a blog carry), by the editor's endpoint and blog, kept for the session:
// from the site's "timezone", or from a date of the blog's that the server
// sent. The date fields always mean the blog's clock; the machine's stands in
// only while it is not known (the editor then says so).
std::optional<int> KnownBlogOffset(const EditEntry& editor);
// A date of the blog's came with this clock: kept, and every open editor of
// that blog shows its date in it.
void RememberBlogOffset(EditEntry& editor, int offset);
// Asks the editor's server for its blog's clock unless the session knows it,
// is asking, or the server gave none; off the GUI thread, without holding up
// the user. The editors of that blog take it when it comes. A failed request
// is asked again next time.
void LearnBlogClock(EditEntry& editor);
// Whether the deploy, about to send a date in the blog's clock, must first
// ask for it: not known, and the server did not say it gives none.
bool BlogClockToLearn(const EditEntry& editor);
// The deploy's own question for the site's clock, on its worker: the site's
// reply, which TakeBlogSite hands to the editors on the windows' thread.
QJsonObject AskBlogSite(DataApiClient& client, int blogID);
void TakeBlogSite(EditEntry& editor, const QJsonObject& site);
// Forgets every clock and drops the answers still to come (a new session).
void ForgetBlogClocks();

// The link a save writes for an editor: from its settings object, or, when it
// lost that to the endpoint rule, what its document said.
EntryDocument::Link SaveLink(const EditEntry& editor);
// A deploy went through: the editor's link is its settings' from now on.
void TakeDeployedLink(EditEntry& editor);
// What a save of the editor as an entry document writes (the date text as the
// save computes it).
EntryDocument::SaveState SaveStateOf(const EditEntry& editor, const QString& date);

} // namespace EntryEditors
