#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QHttpMultiPart;

// One blocking HTTP exchange on a network manager and connection of its own,
// made in the calling thread. The caller waits in a local event loop: one
// that excludes user input, or (Yield) a normal one. Redirects are not
// followed; TLS certificates are verified. Only http and https URLs are
// fetched: any other scheme (file:, data:, ...) gives no reply at all, so an
// address that a server hands back can never read a local file.
struct HttpExchangeRequest {
    QUrl Url;
    QByteArray Method = "GET"; // "GET" or "POST"
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;                     // a POST with an empty Body sends no body at all
    QHttpMultiPart* Multipart = nullptr; // taken over; sent in place of Body
    int TimeoutSeconds = 30;             // idle time; 0 or less never expires
    bool Yield = false;                  // let the event loop run while waiting
    bool CountSentBytes = false;         // bytes going out also restart the idle time-out
    bool DiscardBody = false;            // read the reply body but keep none of it
};

struct HttpExchangeResult {
    QByteArray Body;     // what arrived, also after a time-out; empty on failure
    int Status = 0;      // 0 when no reply came
    QByteArray Location; // the reply's Location header (redirects are not followed)
    // Why the exchange failed below HTTP, in short English: "Connection
    // refused", "Timed out", "Host not found", "Not an http or https address",
    // else Qt's own error text. Empty when the connection did its job, an
    // HTTP error status included.
    QString NetworkFailure;
};

HttpExchangeResult HttpExchange(HttpExchangeRequest request);
