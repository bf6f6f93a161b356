#include "dataapi/HttpExchange.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QVariant>

#include <climits>

namespace {

// Connection and protocol failures; HTTP error statuses are replies, not
// failures of the network.
QString NetworkFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return {};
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

} // namespace

HttpExchangeResult HttpExchange(HttpExchangeRequest request) {
    HttpExchangeResult result;
    const QString scheme = request.Url.scheme().toLower();
    if (!request.Url.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        delete request.Multipart;
        result.NetworkFailure = QStringLiteral("Not an http or https address");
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
    if (request.Multipart) {
        reply = manager.post(netRequest, request.Multipart);
        request.Multipart->setParent(reply);
    } else if (request.Method == "POST") {
        if (request.Body.isEmpty())
            reply = manager.sendCustomRequest(netRequest, "POST");
        else
            reply = manager.post(netRequest, request.Body);
    } else {
        reply = manager.get(netRequest);
    }

    QEventLoop loop;
    bool tooLarge = false;
    bool pastDeadline = false;
    qint64 received = 0;
    auto stop = [&](bool* why) {
        if (tooLarge || pastDeadline)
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
        if (!tooLarge && !pastDeadline && !take() && received > request.MaxBody)
            stop(&tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(&pastDeadline); });
    deadline.start(request.DeadlineMs > 0 ? request.DeadlineMs : HttpLimits::kApiDeadlineMs);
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

    // What is left once the reply finished (readyRead may not have run for it).
    while (!tooLarge && !pastDeadline && reply->isOpen() && reply->bytesAvailable() > 0) {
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
    if (tooLarge)
        result.NetworkFailure = QStringLiteral("Reply too large");
    else if (pastDeadline)
        result.NetworkFailure = QStringLiteral("Timed out");
    else
        result.NetworkFailure = NetworkFailure(*reply);
    reply->disconnect();
    delete reply;
    return result;
}
