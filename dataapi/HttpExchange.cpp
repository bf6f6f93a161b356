#include "dataapi/HttpExchange.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include <QCoreApplication>
#include <QThread>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <optional>
#include <utility>

namespace {

// Connection and protocol failures; HTTP error statuses are replies, not
// failures of the network.
QString NetworkFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return {};
    // The stack wanted to send the request again after the connection
    // closed without a reply; a POST goes once (see OnceBody).
    if (error == QNetworkReply::ContentReSendError)
        return QStringLiteral("Connection closed");
    if ((error >= QNetworkReply::ContentAccessDenied &&
         error < QNetworkReply::ProtocolUnknownError) ||
        error >= QNetworkReply::InternalServerError)
        return {};
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the idle time-out aborts the reply
        return QStringLiteral("Timed out");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    default:
        return reply.errorString();
    }
}

// A request body that can be read once only: it cannot seek back, so Qt's
// stack, which would send the request again on a new connection, cannot
// read it a second time and gives up instead (see the header).
class OnceBody : public QIODevice {
public:
    explicit OnceBody(QByteArray data) : mData(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool seek(qint64) override { return false; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override {
        return (mData.size() - mAt) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = qMin<qint64>(maxSize, mData.size() - mAt);
        if (count <= 0)
            return mAt >= mData.size() ? -1 : 0;
        memcpy(data, mData.constData() + mAt, size_t(count));
        mAt += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray mData;
    qint64 mAt = 0;
};

thread_local const HttpRequestScope* gScope = nullptr;

// The callers of an exchange made where it must not be, as names where the
// program exports them (test programs do), else as module and offset.
void PrintCallers() {
    void* frames[48];
    const int count = backtrace(frames, 48);
    for (int i = 1; i < count; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) && info.dli_sname) {
            int status = 0;
            char* name = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            std::fprintf(stderr, "  %s\n", status == 0 && name ? name : info.dli_sname);
            std::free(name);
        } else {
            std::fprintf(stderr, "  %s+%#lx\n", info.dli_fname ? info.dli_fname : "?",
                         static_cast<unsigned long>(static_cast<char*>(frames[i]) -
                                                    static_cast<char*>(info.dli_fbase)));
        }
    }
}

// An exchange on the thread of the windows holds up every window while it
// waits. Test runs set the variable, and such an exchange ends the program
// with its callers' names: no path a test drives can do it unseen.
void GuardWindowThread(const QUrl& url) {
    static const bool guarded = qEnvironmentVariableIsSet(kWindowThreadGuardVariable);
    if (!guarded)
        return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || !app->inherits("QGuiApplication") || QThread::currentThread() != app->thread())
        return;
    std::fprintf(stderr, "HTTP exchange on the window thread (%s), called by:\n",
                 qPrintable(url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
    PrintCallers();
    std::fflush(stderr);
    std::abort();
}

// The exchanges under way, each by how to end it, and whether the program
// has ended them all (EndEveryExchange).
struct EveryExchange {
    QMutex Lock;
    bool Ended = false;
    QSet<const std::function<void()>*> Aborts;
};

EveryExchange& Everyone() {
    static EveryExchange everyone;
    return everyone;
}

// An exchange under way among every exchange, from its wait to its end. The
// abort is called under the lock, so it never reaches an exchange whose
// locals have gone.
class EveryExchangeEntry {
public:
    explicit EveryExchangeEntry(std::function<void()> abort) : mAbort(std::move(abort)) {
        EveryExchange& everyone = Everyone();
        QMutexLocker locker(&everyone.Lock);
        everyone.Aborts.insert(&mAbort);
        if (everyone.Ended) // ended just before the exchange began to wait
            mAbort();
    }
    ~EveryExchangeEntry() {
        EveryExchange& everyone = Everyone();
        QMutexLocker locker(&everyone.Lock);
        everyone.Aborts.remove(&mAbort);
    }
    EveryExchangeEntry(const EveryExchangeEntry&) = delete;
    EveryExchangeEntry& operator=(const EveryExchangeEntry&) = delete;

private:
    const std::function<void()> mAbort;
};

bool EveryExchangeEnded() {
    EveryExchange& everyone = Everyone();
    QMutexLocker locker(&everyone.Lock);
    return everyone.Ended;
}

} // namespace

void EndEveryExchange() {
    EveryExchange& everyone = Everyone();
    QMutexLocker locker(&everyone.Lock);
    everyone.Ended = true;
    for (const std::function<void()>* abort : std::as_const(everyone.Aborts))
        (*abort)();
}

std::function<void()>& HttpExchangeSeams::AtAnswer() {
    static std::function<void()> seam;
    return seam;
}

std::function<void()>& HttpExchangeSeams::AtAbort() {
    static std::function<void()> seam;
    return seam;
}

void HttpCancel::Cancel() {
    // Under the lock: the exchange unwatches (and its locals, which the abort
    // reaches, go) only after the abort has been handed over.
    QMutexLocker locker(&mLock);
    mCancelled = true;
    if (mAbort)
        mAbort();
}

bool HttpCancel::Cancelled() const {
    QMutexLocker locker(&mLock);
    return mCancelled;
}

void HttpCancel::Watch(std::function<void()> abort) {
    QMutexLocker locker(&mLock);
    mAbort = std::move(abort);
    if (mCancelled) // cancelled just before the exchange began to wait
        mAbort();
}

void HttpCancel::Unwatch() {
    QMutexLocker locker(&mLock);
    mAbort = nullptr;
}

HttpRequestScope::HttpRequestScope(int deadlineMs, std::shared_ptr<HttpCancel> cancel)
    : mDeadline(qMax(0, deadlineMs)), mCancel(std::move(cancel)), mOuter(gScope) {
    if (mOuter) {
        if (mOuter->mDeadline < mDeadline)
            mDeadline = mOuter->mDeadline;
        if (!mCancel)
            mCancel = mOuter->mCancel;
    }
    gScope = this;
}

HttpRequestScope::~HttpRequestScope() {
    gScope = mOuter;
}

const HttpRequestScope* HttpRequestScope::Current() {
    return gScope;
}

HttpExchangeResult HttpExchange(HttpExchangeRequest request) {
    GuardWindowThread(request.Url);
    HttpExchangeResult result;
    const QString scheme = request.Url.scheme().toLower();
    if (!request.Url.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        delete request.Multipart;
        delete request.BodyDevice;
        result.NetworkFailure = QStringLiteral("Not an http or https address");
        return result;
    }
    // The request's scope: its deadline counts for this exchange too, and a
    // cancel or a deadline already past sends nothing.
    const HttpRequestScope* scope = HttpRequestScope::Current();
    const std::shared_ptr<HttpCancel> cancel = scope ? scope->Cancel() : nullptr;
    int deadlineMs = request.DeadlineMs > 0 ? request.DeadlineMs : HttpLimits::kApiDeadlineMs;
    if (scope)
        deadlineMs = int(qMin<qint64>(deadlineMs, scope->Deadline().remainingTime()));
    const bool cancelledBefore = (cancel && cancel->Cancelled()) || EveryExchangeEnded();
    if (cancelledBefore || deadlineMs <= 0) {
        delete request.Multipart;
        delete request.BodyDevice;
        result.NetworkFailure =
            cancelledBefore ? QStringLiteral("Cancelled") : QStringLiteral("Timed out");
        return result;
    }
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest netRequest(request.Url);
    netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                            QNetworkRequest::AlwaysNetwork);
    netRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    netRequest.setRawHeader("Accept", "*/*");
    netRequest.setRawHeader("Accept-Language", "en");
    for (const auto& header : request.Headers)
        netRequest.setRawHeader(header.first, header.second);
    const int timeoutMs =
        request.TimeoutSeconds > 0 ? qMin(request.TimeoutSeconds, INT_MAX / 1000) * 1000 : 0;
    // Qt's transfer time-out only watches the reply; when the body going out
    // must count as progress, our own idle timer watches both directions.
    if (!request.CountSentBytes)
        netRequest.setTransferTimeout(timeoutMs);

