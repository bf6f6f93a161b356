#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the browser and the file manager while it lives: the
// addresses that VORN hands to the desktop (QDesktopServices::openUrl) for
// the given schemes are recorded instead of opened. The handlers are removed
// again when it goes.
//
//   UrlCatcher browser;                      // http and https
//   UrlCatcher files({QStringLiteral("file")});
//   ...
//   EXPECT_EQ(browser.Opened, QList<QUrl>{QUrl("https://example.test/")});
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList& schemes = {QStringLiteral("http"),
                                                      QStringLiteral("https")});
    ~UrlCatcher() override;

    // Every address handed over, in order.
    QList<QUrl> Opened;
    // The same, as text.
    QStringList OpenedTexts() const;

public slots:
    void Open(const QUrl& url);

private:
    QStringList mSchemes;
};
