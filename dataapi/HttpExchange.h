#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>

class QHttpMultiPart;
class QIODevice;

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
//   without end neither fills memory nor keeps the caller waiting;
// - inside an HttpRequestScope, the scope's deadline ends it too, and the
//   scope's HttpCancel ends it at once with the failure "Cancelled"; once
//   either has passed, an exchange of the scope fails without sending;
// - EndEveryExchange (the program's end) ends it at once, in a scope or not.
//
// A POST is sent once. Qt's HTTP stack sends a request again by itself when
// the connection closes before a reply begins (a proxy that forwarded it and
// dropped the line, a server that closed a kept-alive connection); for a
// request that changes the server that makes a second entry or asset. The
// body of a POST therefore goes out of a device that can be read only once
// and is not buffered by Qt, so a second send fails (ContentReSendError) and
// the exchange ends with the connection's failure ("Connection closed"). An
// upload's body is a MultipartBody for the same reason (a QHttpMultiPart can
// be read again, and Qt sends it again). A GET may go again.
//
// With the environment variable kWindowThreadGuardVariable set (every test
// program sets it), an exchange made on the thread of a GUI application's
// windows ends the program at once, naming its callers on stderr.
//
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
// change with the server's publishing) takes a few seconds on a working
// server: after 30 s the user is told instead of kept waiting. An upload or
// an asset's file moves up to the file limit: an hour.
inline constexpr int kApiDeadlineMs = 30 * 1000;
inline constexpr int kFileDeadlineMs = 60 * 60 * 1000;
// A create or an update of an entry waits while the server publishes it
// (rebuilds the blog's pages), silent for as long as a large blog takes: its
// idle time (the POST's, no byte for 60 s) ends a server that went quiet, and
// this deadline only one that trickles.
inline constexpr int kPublishDeadlineMs = 10 * 60 * 1000;
} // namespace HttpLimits

inline constexpr char kWindowThreadGuardVariable[] = "VORN_NO_EXCHANGE_ON_WINDOW_THREAD";

struct HttpExchangeRequest {
    QUrl Url;
    QByteArray Method = "GET"; // "GET" or "POST"
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;                     // a POST with an empty Body sends no body at all
    QHttpMultiPart* Multipart = nullptr; // taken over; sent in place of Body
    // Taken over; sent in place of Body, read once (a MultipartBody): exactly
    // BodyLength bytes of it go out, and a request with it is never sent again.
    QIODevice* BodyDevice = nullptr;
    qint64 BodyLength = 0;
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
    // "Reply too large", "Cancelled", "Not an HTTP reply" (a status line whose status is no
    // three-digit number: Status, Location and Body are empty then), else Qt's own error text.
    // Empty when the connection did its job, an HTTP error status included.
    QString NetworkFailure;
};

HttpExchangeResult HttpExchange(HttpExchangeRequest request);

// Ends the exchanges of the scopes it is given to, from any thread: the one
// under way at once, every later one before it is sent. A cancel cannot be
// taken back.
class HttpCancel {
public:
    void Cancel();
    bool Cancelled() const;

private:
    friend HttpExchangeResult HttpExchange(HttpExchangeRequest request);
    friend struct HttpCancelProbe; // a test's look at the lock
    // The exchange under way registers how to end it (on its own thread).
    void Watch(std::function<void()> abort);
    void Unwatch();
    mutable QMutex mLock;
    bool mCancelled = false;
    std::function<void()> mAbort;
};

// The program's end: every exchange under way, on any thread and in any
// scope, ends at once with the failure "Cancelled", and every later one fails
// so without sending. The quit calls it once its windows have closed, so no
// request a window or a start-up look-up left running keeps the process
// alive until its deadline. It cannot be taken back.
void EndEveryExchange();

// Where a test holds an exchange at the moment a cancel meets its answer.
// Set only while no exchange runs; empty in the program.
struct HttpExchangeSeams {
    // On the exchange's thread once the answer has come, before the exchange
    // stops watching its cancel (and its locals, which a cancel reaches, go).
    static std::function<void()>& AtAnswer();
    // On the cancelling thread as a cancel's abort reaches the exchange.
    static std::function<void()>& AtAbort();
};

// One request of the application's as the user sees it, made of one or more
// exchanges on the calling thread (a sign-in, the request, its one renewal; a
// deploy's check and its send): they share one deadline, counted from the
// scope's start, and one cancel. A scope opened inside another keeps the
// earlier of the two deadlines and, when it is given none, the outer cancel.
// Scopes live on the stack of the thread that makes the exchanges.
class HttpRequestScope {
public:
    explicit HttpRequestScope(int deadlineMs = HttpLimits::kApiDeadlineMs,
                              std::shared_ptr<HttpCancel> cancel = nullptr);
    ~HttpRequestScope();
    HttpRequestScope(const HttpRequestScope&) = delete;
    HttpRequestScope& operator=(const HttpRequestScope&) = delete;

    // The scope of the calling thread, or null outside every scope.
    static const HttpRequestScope* Current();
    const QDeadlineTimer& Deadline() const { return mDeadline; }
    const std::shared_ptr<HttpCancel>& Cancel() const { return mCancel; }

private:
    QDeadlineTimer mDeadline;
    std::shared_ptr<HttpCancel> mCancel;
    const HttpRequestScope* mOuter;
};
