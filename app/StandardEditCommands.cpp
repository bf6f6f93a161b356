#include "app/StandardEditCommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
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

namespace {

// The key that stands for the command on every control; none for a name that
// is no standard editing command.
QKeySequence::StandardKey StandardKeyOf(const QString& key) {
    if (key == QLatin1String("editcut"))
        return QKeySequence::Cut;
    if (key == QLatin1String("editcopy"))
        return QKeySequence::Copy;
    if (key == QLatin1String("editpaste"))
        return QKeySequence::Paste;
    if (key == QLatin1String("editclear"))
        return QKeySequence::Delete;
    if (key == QLatin1String("editselectall"))
        return QKeySequence::SelectAll;
    if (key == QLatin1String("editundo"))
        return QKeySequence::Undo;
    if (key == QLatin1String("editredo"))
        return QKeySequence::Redo;
    return QKeySequence::UnknownKey;
}

// Hands the control the key of the command as if it had been typed on it,
// straight to the control's own key handling. Never through the application:
// a key sent there runs the shortcut map first, and the map turns the key
// into this same menu command, which would send the key again without end.
bool DeliverKey(QWidget* control, QKeySequence::StandardKey standard) {
    const QKeySequence keys(standard);
    if (keys.isEmpty())
        return false;
    const QKeyCombination combination = keys[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    // The control's own event handler: no event filters, no shortcut map.
    const QPointer<QObject> receiver(control);
    receiver->event(&press);
    if (receiver)
        receiver->event(&release);
    return press.isAccepted();
}

} // namespace

bool RunStandardEditCommand(const QString& key) {
    // A command that comes back while it runs (a control that answers its key
    // with the menu command) is not run twice.
    static bool running = false;
    if (running)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    const QKeySequence::StandardKey standard = StandardKeyOf(key);
    if (standard == QKeySequence::UnknownKey)
        return false;
    running = true;
    struct Reset {
        ~Reset() { running = false; }
    } reset;
    auto act = [&](auto* edit) {
        switch (standard) {
        case QKeySequence::Cut:
            edit->cut();
            break;
        case QKeySequence::Copy:
            edit->copy();
            break;
        case QKeySequence::Paste:
            edit->paste();
            break;
        case QKeySequence::Delete:
            if constexpr (std::is_same_v<decltype(edit), QLineEdit*>) {
                edit->del(); // the selection, else the character after the cursor
            } else {
                QTextCursor cursor = edit->textCursor();
                cursor.removeSelectedText();
                edit->setTextCursor(cursor);
            }
            break;
        case QKeySequence::SelectAll:
            edit->selectAll();
            break;
        case QKeySequence::Undo:
            edit->undo();
            break;
        default:
            edit->redo();
            break;
        }
        return true;
    };
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return act(edit);
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        return act(edit);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus))
        return act(edit);
    // Every other control (a list or a table, a spin box, a box, a button, a
    // web view) does what it does for the key itself: a list selects all its
    // rows for Select All, a button takes none of the keys.
    return DeliverKey(focus, standard);
}
