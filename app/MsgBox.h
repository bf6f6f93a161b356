#pragma once

#include <QString>

class QWidget;

// The message box of App::MessageBox: what it shows, and the dialog that shows it.

// What a message box shows; handed to the prompt seam in place of a dialog.
struct MsgBoxRequest {
    QWidget* Parent = nullptr;
    QString Message;
    QString Explanation;
    bool Caution = false;
    QString ActionCaption;
    bool ShowCancel = false;
    QString CancelCaption; // already localized
    bool ShowAlternate = false;
    QString AlternateCaption;
};

// The button of a message box that was pressed; None when it was closed
// without one.
enum class MsgBoxButton { None, Action, Cancel, Alternate };

namespace MsgBox {

// The request for App::MessageBox's arguments: the icon "Caution" (any case)
// asks for the caution form; a cancel caption of "Cancel" (any case) shows the
// localized text; an empty alternate caption shows no alternate button.
MsgBoxRequest Request(QWidget* parent, const QString& message, bool withCancel,
                      const QString& explanation, const QString& actionCaption,
                      const QString& cancelCaption, const QString& alternateCaption,
                      const QString& icon);

// The button that a caption names, tried in the order of the dialog's buttons
// (action, cancel, alternate); None when no shown button has that caption.
MsgBoxButton ButtonCaptioned(const MsgBoxRequest& request, const QString& caption);

// The caption of the pressed button as the dialog showed it, or "" for None.
QString CaptionOf(const MsgBoxRequest& request, MsgBoxButton button);

// Shows the request as a QMessageBox (window-modal over its parent) and waits
// for it. Message and explanation are plain text (they may hold a server's
// words): markup shows as typed, and no link in them opens. The pressed button is told by the
// button itself, not by its caption: desktops may add accelerator marks to the captions.
// The box ends with its window: when the window is closed, hidden or deleted
// while the box is up, Show returns None (as if the box was closed) and never
// touches the window again; a caller that goes on with its window after the
// box checks that the window is still open (a QPointer, and whether it closed).
MsgBoxButton Show(const MsgBoxRequest& request);

// Shows the request as a box that holds no window and returns at once: for a
// report that no one asked for and that asks nothing (the once-said write
// failures), so every window, and Quit, goes on taking input while it is up.
// The box goes when it is closed, or with the program.
void ShowWithoutWaiting(const MsgBoxRequest& request);

} // namespace MsgBox
