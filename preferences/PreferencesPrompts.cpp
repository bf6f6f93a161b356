#include "preferences/PreferencesPrompts.h"

#include "app/App.h"
#include "texts/AppTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace PreferencesPrompts {

namespace {

Asker& CurrentAsker() {
    static Asker asker;
    return asker;
}

std::function<void()>& CurrentBeeper() {
    static std::function<void()> beeper;
    return beeper;
}

QString ShowMessageBox(QWidget* parent, const Question& question) {
    QMessageBox box(parent);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.setIcon(question.Icon.compare(QLatin1String("Caution"), Qt::CaseInsensitive) == 0
                    ? QMessageBox::Warning
                    : QMessageBox::Information);
    box.setText(question.Message);
    box.setInformativeText(question.Detail);
    QPushButton* action = box.addButton(question.ActionCaption, QMessageBox::AcceptRole);
    box.setDefaultButton(action);
    QPushButton* cancel = nullptr;
    QString cancelCaption = question.CancelCaption;
    if (question.ShowCancel) {
        if (cancelCaption == QLatin1String("Cancel"))
            cancelCaption = AppTexts::kButtonCancel();
        cancel = box.addButton(cancelCaption, QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
    }
    QPushButton* alternate = nullptr;
    if (!question.AlternateCaption.isEmpty())
        alternate = box.addButton(question.AlternateCaption, QMessageBox::DestructiveRole);
    box.exec();
    // The pressed button is told by the button itself: desktops may add accelerator
    // marks to the captions.
    QAbstractButton* pressed = box.clickedButton();
    if (pressed == action)
        return question.ActionCaption;
    if (cancel && pressed == cancel)
        return cancelCaption;
    if (alternate && pressed == alternate)
        return question.AlternateCaption;
    return cancel ? cancelCaption : question.ActionCaption;
}

} // namespace

QString Ask(QWidget* parent, const Question& question) {
    if (CurrentAsker())
        return CurrentAsker()(parent, question);
    // The application's message box, with the application's own prompt seam.
    if (class App* app = App())
        return app->MyMsgBox(parent, question.Message, question.ShowCancel, question.Detail,
                             question.ActionCaption, question.CancelCaption,
                             question.AlternateCaption, question.Icon);
    return ShowMessageBox(parent, question);
}

void Beep() {
    if (CurrentBeeper())
        CurrentBeeper()();
    else
        QApplication::beep();
}

void SetAsker(Asker asker) {
    CurrentAsker() = std::move(asker);
}

void SetBeeper(std::function<void()> beeper) {
    CurrentBeeper() = std::move(beeper);
}

} // namespace PreferencesPrompts
