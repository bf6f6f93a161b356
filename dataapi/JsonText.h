#pragma once

#include <QByteArray>
#include <QJsonValue>

// The compact JSON text that the Data API client sends (entry and asset
// objects in form fields and upload parts): UTF-8, "/" written as "\/",
// invisible and line-separating characters written as \u escapes, whole
// numbers in plain decimal and other numbers without an exponent.
QByteArray JSONText(const QJsonValue& value);
