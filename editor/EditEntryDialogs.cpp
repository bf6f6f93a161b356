#include "editor/EditEntry.h"

#include "editor/EntryEditors.h"
#include "editor/MarkdownEditing.h"
#include "editor/MarkdownTextArea.h"

#include <QTextCursor>

// The editor as the insertion dialogs see it: the undo snapshot and the
// insertion go to the focused text area, through its selection, so the
// editing's change handling runs as for typing.

bool EditEntry::EditorAction() {
    if (!mEditing || !mEditing->FocusedTextArea())
        return false;
    mEditing->EditorAction();
    return true;
}

bool EditEntry::ReplaceSelection(const QString& text) {
    QPlainTextEdit* area = mEditing ? mEditing->FocusedTextArea() : nullptr;
    if (!area)
        return false;
    QTextCursor cursor = area->textCursor();
    cursor.insertText(text);
    area->setTextCursor(cursor);
    mEditing->EndAction();
    return true;
}

InsertionEditor::AroundSelection EditEntry::TextAroundSelection() const {
    const QPlainTextEdit* area = mEditing ? mEditing->FocusedTextArea() : nullptr;
    if (!area)
        return {};
    const EditCommands::TextState state = MarkdownEditing::State(area);
    return {state.Text.left(state.SelStart), state.Text.mid(state.SelStart + state.SelLength)};
}

void EditEntry::RefreshPreview() {
    EntryEditors::SetPreview(*this);
}
