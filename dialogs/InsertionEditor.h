#pragma once

#include <QString>

class QWidget;

// What the insertion dialogs (the link-and-image dialog and the table editor)
// need of the entry editor they are shown over. The editor window implements
// it; the dialogs never see the editor's own class, so they build and are
// tested without it.
class InsertionEditor {
public:
    virtual ~InsertionEditor() = default;

    // The editor's window: the dialogs are window-modal sheets over it.
    virtual QWidget* EditorWindow() = 0;
    // The blog the entry belongs to (0: none); uploads go there.
    virtual int EntryBlogID() const = 0;

    // Records an undo snapshot of the focused text area, the undo point of the
    // insertion that follows. False when the editor has no focused text area;
    // then nothing is recorded.
    virtual bool EditorAction() = 0;
    // Puts the text in place of the focused text area's selection (at the
    // caret when nothing is selected), as typing would, so the editor's change
    // handling runs. False when there is no focused text area.
    virtual bool ReplaceSelection(const QString& text) = 0;
    // The focused text area's text before and after its selection (both empty
    // when there is no focused text area).
    struct AroundSelection {
        QString Before;
        QString After;
    };
    virtual AroundSelection TextAroundSelection() const = 0;

    // The sheet the editor shows again when it is activated (null: none).
    virtual void SetChildWindow(QWidget* window) = 0;
    // Renders the editor's live preview again.
    virtual void RefreshPreview() = 0;
};
