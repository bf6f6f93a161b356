#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

// The addresses and texts of the view and share commands of an entry editor,
// without its window.
namespace Share {

// The published page of the entry object: its "permalink" while its status
// is "Publish" (any letter case), else empty.
QString PublishedPage(const QJsonValue& entry);

// The entry's screen in the administration script, or empty when the entry
// has no id, there is no script address or the blog id is 0.
QString AdminScreen(const QJsonValue& entry, const QJsonValue& settings, int blogID);

// What the share menu puts on the clipboard.
QString LinkText(const QString& link);
QString TitleAndLinkText(const QString& title, const QString& link);

// A new mail with the title as its subject and the address as its body; both
// percent-encoded, "+" and "&" included, so a mail program reads them whole.
QUrl MailTo(const QString& title, const QString& link);

// True for the addresses the browser may be asked to open: http and https.
bool Openable(const QUrl& url);

} // namespace Share
