/*
 * Turns the settings store's message requests into prompt questions and the chosen caption back
 * into an answer, and gives the store the settings window itself as its set of controls. Each
 * message starts from a fresh question, so no caption or icon carries over from one to the next.
 */
#include "preferences/PreferencesSettingsHost.h"

#include "app/App.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesPrompts.h"

// The application object must exist by now, since it is dereferenced while the base is being
// built.
PreferencesSettingsHost::PreferencesSettingsHost() : AppSettingsHost(*App()) {}

SettingsStore::MsgAnswer
PreferencesSettingsHost::MessageBox(const SettingsStore::MsgRequest& request) {
    PreferencesPrompts::Question question;
    question.Message = request.Message;
    question.Detail = request.Explanation;
    question.ActionCaption = request.ActionCaption;
    question.ShowCancel = request.ShowCancel;
    question.CancelCaption = request.CancelCaption;
    question.AlternateCaption = request.AlternateCaption;
    question.Icon = request.Caution ? QStringLiteral("Caution") : QStringLiteral("Note");
    const QString answer = PreferencesPrompts::Ask(ParentWindow(request.Parent), question);
    if (answer == request.ActionCaption)
        return SettingsStore::MsgAnswer::Action;
    // An alternate without a caption was not offered, so an empty answer must not count as
    // choosing it. Whatever matches neither caption ends as Cancel.
    if (!request.AlternateCaption.isEmpty() && answer == request.AlternateCaption)
        return SettingsStore::MsgAnswer::Alternate;
    return SettingsStore::MsgAnswer::Cancel;
}

void PreferencesSettingsHost::ShowPlainMessage(const QString& text) {
    PreferencesPrompts::Question question;
    question.Message = text;
    PreferencesPrompts::Ask(nullptr, question);
}

void PreferencesSettingsHost::Beep() {
    PreferencesPrompts::Beep();
}

SettingsWindowControls* PreferencesSettingsHost::ShowSettingsWindow() {
    Preferences* window = Preferences::Instance();
    window->show();
    window->raise();
    return window;
}
