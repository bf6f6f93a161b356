/*
 * Turns a failed request's error object into words and shows them in a caution box,
 * ShowServerError handing its text on to ShowErrorWithReason.
 */
#include "app/ServerErrorBox.h"

#include "app/App.h"
#include "dataapi/ErrorReason.h"
#include "texts/AppTexts.h"

void ShowServerError(QWidget* parent, const std::optional<QJsonObject>& error) {
    ShowErrorWithReason(parent,
                        error ? ErrorReason(*error, &Texts::NetworkFailureText) : QString());
}

void ShowErrorWithReason(QWidget* parent, const QString& reason) {
    // Shows nothing while App() returns null.
    if (class App* app = App())
        app->MessageBox(parent, AppTexts::kErrorMessage(), false, reason, QStringLiteral("OK"),
                        QStringLiteral("Cancel"), QString(), QStringLiteral("Caution"));
}
