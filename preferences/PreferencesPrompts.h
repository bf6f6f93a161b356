#pragma once

#include <QString>

#include <functional>

class QWidget;

// The settings window's questions and notes, and its beep. Everything the window
// asks goes through Ask, so a test can answer without a modal window; by default
// it is the application's message box (App::MyMsgBox and its prompt seam).
namespace PreferencesPrompts {

struct Question {
    QString Message;
    QString Detail;
    QString ActionCaption = QStringLiteral("OK");
    bool ShowCancel = false;
    QString CancelCaption = QStringLiteral("Cancel");
    QString AlternateCaption;
    QString Icon; // "Caution", else the note icon
};

// Shows the question within the parent window; returns the caption of the pressed
// button ("OK", the cancel caption, the alternate caption).
QString Ask(QWidget* parent, const Question& question);
void Beep();

// Test seams: replace the message box and the beep; an empty function restores the default.
using Asker = std::function<QString(QWidget* parent, const Question& question)>;
void SetAsker(Asker asker);
void SetBeeper(std::function<void()> beeper);

} // namespace PreferencesPrompts
