/*
 * Connects the entry editors and the application by filling function slots in both directions. The
 * application's EntryPoints receive lambdas that take a plain QWidget, check that it is an
 * EditEntry and then read or change it. EditorServices receives lambdas that translate an editor's
 * request and pass it to an entry point of the application. The application object must exist
 * before registration, otherwise no slot is filled. The forwarding lambdas look up the application
 * and its entry points when they run, so those may be set later.
 */
#include "editor/Register.h"

#include "app/App.h"
#include "editor/DeployRecords.h"
#include "editor/DocumentsRegister.h"
#include "editor/EditEntry.h"
#include "editor/EditEntryIcons.h"
#include "editor/EditEntryWidgets.h"
#include "editor/EditorServices.h"
#include "editor/EntryEditors.h"
#include "editor/MarkdownEditing.h"
#include "texts/Pictures.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// Gives null for a null pointer or a window of another class; the entry points below rely on this
// to ignore windows that are not entry editors.
EditEntry* AsEditor(QWidget* window) {
    return qobject_cast<EditEntry*>(window);
}

// Sets a text area's font, and only that: the text, the selection, the
// scroll position, the undo history and the change marks stay as they are.
void ApplyFont(QPlainTextEdit* area, const SettingsStore::EditorFont& font) {
    // Starting from the area's current font keeps its other properties, such as weight and style.
    QFont text = area->font();
    // "System" is not looked up as a family name: it selects the family of the application's
    // default font.
    if (font.Family == QLatin1String("System"))
        text.setFamily(QFont().family());
    else
        text.setFamily(font.Family);
    // setPointSizeF needs a size above zero, so 0 or less selects the default font's size.
    if (font.Size > 0)
        text.setPointSizeF(font.Size);
    else
        text.setPointSizeF(QFont().pointSizeF());
    area->setFont(text);
}

} // namespace

void RegisterEditorWindow() {
    class App* app = App();
    if (!app)
        return;
    RegisterEntryDocuments();
    app->EntryPoints.LookForUnansweredCreates = [] { DeployRecords::LookAtStart(); };
    // The image insertion sheet comes from its own library, through the
    // application's entry points.
    EditorServices::Get().ShowImageSheet = [](QWidget* window, const QString& file,
                                              bool withOGImage) {
        if (class App* current = App())
            CallEntryPoint<void>(current->EntryPoints.ShowImageSheet, window, file, withOGImage);
    };
    // The link-and-image dialog and the table editor come from the dialogs
    // library, through the application's entry points.
    EditorServices::Get().ShowLinkDialog = [](QWidget* editor,
                                              const EditorServices::LinkDialogRequest& request) {
        LinkDialogOpening opening;
        // Every kind other than Image opens the dialog in its link form.
        opening.Image = request.Kind == EditCommands::MarkupKind::Image;
        opening.Label = request.Label;
        opening.URL = request.URL;
        opening.LinkTextCue = request.LinkTextCue;
        opening.HideUpload = request.HideUpload;
        opening.OtherServer = request.OtherServer;
        if (class App* current = App())
            CallEntryPoint<void>(current->EntryPoints.ShowLinkDialog, editor, opening);
    };
    EditorServices::Get().ShowTableEditor =
        [](QWidget* editor, const std::optional<EditCommands::PastedTable>& pasted) {
            // Stays empty when nothing was pasted, so the receiver can tell that case from a
            // pasted table.
            std::optional<TableEditorOpening> table;
            if (pasted)
                table = TableEditorOpening{pasted->Rows, pasted->RowCount, pasted->ColumnCount};
            if (class App* current = App())
                CallEntryPoint<void>(current->EntryPoints.ShowTableEditor, editor, table);
        };
    // A window that is not an entry editor gives an empty string, the same result as an editor
    // with an empty body.
    app->EntryPoints.EditorBodyText = [](QWidget* window) {
        EditEntry* editor = AsEditor(window);
        return editor ? editor->BodyArea()->toPlainText() : QString();
    };
    app->EntryPoints.ApplyEditorFont = [](QWidget* window, const SettingsStore::EditorFont& font) {
        if (EditEntry* editor = AsEditor(window)) {
            ApplyFont(editor->BodyArea(), font);
            ApplyFont(editor->MoreArea(), font);
        }
    };
    app->EntryPoints.ApplyOgImageField = [](QWidget* window, const QString& blogID,
                                            const QString& basename) {
        EditEntry* editor = AsEditor(window);
        // The basename belongs to one blog, so an editor of another blog keeps its own. The id is
        // compared as text: "7" matches blog 7, "07" does not.
        if (editor && QString::number(editor->BlogID).compare(blogID, Qt::CaseInsensitive) == 0)
            editor->OGImageCF = basename;
    };
    app->EntryPoints.PutUploadMarkup = [](QWidget* window, const QString& markup,
                                          bool appendToBody) {
        EditEntry* editor = AsEditor(window);
        if (!editor || !editor->Editing())
            return;
        editor->Editing()->InsertUploadMarkup(markup, appendToBody);
        // Comes after the insertion, because an earlier call would still find the text without the
        // markup.
        EntryEditors::SetPreview(*editor);
    };
    app->EntryPoints.MarkEditorUndeployable = [](QWidget* window) {
        if (EditEntry* editor = AsEditor(window)) {
            // The flag and the icon at index 1 change together, so that the save controls agree
            // with the editor's state.
            editor->Uploadable = false;
            editor->SaveControls()->SetIcon(1, DeployIconInVisible());
        }
    };
}
