/*
 * Starts a private D-Bus session bus and checks how desktop notifications behave on it, first with
 * no service and then with a fake one. The fake lives in the test's own process on a second, named
 * connection, so its slots run only while the test's waits let events through. It records what it
 * receives, and the test compares those records after each delivery. The bus address has to be in
 * the environment before anything here uses the session bus.
 */
#include "app/Notifications.h"
#include "tests/support/Waits.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

// The desktop's notification service, played on a private session bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One entry per call, as "application|summary|body"; Icons grows in step, so the same index in
    // both lists is the same call.
    QStringList Received;
    QStringList Icons;
public slots:
    // The parameter types form the D-Bus signature susssasa{sv}i, so even the unused ones must
    // stay for a call to match this slot.
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        Q_UNUSED(replacesId);
        Icons.append(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        Received.append(appName + QLatin1Char('|') + summary + QLatin1Char('|') + body);
        // The size is taken after the append, so ids run 1, 2, 3 and never 0, which the
        // notification specification rules out as an id.
        return uint(Received.size());
    }
    QStringList GetCapabilities() {
        return {QStringLiteral("body"), QStringLiteral("body-markup")};
    }
    // Qt sends the return value first and the reference parameters after it, so the reply is name,
    // vendor, version, specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
};

TEST(Notifications, PostedToTheDesktopServiceWhenItAnswers) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // Without forking, the daemon stays this QProcess's own child, and killing it at the end stops
    // the bus.
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    // Nobody serves notifications yet: no centre.
    {
        // Starts as true, so the check below passes only if the callback really reported false;
        // the second probe starts from false for the same reason.
        bool answered = true, called = false;
        DesktopNotifications::Probe(&bus, [&](bool available) {
            answered = available;
            called = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 10000)) << "the probe never answered";
        EXPECT_FALSE(answered);
    }

    QDBusConnection service =
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("fake"));
    FakeNotifications fake;
    // The object goes up before the name is claimed, so whoever sees the name finds the object
    // behind it.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

    bool answered = false, called = false;
    DesktopNotifications::Probe(&bus, [&](bool available) {
        answered = available;
        called = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 10000)) << "the probe never answered";
    EXPECT_TRUE(answered);

    DesktopNotifications centre;
    EXPECT_TRUE(centre.DeliverNotification(QStringLiteral("Upload complete."),
                                           QStringLiteral("Uploaded 2 file(s).")));
    ASSERT_TRUE(WaitForEqual([&] { return fake.Received.size(); }, 1, 10000))
        << "notifications received";
    EXPECT_EQ(fake.Received.first(), QStringLiteral("VORN|Upload complete.|Uploaded 2 file(s)."));

    // This service reads the body as markup: an entry's title in it is text.
    EXPECT_TRUE(centre.DeliverNotification(QStringLiteral("<b>Deployed</b>"),
                                           QStringLiteral("<i>A & B</i> deployed")));
    ASSERT_TRUE(WaitForEqual([&] { return fake.Received.size(); }, 2, 10000));
    // Only the body is escaped, & becoming &amp; and < becoming &lt;; the summary keeps its tags
    // as they were given.
    EXPECT_EQ(fake.Received.last(),
              QStringLiteral("VORN|<b>Deployed</b>|&lt;i&gt;A &amp; B&lt;/i&gt; deployed"));

    // A run that left something behind shows the warning icon.
    EXPECT_TRUE(centre.DeliverNotification(QStringLiteral("Nothing was uploaded."),
                                           QStringLiteral("Uploaded 0 of 1 files."),
                                           QStringLiteral("dialog-warning")));
    ASSERT_TRUE(WaitForEqual([&] { return fake.Received.size(); }, 3, 10000));
    EXPECT_EQ(fake.Icons, (QStringList{QString(), QString(), QStringLiteral("dialog-warning")}));

    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    bus.kill();
    bus.waitForFinished();
}

#include "NotificationsTest.moc"
