/*
 * Asks the desktop for a screenshot over D-Bus and reports the outcome by one signal. Start
 * subscribes to the expected request path, then sends the call; the reply only confirms the path,
 * and the picture comes through OnResponse. Each way out goes through Finish, and mFinished is
 * never reset, so one object serves one request.
 */
#include "capture/PortalScreenshot.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>
#include <QUrl>

PortalScreenshot::PortalScreenshot(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), mBus(bus) {}

// The portal builds the path from the caller's bus name without its colon and with dots as
// underscores: ":1.42" and the token "t1" end in "request/1_42/t1".
QString PortalScreenshot::RequestPath(const QString& uniqueName, const QString& token) {
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/' + token;
}

// Keeps one subscription at a time; moving to another path drops the former one first.
void PortalScreenshot::Listen(const QString& path) {
    if (path == mListening)
        return;
    if (!mListening.isEmpty())
        mBus.disconnect(kService, mListening, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(uint, QVariantMap)));
    mListening = path;
    // Only the portal's own bus name may answer: a reply naming a file from
    // any other peer is never read.
    mBus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(OnResponse(uint, QVariantMap)));
}

void PortalScreenshot::Start(bool interactive, const QString& parentWindow) {
    if (!mBus.isConnected()) {
        Finish(Outcome::NoPortal);
        return;
    }
    const QString token = QStringLiteral("vorn%1").arg(QRandomGenerator::global()->generate64(), 16,
                                                       16, QLatin1Char('0'));
    // Listen before calling, so a quick answer is not missed.
    Listen(RequestPath(mBus.baseService(), token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), interactive);
    options.insert(QStringLiteral("modal"), true);
    call << parentWindow << options;
    // The timeout of -1 is the bus library's default and covers just the reply with the request
    // path, not the time the user takes to choose.
    auto* watcher = new QDBusPendingCallWatcher(mBus.asyncCall(call, -1), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    Finish(Outcome::NoPortal);
                    return;
                }
                // An older portal may name another path than the one asked for.
                Listen(reply.value().path());
            });
}

void PortalScreenshot::OnResponse(uint response, const QVariantMap& results) {
    if (response == 1) {
        Finish(Outcome::Cancelled);
        return;
    }
    if (response != 0) {
        Finish(Outcome::Failed);
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    // A missing uri gives an empty QUrl, which is no local file, and so ends as Failed.
    if (!uri.isLocalFile()) {
        Finish(Outcome::Failed);
        return;
    }
    Finish(Outcome::Taken, uri.toLocalFile());
}

void PortalScreenshot::Finish(Outcome outcome, const QString& file) {
    if (mFinished)
        return;
    mFinished = true;
    // mListening keeps its path here, so a call reply that arrives after the Response finds the
    // same path in Listen and does not subscribe again.
    if (!mListening.isEmpty())
        mBus.disconnect(kService, mListening, kRequestInterface, QStringLiteral("Response"), this,
                        SLOT(OnResponse(uint, QVariantMap)));
    emit Finished(outcome, file);
}
