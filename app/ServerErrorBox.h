#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class QWidget;

// The one message box for a request to the server that failed, for every
// window: "An Error Occurred." (kErrorMessage) with the caution icon and one
// OK button, shown modally over `parent`, and below it why it failed (the
// server's message and code, or the kind of network failure; see ErrorReason),
// nothing below it when the client kept no reason.
void ShowServerError(QWidget* parent, const std::optional<QJsonObject>& error);

// The same box with a reason in words ("" for none).
void ShowErrorWithReason(QWidget* parent, const QString& reason);
