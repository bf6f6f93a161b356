/*
 * Fetches a page with one request per redirect step, waiting for each in an event loop of its own.
 * The handlers in FetchPage share the round's local flags: one that has seen enough, or run out of
 * time, calls stop, whose abort finishes the reply and so quits the loop. The code after the loop
 * then decides from the flags whether to follow, fail or return. HostScope and RedirectAllowed
 * judge a redirect's target before the next round begins.
 */
#include "dataapi/PageFetch.h"

#include <QAuthenticator>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <climits>
#include <memory>

namespace {

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The common failures get fixed texts; any other keeps the text that Qt gave the reply.
QString Failure(QNetworkReply::NetworkError error, const QString& text) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Timed out");
    default:
        return text;
    }
}

int AddressScope(const QHostAddress& given) {
    QHostAddress address = given;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped); // also an IPv4-mapped IPv6 one
    if (mapped)
        address = QHostAddress(v4);
    if (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4) ||
        address == QHostAddress(QHostAddress::AnyIPv6))
        return 2;
    static const char* const kNear[] = {"0.0.0.0/8",      "10.0.0.0/8",    "100.64.0.0/10",
                                        "169.254.0.0/16", "172.16.0.0/12", "192.168.0.0/16",
                                        "fc00::/7",       "fe80::/10"};
    for (const char* subnet : kNear)
        if (address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet))))
            return 1;
    return 0;
}

} // namespace

int HostScope(const QString& host) {
    QString name = host;
    // QHostAddress parses an IPv6 literal without brackets. A literal is judged directly, with no
    // lookup.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    const QHostAddress literal(name);
    if (!literal.isNull())
        return AddressScope(literal);
    int scope = 0;
    for (const QHostAddress& address : QHostInfo::fromName(name).addresses())
        scope = qMax(scope, AddressScope(address));
    return scope;
}

bool RedirectAllowed(const QUrl& from, const QUrl& to) {
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    // The same host needs no lookup, and a server on the local network may redirect within itself.
    if (from.host().compare(to.host(), Qt::CaseInsensitive) == 0)
        return true;
    // From scope 1 to scope 2 is refused, since 2 <= 1 is false; from 1 to 0 is followed.
    return HostScope(to.host()) <= HostScope(from.host());
}

PageFetchResult FetchPage(const PageFetchRequest& request) {
    PageFetchResult result;
    // Started once, before the rounds, so a redirect does not renew the time.
    const QDeadlineTimer deadline(qMax(0, request.DeadlineMs));
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setAutoDeleteReplies(false);

    QUrl url = request.Url;
    for (int redirects = 0;; ++redirects) {
        if (!IsWebAddress(url)) {
            result.Failure = QStringLiteral("Not an http or https address");
            return result;
        }
        // Repeated in each round, because a redirect's target can carry a user name as well.
        url.setUserInfo(QString());
        // Drops the status, headers and body of the redirect before, so they cannot mix with this
        // reply's.
        result = PageFetchResult();
        result.FinalUrl = url;

        QNetworkRequest netRequest(url);
        netRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                QNetworkRequest::Manual);
        netRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                QNetworkRequest::Manual);
        netRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                                QNetworkRequest::Manual);
        netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                QNetworkRequest::AlwaysNetwork);
        netRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        netRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        std::unique_ptr<QNetworkReply> reply(manager.get(netRequest));

        QEventLoop loop;
        bool enough = false;
        bool timedOut = false;
        bool stopped = false;
        QUrl location;
        auto stop = [&] {
            if (stopped)
                return;
            // Set before abort, which emits finished while it runs: a handler called from then on
            // leaves the result alone.
            stopped = true;
            reply->abort();
        };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A redirect is taken from the headers, without waiting for its body. A redirect
            // status that names no target is read on like an ordinary page.
            if (IsRedirect(status)) {
                location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
                if (location.isEmpty())
                    location = QUrl(QString::fromLatin1(reply->rawHeader("Location")));
                if (!location.isEmpty()) {
                    enough = true;
                    stop();
                }
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            if (stopped)
                return;
            // With MaxBody at 1048576 and 1048000 bytes held, at most 576 more are read, however
            // much has arrived.
            const qint64 room = request.MaxBody - result.Body.size();
            result.Body += reply->read(qMax<qint64>(0, room));
            if (result.Body.size() >= request.MaxBody ||
                (request.Enough && request.Enough(result.Body))) {
                enough = true;
                stop();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Credentials asked for are never given: the request fails.
        QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired, &loop,
                         [](QNetworkReply* asking, QAuthenticator*) { asking->abort(); });
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            if (stopped)
                return;
            timedOut = true;
            stop();
        });
        // Each round gets only what is left of the deadline. Once that is 0, the timer fires as
        // soon as the loop runs.
        timer.start(int(qMin<qint64>(deadline.remainingTime(), INT_MAX)));
        // A quit before exec has no effect, so a reply that has already finished would leave the
        // loop waiting for a signal that is past.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        timer.stop();
        QObject::disconnect(&manager, nullptr, &loop, nullptr);

        result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.Headers = reply->rawHeaderPairs();
        if (timedOut) {
            result.Failure = QStringLiteral("Timed out");
            return result;
        }
        if (!location.isEmpty()) {
            // With MaxRedirects at 5, rounds 0 to 4 may redirect and round 5 may not: at most six
            // requests are sent.
            if (redirects >= request.MaxRedirects) {
                result.Failure = QStringLiteral("Too many redirects");
                return result;
            }
            // The target may be relative, so it is resolved against the address just fetched. Its
            // scheme is tested at the top of the next round.
            const QUrl next = url.resolved(location);
            if (!RedirectAllowed(url, next)) {
                result.Failure = QStringLiteral("Redirect refused");
                return result;
            }
            url = next;
            continue;
        }
        // HTTP error statuses are replies; a failure is a connection that
        // gave no reply, or broke off before the body was whole.
        const QNetworkReply::NetworkError error = reply->error();
        // Qt's connection and proxy errors lie below ContentAccessDenied. A 404 arrives as
        // ContentNotFoundError, above it, with status 404, and so is no failure.
        const bool belowHTTP = error != QNetworkReply::NoError &&
                               (result.Status == 0 || error < QNetworkReply::ContentAccessDenied);
        // Our own abort also leaves a cancellation error, which counts as below HTTP; enough keeps
        // a deliberate stop from being reported as a failure.
        if (!enough && belowHTTP)
            result.Failure = Failure(error, reply->errorString());
        return result;
    }
}
