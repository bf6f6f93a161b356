#include "app/StandardEditCommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>

#include <type_traits>

bool IsStandardEditCommand(const QString& key) {
    static const QStringList kCommands = {
        QStringLiteral("editundo"),     QStringLiteral("editredo"),  QStringLiteral("editcut"),
        QStringLiteral("editcopy"),     QStringLiteral("editpaste"), QStringLiteral("editclear"),
        QStringLiteral("editselectall")};
    return kCommands.contains(key);
}

bool RunStandardEditCommand(const QString& key) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    auto act = [&](auto* edit) {
        if (key == QLatin1String("editcut"))
            edit->cut();
        else if (key == QLatin1String("editcopy"))
            edit->copy();
        else if (key == QLatin1String("editpaste"))
            edit->paste();
        else if (key == QLatin1String("editclear")) {
            if constexpr (std::is_same_v<decltype(edit), QLineEdit*>) {
                edit->del(); // the selection, else the character after the cursor
            } else {
                QTextCursor cursor = edit->textCursor();
                cursor.removeSelectedText();
                edit->setTextCursor(cursor);
            }
        } else if (key == QLatin1String("editselectall"))
            edit->selectAll();
        else if (key == QLatin1String("editundo"))
            edit->undo();
        else if (key == QLatin1String("editredo"))
            edit->redo();
        else
            return false;
        return true;
    };
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return act(edit);
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        return act(edit);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus))
        return act(edit);
    // Other controls (the web view) take the standard keys.
    QKeySequence::StandardKey standard;
    if (key == QLatin1String("editcut"))
        standard = QKeySequence::Cut;
    else if (key == QLatin1String("editcopy"))
        standard = QKeySequence::Copy;
    else if (key == QLatin1String("editpaste"))
        standard = QKeySequence::Paste;
    else if (key == QLatin1String("editselectall"))
        standard = QKeySequence::SelectAll;
    else if (key == QLatin1String("editundo"))
        standard = QKeySequence::Undo;
    else if (key == QLatin1String("editredo"))
        standard = QKeySequence::Redo;
    else
        return false;
    const QKeySequence keys(standard);
    if (keys.isEmpty())
        return false;
    const QKeyCombination combination = keys[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
    return true;
}
