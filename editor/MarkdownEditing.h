#pragma once

#include "editor/EditCommands.h"
#include "editor/FileDrop.h"
#include "editor/UndoHistory.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class MarkdownTextArea;
class QKeyEvent;
class QPlainTextEdit;
class QWidget;

// The Markdown editing of one entry editor: its two text areas (body and
// extended text), which of them has the focus, their undo histories, and every
// editing command of the Markdown, Edit and File menus and of the toolbar. The
// editor window owns one, gives it its two areas and the few window steps it
// needs, and binds its menu items with AddMenuHandlers; the commands
// themselves are the plain functions of EditCommands, applied here through the
// focused area's selection so its change handling runs as for typing.
class MarkdownEditing : public QObject {
    Q_OBJECT
public:
    // What the editor window does around the editing; all optional.
    struct WindowHooks {
        // The pending-preview flag is cleared (every key and text change).
        std::function<void()> ClearReload;
        // The window's part of a text change: the reload timer, the modified
        // mark, the deploy state and the save icon.
        std::function<void()> AfterTextChange;
        // Renders the focused area into the preview.
        std::function<void()> SetPreview;
        // Before a focused area's first rendering: the last preview text is
        // forgotten and no rendering counts as running.
        std::function<void()> BeforeFocusPreview;
        // The preview follows the caret to the top or the end.
        std::function<void(EditCommands::PreviewScroll scroll)> ScrollPreview;
        std::function<qint32()> LastPreviewTime;
        std::function<void(qint32 seconds)> SetLastPreviewTime;
        std::function<void(bool shown)> ShowProgressWheel;
        std::function<int()> BlogID;
        std::function<QString()> OGImageCF;
        // The endpoint of the editor's settings; none without a settings object.
        std::function<std::optional<QString>()> Endpoint;
    };

    MarkdownEditing(QWidget* editor, MarkdownTextArea* body, MarkdownTextArea* more,
                    WindowHooks hooks = {});
    ~MarkdownEditing() override;

    // The editing of an editor window, or null.
    static MarkdownEditing* For(const QWidget* editor);

    QWidget* Editor() const { return mEditor; }
    MarkdownTextArea* BodyArea() const { return mBody; }
    MarkdownTextArea* MoreArea() const { return mMore; }
    MarkdownTextArea* FocusedTextArea() const { return mFocused; }
    QString EditField() const;
    UndoHistory& History() { return mHistory; }
    UndoHistory& HistoryMore() { return mHistoryMore; }

    // Binds every editing command of the menus to this editor window.
    void AddMenuHandlers(QWidget* window);

    // ---- Undo ----
    // Typing that stops this long ends its undo step.
    static constexpr int kTypingPauseMs = 1000;
    void EditorAction();
    // A command's change is done: what is typed next is an undo step of its own.
    void EndAction();
    // The typist paused (the pause timer's end): the next typing is a new step.
    void TypingPaused();
    QTimer& TypingPause() { return mTypingPause; }
    bool _EditUndo_Action();
    bool _EditRedo_Action();
    // After a document is loaded into an area.
    void StartHistoryAfresh(MarkdownTextArea* area);

    // ---- Commands on the focused area ----
    void InsertHeading(int level);
    void InsertList(const QString& marker);
    void InsertCode();
    void InsertBlockQuote();
    void TextEscape(bool escape);
    void MarkdownSelection(const QString& prefix, const QString& suffix = QString());
    void HardBreak();
    void InsertLink();
    void InsertImage(const QString& file = QString());
    // Takes a capture; when it ends, shows the editor again, opens the image
    // sheet on the file (if one came) and runs `then`.
    void InsertCapture(std::function<void()> then = {});
    // An upload run's markup, after an undo snapshot: in place of the focused
    // area's selection, or, with appendToBody, after the body's text and two
    // line feeds (the body becomes the focused area). The caret is left to
    // the text area.
    void InsertUploadMarkup(const QString& markup, bool appendToBody);
    void ConvertSelection(const EditCommands::TextConversion& convert);
    bool _MarkdownHTMLEncode_Action();
    bool _MarkdownSelectColor_Action();
    bool _MarkdownTableEditor_Action();
    bool _EditPasteAsTable_Action();
    bool _EditFind_Action();
    bool _EditFindNext_Action();
    bool _FilePageSetup_Action();
    bool _FilePrint_Action();

    // ---- Toolbar ----
    void ActionsControls_Action(int itemIndex);
    void HeadingBevelButton_Action(int row);
    void ListBevelButton_Action(int row);
    void OtherListBevelButton_Action(int row);

    // ---- Find and replace (the find window's buttons) ----
    // Selects the next occurrence in the focused area and shows its line;
    // beeps when there is none.
    bool SearchForward(const QString& find);
    void ReplaceAndFind(const QString& find, const QString& replace);
    void ReplaceAll(const QString& find, const QString& replace);

    // ---- Text-area events ----
    void TextChange(MarkdownTextArea* area);
    bool KeyDown(MarkdownTextArea* area, QKeyEvent* event);
    bool MouseDown(MarkdownTextArea* area);
    void GotFocus(MarkdownTextArea* area);
    void SelChange(MarkdownTextArea* area);
    void DropObject(const QList<FileDrop::DroppedItem>& items);

    // The area's text and selection.
    static EditCommands::TextState State(const QPlainTextEdit* area);
    // Applies an edit to the focused area (after a snapshot when it asks for one).
    void ApplyEdit(const EditCommands::TextEdit& edit);

    // This editor's confirmed page setup (never saved).
    QString PageSetupSettings;
    // Milliseconds of the last mouse-down that opened no dialog.
    double LastClick = 0;
    // The clock of the double-click rule, in milliseconds since start-up.
    std::function<double()> Clock;

private:
    UndoHistory& HistoryOf(const QPlainTextEdit* area);
    void Restore(const UndoHistory::Snapshot& snapshot);
    static void Replace(QPlainTextEdit* area, const EditCommands::TextEdit& edit);
    static UndoHistory::Snapshot SnapshotOf(const QPlainTextEdit* area);
    void Select(QPlainTextEdit* area, int start, int length);
    void ShowLineOf(int position);
    void Beep();

    QPointer<QWidget> mEditor;
    MarkdownTextArea* mBody;
    MarkdownTextArea* mMore;
    MarkdownTextArea* mFocused;
    WindowHooks mHooks;
    UndoHistory mHistory;
    UndoHistory mHistoryMore;
    QTimer mTypingPause;
    bool mInScrolling = false;
    int mLastSelStart = 0;
    int mLastSelStartMore = 0;
};
