#pragma once

#include "editor/FileDrop.h"

#include <QPlainTextEdit>

#include <functional>

class SpellHighlighter;

// The editor's text area: plain text with the editor's own undo history in
// place of Qt's, spell checking, and hooks for the editor's key, click, focus
// and drop handling.
//
// - Qt's undo is off. Ctrl+Z runs UndoRequested; Ctrl+Shift+Z and Ctrl+Y run
//   RedoRequested (a focused QPlainTextEdit would otherwise swallow them), and
//   the context menu's Undo and Redo do the same.
// - KeyDown sees every key before Qt inserts anything (Shift+Return would
//   otherwise become a line separator); true consumes the key.
// - MouseDown sees every press, the second press of a double-click included;
//   true consumes it, so a selection it made stays.
// - Dropped files go to DropObject and never become text.
class MarkdownTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MarkdownTextArea(QWidget* parent = nullptr);
    ~MarkdownTextArea() override;

    std::function<bool(QKeyEvent* event)> KeyDown;
    std::function<bool()> MouseDown;
    std::function<void()> GotFocus;
    std::function<void()> UndoRequested;
    std::function<void()> RedoRequested;
    std::function<void(const QList<FileDrop::DroppedItem>& items)> DropObject;
    // Replaces a misspelled word with a suggestion; without it the word is
    // replaced directly.
    std::function<void(int start, int length, const QString& text)> ReplaceWord;

    SpellHighlighter* Spelling() const { return mSpelling; }

    // The first shown line (the vertical scroll bar counts lines).
    int ScrollPosition() const;
    void SetScrollPosition(int line);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SpellHighlighter* mSpelling = nullptr;
};
