/*
 * A plain-text edit that reports key presses, mouse presses, focus, file drops and undo requests
 * to callbacks set from outside; for keys and mouse presses a callback returning true suppresses
 * the normal Qt handling. Its own undo is off, so the undo keys and the context menu's Undo and
 * Redo end in the same two callbacks. A key passes the undo check first, then the key callback,
 * and reaches the base class only if neither takes it. Callbacks may be left unset.
 */
#include "editor/MarkdownTextArea.h"

#include "editor/SpellHighlighter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QUrl>

namespace {

enum class HistoryKey { None, Undo, Redo };

HistoryKey HistoryKeyOf(const QKeyEvent* event) {
    // The comparisons below are exact, so Ctrl+Alt+Z is no history key; the keypad and
    // group-switch bits are masked out because they would make a matching combination fail.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_Z)
        return HistoryKey::Undo;
    if ((mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z) ||
        (mods == Qt::ControlModifier && event->key() == Qt::Key_Y))
        return HistoryKey::Redo;
    return HistoryKey::None;
}

QList<FileDrop::DroppedItem> ItemsOf(const QMimeData* data) {
    QList<FileDrop::DroppedItem> items;
    for (const QUrl& url : data->urls()) {
        FileDrop::DroppedItem item;
        // An address that is not a local file stays in the list with an empty path, so the items
        // match the dropped addresses one for one.
        item.HasFile = url.isLocalFile();
        item.Path = item.HasFile ? url.toLocalFile() : QString();
        items << item;
    }
    return items;
}

} // namespace

MarkdownTextArea::MarkdownTextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setUndoRedoEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    mSpelling = new SpellHighlighter(document());
}

MarkdownTextArea::~MarkdownTextArea() = default;

int MarkdownTextArea::ScrollPosition() const {
    return verticalScrollBar()->value();
}

void MarkdownTextArea::SetScrollPosition(int line) {
    verticalScrollBar()->setValue(std::clamp(line, 0, verticalScrollBar()->maximum()));
}

bool MarkdownTextArea::event(QEvent* event) {
    // The text control claims the undo keys for itself even with its undo off;
    // claim them here so they reach keyPressEvent and the editor's history.
    if (event->type() == QEvent::ShortcutOverride &&
        HistoryKeyOf(static_cast<QKeyEvent*>(event)) != HistoryKey::None) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void MarkdownTextArea::keyPressEvent(QKeyEvent* event) {
    switch (HistoryKeyOf(event)) {
    case HistoryKey::Undo:
        // The key is consumed even with no callback set, so it never reaches KeyDown or the base
        // class.
        if (UndoRequested)
            UndoRequested();
        event->accept();
        return;
    case HistoryKey::Redo:
        if (RedoRequested)
            RedoRequested();
        event->accept();
        return;
    case HistoryKey::None:
        break;
    }
    if (KeyDown && KeyDown(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MarkdownTextArea::mousePressEvent(QMouseEvent* event) {
    // A true result ends the press here: the base class does not see it and so does not move the
    // caret.
    if (MouseDown && MouseDown()) {
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void MarkdownTextArea::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click is a mouse-down like any other.
    if (MouseDown && MouseDown()) {
        event->accept();
        return;
    }
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void MarkdownTextArea::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (GotFocus)
        GotFocus();
}

void MarkdownTextArea::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    // Undo and Redo are the editor's.
    for (QAction* action : menu->actions()) {
        const bool undo = action->objectName() == QLatin1String("edit-undo");
        const bool redo = action->objectName() == QLatin1String("edit-redo");
        if (!undo && !redo)
            continue;
        QAction* ours = new QAction(action->text(), menu);
        ours->setObjectName(action->objectName());
        ours->setShortcut(action->shortcut());
        connect(ours, &QAction::triggered, this, [this, undo] {
            const auto& request = undo ? UndoRequested : RedoRequested;
            if (request)
                request();
        });
        // The new action goes in ahead of the old one, which is still needed to mark the place,
        // and then the old one leaves. The loop runs over a copy of the action list, so these
        // changes do not disturb it.
        menu->insertAction(action, ours);
        menu->removeAction(action);
    }
    // Suggestions for a misspelled word come first.
    QTextCursor word = cursorForPosition(event->pos());
    word.select(QTextCursor::WordUnderCursor);
    const QString text = word.selectedText();
    if (mSpelling && mSpelling->Enabled() && mSpelling->IsMisspelled(text)) {
        // Stays the anchor for each insertion below, so the suggestions keep their order above the
        // standard entries.
        QAction* first = menu->actions().value(0);
        const QStringList suggestions = mSpelling->Suggestions(text).mid(0, 8);
        for (const QString& suggestion : suggestions) {
            QAction* a = new QAction(suggestion, menu);
            const int start = word.selectionStart();
            const int length = word.selectionEnd() - start;
            connect(a, &QAction::triggered, this, [this, start, length, suggestion] {
                if (ReplaceWord) {
                    ReplaceWord(start, length, suggestion);
                    return;
                }
                // Inserting over a selection replaces it: a word at 10 of length 3 is selected
                // from 10 to 13 and gives way to the suggestion.
                QTextCursor c(document());
                c.setPosition(start);
                c.setPosition(start + length, QTextCursor::KeepAnchor);
                c.insertText(suggestion);
            });
            menu->insertAction(first, a);
        }
        if (!suggestions.isEmpty())
            menu->insertSeparator(first);
    }
    // The popup call returns at once, so the menu has to outlive this method; it deletes itself on
    // closing, together with the actions it parents.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MarkdownTextArea::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void MarkdownTextArea::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void MarkdownTextArea::dropEvent(QDropEvent* event) {
    if (event->mimeData()->hasUrls()) {
        // Files are uploaded, never inserted as their addresses.
        event->acceptProposedAction();
        // With no callback set the drop is still taken, and nothing is inserted.
        if (DropObject)
            DropObject(ItemsOf(event->mimeData()));
        return;
    }
    QPlainTextEdit::dropEvent(event);
}
