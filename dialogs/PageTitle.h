#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The title of a fetched web page, for the link text. The body is only read
// as text: nothing in it is run, loaded or fetched.
namespace PageTitle {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The page's character set: the "charset" parameter of the last Content-Type
// header (quotes and later parameters removed), else the charset that a
// <meta> element of the body declares; empty when neither names one.
QByteArray Charset(const Headers& headers, const QByteArray& body);

// The body as text: decoded by the charset when Qt knows it; otherwise valid
// UTF-8 is read as UTF-8 and anything else as windows-1252. An incomplete
// character at the very end (a body cut short) is dropped.
QString Decode(const QByteArray& body, const QByteArray& charset);

// The text between the end of the first <title ...> start tag (any letter
// case, attributes allowed) and the following </title>; empty when the page
// has no such element. Entities are decoded, control characters removed,
// every run of white space made one blank, the whole trimmed and cut to
// 300 characters.
QString FromText(const QString& page);

// The three steps above on a reply.
QString FromReply(const Headers& headers, const QByteArray& body);

// Whether a body (as far as it arrived) already holds the end of the title.
bool HasTitleEnd(const QByteArray& body);
// Whether reading can stop: the title has ended and so has the search for
// the page's charset: a <meta> naming one has come, or the head has ended
// (</head> or <body>). Pages often name their charset after the title.
bool ReadEnough(const QByteArray& body);

} // namespace PageTitle