    QNetworkReply* reply = nullptr;
    if (request.BodyDevice) {
        netRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.BodyLength);
        netRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = manager.post(netRequest, request.BodyDevice);
        request.BodyDevice->setParent(reply);
    } else if (request.Multipart) {
        reply = manager.post(netRequest, request.Multipart);
        request.Multipart->setParent(reply);
    } else if (request.Method == "POST") {
        if (request.Body.isEmpty()) {
            reply = manager.sendCustomRequest(netRequest, "POST");
        } else {
            netRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.Body.size());
            netRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto* body = new OnceBody(request.Body);
            reply = manager.post(netRequest, body);
            body->setParent(reply);
        }
    } else {
        reply = manager.get(netRequest);
    }

    QEventLoop loop;
    bool tooLarge = false;
    bool pastDeadline = false;
    bool cancelled = false;
    qint64 received = 0;
    auto stop = [&](bool* why) {
        if (tooLarge || pastDeadline || cancelled)
            return;
        *why = true;
        if (tooLarge)
            result.Body.clear();
        reply->abort();
    };
    // Reads what has arrived, one byte beyond the limit at most; false once
    // the body is too large.
    auto take = [&]() {
        const qint64 room = qMax<qint64>(0, request.MaxBody - received) + 1;
        const QByteArray piece = reply->read(qMin(reply->bytesAvailable(), room));
        received += piece.size();
        if (received > request.MaxBody)
            return false;
        if (!request.DiscardBody)
            result.Body += piece;
        return !piece.isEmpty();
    };
    // A body that says it is longer than the limit is not read at all.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > request.MaxBody)
            stop(&tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (!tooLarge && !pastDeadline && !cancelled && !take() && received > request.MaxBody)
            stop(&tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    // Never early: once it fired, the scope's deadline has passed too.
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(&pastDeadline); });
    deadline.start(deadlineMs);
    // A cancel from another thread (the scope's, or the program's end) ends
    // the exchange on this one.
    const auto abort = [&loop, reply, &stop, &cancelled] {
        if (const auto& seam = HttpExchangeSeams::AtAbort())
            seam();
        QMetaObject::invokeMethod(
            &loop,
            [reply, &stop, &cancelled] {
                if (!reply->isFinished()) // a reply that came stays the outcome
                    stop(&cancelled);
            },
            Qt::QueuedConnection);
    };
    if (cancel)
        cancel->Watch(abort);
    std::optional<EveryExchangeEntry> entry;
    entry.emplace(abort);
    QTimer idle;
    idle.setSingleShot(true);
    if (request.CountSentBytes && timeoutMs > 0) {
        idle.setInterval(timeoutMs);
        auto restart = [&idle] { idle.start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, restart);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, restart);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, restart);
        QObject::connect(&idle, &QTimer::timeout, reply, &QNetworkReply::abort);
        idle.start();
    }
    if (!reply->isFinished())
        loop.exec(request.Yield ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    idle.stop();
    deadline.stop();
    if (const auto& seam = HttpExchangeSeams::AtAnswer(); seam && reply->isFinished())
        seam();
    if (cancel)
        cancel->Unwatch();
    entry.reset();

    // What is left once the reply finished (readyRead may not have run for it).
    while (!tooLarge && !pastDeadline && !cancelled && reply->isOpen() &&
           reply->bytesAvailable() > 0) {
        if (!take()) {
            if (received > request.MaxBody) {
                tooLarge = true;
                result.Body.clear();
            }
            break;
        }
    }

    result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.Location = reply->rawHeader("Location");
    // Qt reads any number as the status ("HTTP/1.1 -404"); HTTP's has three
    // digits, and a reply with another is none of a server's.
    const bool notHttp = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                         (result.Status < 100 || result.Status > 999);
    if (notHttp) {
        result.Status = 0;
        result.Location.clear();
        result.Body.clear();
    }
    if (notHttp && !tooLarge && !pastDeadline && !cancelled)
        result.NetworkFailure = QStringLiteral("Not an HTTP reply");
    else if (tooLarge)
        result.NetworkFailure = QStringLiteral("Reply too large");
    else if (pastDeadline)
        result.NetworkFailure = QStringLiteral("Timed out");
    else if (cancelled)
        result.NetworkFailure = QStringLiteral("Cancelled");
    else
        result.NetworkFailure = NetworkFailure(*reply);
    reply->disconnect();
    delete reply;
    return result;
}
