#pragma once

#include <QJsonObject>
#include <QString>

// Why a request of the Data API client failed, in words for the user, from the
// error object it returns or keeps as LastErrorCode ({"error": {...}}):
// - a failure on the way to the server (refused, timed out, no such host, not
//   an http or https address, ...): the kind of failure its "network" member names;
// - an error reply of the server: its message and, in parentheses, its code
//   ("Invalid login (401)");
// - anything else (no "error" member, neither member there): the empty text.
// The kind of network failure is named in English; `networkText`, when given,
// words it for the user (the windows pass Texts::NetworkFailureText).
QString ErrorReason(const QJsonObject& reply, QString (*networkText)(const QString&) = nullptr);
