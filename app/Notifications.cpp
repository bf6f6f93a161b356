/*
 * Talks to the desktop's notification service through plain method calls on the session bus. Probe
 * sends two independent asynchronous calls: the outcome of one becomes the caller's answer, the
 * reply to the other sets sBodyMarkup. DeliverNotification reads that flag to choose between raw
 * and escaped text, so it also works without a probe, then with escaping.
 */
#include "app/Notifications.h"

#include "app/App.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Whether the service reads the body as markup: -1 not known yet, 0 no, 1 yes.
int sBodyMarkup = -1;

void AskCapabilities(QDBusConnection bus, QObject* context) {
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("GetCapabilities"));
    // Owned by context: if that goes first, the reply is dropped and the flag stays as it was.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        // An error or the 5-second timeout leaves the flag alone, so an unknown service keeps
        // getting escaped text.
        if (!reply.isError())
            sBodyMarkup = reply.value().contains(QStringLiteral("body-markup")) ? 1 : 0;
    });
}
} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {}

void DesktopNotifications::Probe(QObject* context, std::function<void(bool)> done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Here done runs before Probe returns; otherwise it runs later, from the event loop.
        done(false);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
    // Nothing waits for this reply: a notification posted from done may still find -1.
    AskCapabilities(bus, context);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         RunGuarded([&] { done(!watcher->isError()); });
                     });
}

bool DesktopNotifications::DeliverNotification(const QString& title, const QString& text,
                                               const QString& icon) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vorn"));
    // The body carries entry titles and file names: where the service may read
    // it as markup (it says so, or has not said yet), they are escaped. The
    // summary is plain text to every service.
    const QString body = sBodyMarkup == 0 ? text : text.toHtmlEscaped();
    call << QStringLiteral("VORN") << uint(0) << icon << title << body << QStringList() << hints
         << int(-1);
    // Only queues the message without awaiting a reply, so true does not mean it was shown.
    return bus.send(call);
}
