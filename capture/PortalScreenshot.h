#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One request to the desktop's screenshot portal
// (org.freedesktop.portal.Screenshot at /org/freedesktop/portal/desktop): the
// call with a handle token of our own, then the Request's Response signal,
// taken only from the portal's own bus name. It ends with exactly one
// Finished.
class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Taken,     // the portal wrote a picture: File is its local path (the portal's; not ours to
                   // remove)
        Cancelled, // the user cancelled
        NoPortal,  // no screenshot portal answered the call
        Failed,    // the portal ended the request some other way
    };
    Q_ENUM(Outcome)

    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
    static inline const QString kRequestInterface =
        QStringLiteral("org.freedesktop.portal.Request");

    explicit PortalScreenshot(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
    // `interactive`: the portal lets the user choose what to take.
    // `parentWindow`: the portal's window identifier ("x11:<hex id>"), or empty.
    void Start(bool interactive, const QString& parentWindow = QString());

    // The request path the portal will use for a handle token on this bus.
    static QString RequestPath(const QString& uniqueName, const QString& token);

signals:
    void Finished(PortalScreenshot::Outcome outcome, const QString& file);

private slots:
    void OnResponse(uint response, const QVariantMap& results);

private:
    void Listen(const QString& path);
    void Finish(Outcome outcome, const QString& file = QString());
    QDBusConnection mBus;
    QString mListening;
    bool mFinished = false;
};
