#include "dataapi/PageFetch.h"

#include <QAuthenticator>
#include <QDeadlineTimer>
#include <QEventLoop>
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

} // namespace

PageFetchResult FetchPage(const PageFetchRequest& request) {
    PageFetchResult result;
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
        url.setUserInfo(QString());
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
            stopped = true;
            reply->abort();
        };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
        timer.start(int(qMin<qint64>(deadline.remainingTime(), INT_MAX)));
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
            if (redirects >= request.MaxRedirects) {
                result.Failure = QStringLiteral("Too many redirects");
                return result;
            }
            url = url.resolved(location);
            continue;
        }
        // HTTP error statuses are replies; a failure is a connection that
        // gave no reply, or broke off before the body was whole.
        const QNetworkReply::NetworkError error = reply->error();
        const bool belowHTTP = error != QNetworkReply::NoError &&
                               (result.Status == 0 || error < QNetworkReply::ContentAccessDenied);
        if (!enough && belowHTTP)
            result.Failure = Failure(error, reply->errorString());
        return result;
    }
}
