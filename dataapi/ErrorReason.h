#pragma once

#include <QJsonObject>
#include <QString>

// Why a request of the Data API client failed, in words for the user, from the
// error object it returns or keeps as LastErrorCode ({"error": {...}}):
// - a failure on the way to the server (refused, timed out, no such host, not
//   an http or https address, ...): the kind of failure its "network" member names;
// - an error reply of the server: its message and, in parentheses, its code
//   ("Invalid login (401)");
// - a page that is no reply of the Data API (a proxy's "502 Bad Gateway"),
//   which the client records with its "status": that the server answered
//   with an error page, and its status;
// - anything else (no "error" member, neither member there): the empty text.
// The kind of network failure is named in English; `networkText`, when given,
// words it for the user (the windows pass Texts::NetworkFailureText); an
// error page is the kind "Error page", its text's "[_1]" the status.
QString ErrorReason(const QJsonObject& reply, QString (*networkText)(const QString&) = nullptr);
