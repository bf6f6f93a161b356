/*
 * Fills the application's entry-point slots, so that code holding only the App object can open
 * entry windows, convert text and pass on status changes without knowing the editor's classes.
 * Plain operations are stored as function pointers; those that need the running application, a
 * conversion kind or an EditEntry are wrapped in small lambdas. App() must already return the
 * application when this runs: with none, nothing is registered.
 */
#include "editor/DocumentsRegister.h"

#include "app/App.h"
#include "editor/Converters.h"
#include "editor/EditEntry.h"
#include "editor/EntryEditors.h"
#include "editor/MarkdownText.h"

void RegisterEntryDocuments() {
    class App* app = App();
    if (!app)
        return;
    AppEntryPoints& points = app->EntryPoints;
    points.NewEntry = [](bool forDocument) -> QWidget* {
        return EntryEditors::NewEntry(forDocument);
    };
    points.OpenDocument = &EntryEditors::OpenDocument;
    points.FileOpen = &EntryEditors::FileOpen;
    points.GetTemplate = [] {
        // The application is looked up again at each call, so the template in force at that moment
        // is used; without an application an empty template text is passed on.
        class App* running = App();
        return MarkdownText::GetTemplate(running ? running->EntryTemplate : QString());
    };
    points.GetTitleBody = &MarkdownText::GetTitleBody;
    points.EscapeMarkdown = &MarkdownText::EscapeMarkdown;
    points.UnEscapeMarkdown = &MarkdownText::UnEscapeMarkdown;
    points.EncodeHTML = &MarkdownText::EncodeHTML;
    points.RegExMBS_ReplaceAll = &MarkdownText::RegExMBS_ReplaceAll;
    // Builds one slot function per kind. The kind is captured by value because the outer call has
    // ended by the time the slot runs, and ProgramOptions() is called for every conversion, not
    // once at registration.
    auto converter = [](Converters::Kind kind) {
        return [kind](const ConversionSource& source) {
            return Converters::Run(kind, source, Converters::ProgramOptions());
        };
    };
    points.MarkdownToHTML = converter(Converters::Kind::MarkdownToHTML);
    points.HTMLToMarkdown = converter(Converters::Kind::HTMLToMarkdown);
    points.ConvertBreaks = converter(Converters::Kind::ConvertBreaks);
    points.EditorLink = [](QWidget* window) -> std::optional<EditorEntryLink> {
        // The slots take any window: one that is not an EditEntry gives no link here, and is
        // passed over by the two server notifications below.
        if (auto* editor = qobject_cast<EditEntry*>(window))
            return EntryEditors::LinkOf(*editor);
        return std::nullopt;
    };
    points.OpenServerEntry = [](const ServerEntryFill& fill) -> QWidget* {
        return EntryEditors::OpenServerEntry(fill);
    };
    points.EntryStatusChanged = [](QWidget* window, const QString& status) {
        if (auto* editor = qobject_cast<EditEntry*>(window))
            EntryEditors::TakeServerStatus(*editor, status);
    };
    points.EntryDeleted = [](QWidget* window) {
        if (auto* editor = qobject_cast<EditEntry*>(window))
            EntryEditors::ForgetServerEntry(*editor);
    };
}
