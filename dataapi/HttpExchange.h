#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtGlobal>

class QHttpMultiPart;

// One blocking HTTP exchange on a network manager and connection of its own,
// made in the calling thread. The caller waits in a local event loop: one
// that excludes user input, or (Yield) a normal one. Windows do not call it
// on the GUI thread (platform/OffThreadCall.h). Redirects are not followed;
// TLS certificates are verified. Only http and https URLs are fetched: any
// other scheme (file:, data:, ...) gives no reply at all, so an address that
// a server hands back can never read a local file.
//
// Every exchange ends, whatever the server does:
// - the idle time-out (TimeoutSeconds) ends an exchange on which nothing
//   moves;
// - the deadline (DeadlineMs) ends it however slowly the data trickle in,
//   with the failure "Timed out";
// - at most MaxBody bytes of the reply body are read (DiscardBody too): a
//   body that says or turns out to be longer ends the exchange at once with
//   the failure "Reply too large" and no body, so a server that sends
//   without end neither fills memory nor keeps the caller waiting.
// The limits per kind of request are in HttpLimits, each well above the
// largest real reply or upload of its kind.
namespace HttpLimits {
// A Data API reply (JSON) or a page of the administration script. The
// largest real ones are a page of entries (the list asks for 40; an entry of
// a long article is some tens of KiB) or of assets, and the full blog list:
// well under a MiB. 32 MiB leaves room for pages of very long entries.
inline constexpr qint64 kApiReply = 32LL * 1024 * 1024;
// An asset's file fetched whole (the address check after an upload reads and
// drops it; an asset opened for editing is kept). Movable Type takes uploads
// up to its CGIMaxUpload, 20 MB unless the server raises it; 512 MiB leaves
// room for servers that do.
inline constexpr qint64 kAssetFile = 512LL * 1024 * 1024;
// Deadlines of the whole exchange. A Data API request (sign-in, a page, a
// change) moves some KiB to a few MiB: ten minutes is far beyond a slow
// line. An upload or an asset's file moves up to the file limit: an hour.
inline constexpr int kApiDeadlineMs = 10 * 60 * 1000;
inline constexpr int kFileDeadlineMs = 60 * 60 * 1000;
} // namespace HttpLimits

struct HttpExchangeRequest {
    QUrl Url;
    QByteArray Method = "GET"; // "GET" or "POST"
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;                             // a POST with an empty Body sends no body at all
    QHttpMultiPart* Multipart = nullptr;         // taken over; sent in place of Body
    int TimeoutSeconds = 30;                     // idle time; 0 or less: only the deadline
    int DeadlineMs = HttpLimits::kApiDeadlineMs; // the whole exchange; 0 or less: the default
    qint64 MaxBody = HttpLimits::kApiReply;      // bytes of the reply body at most
    bool Yield = false;                          // let the event loop run while waiting
    bool CountSentBytes = false;                 // bytes going out also restart the idle time-out
    bool DiscardBody = false;                    // read the reply body but keep none of it
};

struct HttpExchangeResult {
    QByteArray Body;     // what arrived, also after a time-out; empty on failure
    int Status = 0;      // 0 when no reply came
    QByteArray Location; // the reply's Location header (redirects are not followed)
    // Why the exchange failed below HTTP, in short English: "Connection
    // refused", "Timed out", "Host not found", "Not an http or https address",
    // "Reply too large", else Qt's own error text. Empty when the connection did its job, an
    // HTTP error status included.
    QString NetworkFailure;
};

HttpExchangeResult HttpExchange(HttpExchangeRequest request);
