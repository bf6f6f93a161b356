#include "app/MsgBox.h"

#include "texts/AppTexts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace MsgBox {

namespace {
// The caption a message box shows for its cancel button: "Cancel" (in any
// case) is the localized text.
QString ShownCancelCaption(const QString& caption) {
    return caption.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0
               ? AppTexts::kButtonCancel()
               : caption;
}
} // namespace

MsgBoxRequest Request(QWidget* parent, const QString& message, bool withCancel,
                      const QString& explanation, const QString& actionCaption,
                      const QString& cancelCaption, const QString& alternateCaption,
                      const QString& icon) {
    MsgBoxRequest request;
    request.Parent = parent;
    request.Message = message;
    request.Explanation = explanation;
    request.Caution = icon.compare(QLatin1String("Caution"), Qt::CaseInsensitive) == 0;
    request.ActionCaption = actionCaption;
    request.ShowCancel = withCancel;
    if (withCancel)
        request.CancelCaption = ShownCancelCaption(cancelCaption);
    request.ShowAlternate = !alternateCaption.isEmpty();
    request.AlternateCaption = alternateCaption;
    return request;
}

MsgBoxButton ButtonCaptioned(const MsgBoxRequest& request, const QString& caption) {
    if (caption == request.ActionCaption)
        return MsgBoxButton::Action;
    if (request.ShowCancel && caption == request.CancelCaption)
        return MsgBoxButton::Cancel;
    if (request.ShowAlternate && caption == request.AlternateCaption)
        return MsgBoxButton::Alternate;
    return MsgBoxButton::None;
}

QString CaptionOf(const MsgBoxRequest& request, MsgBoxButton button) {
    switch (button) {
    case MsgBoxButton::Action:
        return request.ActionCaption;
    case MsgBoxButton::Cancel:
        return request.CancelCaption;
    case MsgBoxButton::Alternate:
        return request.AlternateCaption;
    case MsgBoxButton::None:
        break;
    }
    return QString();
}

namespace {

// Raises its box over the window it watches whenever that window shows.
class RaiseOverOwner : public QObject {
public:
    // Goes with its box.
    explicit RaiseOverOwner(QWidget* box) : QObject(box), mBox(box) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && mBox)
            QTimer::singleShot(0, mBox, [box = mBox] {
                if (box && box->isVisible()) {
                    box->raise();
                    box->activateWindow();
                }
            });
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> mBox;
};

} // namespace

namespace {

// The box of a request with its buttons, not yet shown; a box about a
// window that is not on the screen yet (an editor that is opening) stays in
// front of it once it shows. The box is a child of its window and goes with
// it: it is held by a guard, never owned twice.
struct Box {
    QPointer<QMessageBox> Dialog;
    QPushButton* Action = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Alternate = nullptr;
};

// Ends its box, answered as if cancelled, when the window it watches goes:
// hidden by the program (closed, or put away), or let go with deleteLater.
// The window's deletion waits until the box has returned, so the code after
// the box never meets a deleted window; the caller still checks whether its
// window closed meanwhile.
class EndWithOwner : public QObject {
public:
    // Goes with its box.
    EndWithOwner(QMessageBox* box, QWidget* owner) : QObject(box), mBox(box), mOwner(owner) {
        owner->installEventFilter(this);
    }
    // Lets the window go that was let go while the box was up.
    ~EndWithOwner() override {
        if (mDeleteHeld && mOwner)
            mOwner->deleteLater();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != mOwner)
            return false;
        if (event->type() == QEvent::DeferredDelete) {
            mDeleteHeld = true;
            End();
            return true;
        }
        if (event->type() == QEvent::Hide && !event->spontaneous())
            End();
        return false;
    }

private:
    void End() {
        if (mBox && mBox->isVisible())
            mBox->done(-1);
    }

    QPointer<QMessageBox> mBox;
    QPointer<QWidget> mOwner;
    bool mDeleteHeld = false;
};

Box MakeBox(const MsgBoxRequest& request) {
    Box made;
    made.Dialog = new QMessageBox(request.Parent);
    QMessageBox& box = *made.Dialog;
    box.setIcon(request.Caution ? QMessageBox::Warning : QMessageBox::Information);
    // Both texts may carry a server's words: shown as they are, never as
    // markup, and nothing in them opens on a click.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.Message);
    box.setInformativeText(request.Explanation);
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* label = box.findChild<QLabel*>(QLatin1String(name))) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
    }
    // The owner's own native window is made now, so the box is its transient
    // from the start, and the box is raised over it when it shows.
    QWidget* owner = request.Parent ? request.Parent->window() : nullptr;
    if (owner && !owner->isVisible())
        owner->winId();
    if (owner)
        owner->installEventFilter(new RaiseOverOwner(&box));
    made.Action = box.addButton(request.ActionCaption, QMessageBox::AcceptRole);
    if (request.ShowCancel)
        made.Cancel = box.addButton(request.CancelCaption, QMessageBox::RejectRole);
    if (request.ShowAlternate)
        made.Alternate = box.addButton(request.AlternateCaption, QMessageBox::DestructiveRole);
    box.setDefaultButton(made.Action);
    if (made.Cancel)
        box.setEscapeButton(made.Cancel);
    return made;
}

} // namespace

MsgBoxButton Show(const MsgBoxRequest& request) {
    Box box = MakeBox(request);
    if (QWidget* owner = request.Parent ? request.Parent->window() : nullptr) {
        box.Dialog->setWindowModality(Qt::WindowModal);
        new EndWithOwner(box.Dialog, owner);
    }
    box.Dialog->exec();
    // The window went while the box was up, and the box with it.
    if (!box.Dialog)
        return MsgBoxButton::None;
    QAbstractButton* pressed = box.Dialog->clickedButton();
    MsgBoxButton answer = MsgBoxButton::None;
    if (pressed && pressed == box.Action)
        answer = MsgBoxButton::Action;
    else if (pressed && pressed == box.Cancel)
        answer = MsgBoxButton::Cancel;
    else if (pressed && pressed == box.Alternate)
        answer = MsgBoxButton::Alternate;
    delete box.Dialog.data();
    return answer;
}

void ShowWithoutWaiting(const MsgBoxRequest& request) {
    Box box = MakeBox(request);
    QMessageBox* dialog = box.Dialog;
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace MsgBox
