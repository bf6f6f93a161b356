#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The desktop's user-notification service (org.freedesktop.Notifications on
// the session bus). Notifications are shown at once, also while VORN is the
// active application; clicking one does nothing in VORN.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QObject* parent = nullptr);

    // Asks the service whether it answers; calls `done` on the main thread with
    // the answer. Never blocks.
    static void Probe(QObject* context, std::function<void(bool available)> done);

    // Posts one notification with a title and a text, both shown as plain
    // text: the text is escaped unless the service has said (in its answer
    // to Probe's capability question) that it does not read markup. False
    // when the bus refused the message. `icon`: a desktop icon name shown
    // with it (a warning for a run that did not do all it was asked); empty:
    // the one of VORN's desktop entry.
    bool DeliverNotification(const QString& title, const QString& text,
                             const QString& icon = QString());
};
