/*
 * Collects desktop URL requests: QDesktopServices calls the slot by the name "Open", so a rename
 * stops delivery, and the kept schemes let the destructor unregister the same handlers.
 */
#include "tests/support/UrlCatcher.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher(const QStringList& schemes) : mSchemes(schemes) {
    for (const QString& scheme : mSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "Open");
}

UrlCatcher::~UrlCatcher() {
    for (const QString& scheme : mSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

QStringList UrlCatcher::OpenedTexts() const {
    QStringList texts;
    for (const QUrl& url : Opened)
        texts.append(url.toString());
    return texts;
}

void UrlCatcher::Open(const QUrl& url) {
    Opened.append(url);
}
