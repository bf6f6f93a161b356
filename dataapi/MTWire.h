#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Where the application's entry and asset objects meet what a Movable Type
// server reads and writes. The rest of the application keeps the objects it
// knows; only these functions know the server's own members:
// - entries are sent with "format" (the text format) and "categories" next to
//   "convertBreaks" and "categoryId"/"categoryIds", and read back with
//   "convertBreaks" and the category ids derived from them;
// - entry and asset operations run on version 2 or later (version 1 has no
//   text format, so a Markdown entry written there would be stored as rich
//   text); the sign-in keeps the account's version, and its token serves
//   every version;
// - entry reads and writes ask for the stored source (noTextFilter=1), and
//   reads for "categories" wherever they ask for "categoryId";
// - images are listed through /assets?class=image;
// - error messages lose the trailing line feed that the server puts there;
// - a refused token is an error reply with the code 401; asset objects get "file_name",
// "image_width",
//   "image_height" and "icon_url" filled from "filename" and "meta";
// - ids are read as text whether they arrive as text or as numbers.
namespace MTWire {

// "v3" gives 3; anything without a number gives 1.
int VersionNumber(const QString& apiVersion);
// The API version that entry and asset operations use: the setting, at
// least "v2".
QString ContentVersion(const QString& apiVersion);

// An id as decimal text, whether it came as a number or as text; empty when
// there is none.
QString IdText(const QJsonValue& value);

// The clock of a site, from its resource's "timezone" ("+09:00", "-05:30";
// version 2 and later send it): seconds east of UTC. Nothing when the site
// carries none or it is not in that form.
std::optional<int> SiteClock(const QJsonObject& site);

// Adds "format" and "categories" to an entry object that is about to be sent.
void EntryToServer(QJsonObject& entry);
// Fills "convertBreaks", "categoryId" and "categoryIds" of an entry object
// that came from the server where the reply lacks them.
void EntryFromServer(QJsonObject& entry);
// The same for a reply: a single entry or a list envelope; error replies stay.
QJsonObject EntryReplyFromServer(QJsonObject reply);
// The path (with query) of an entry read on version 2 or later.
QString EntryReadPath(const QString& path);

// The reply object of a body that may hold JSON: nothing when it does not
// parse as a JSON object (a proxy's HTML page, a body cut short, an array).
// An error reply comes through ErrorFromServer.
std::optional<QJsonObject> ParseReply(const QByteArray& body);
// An error reply with its "message" freed of trailing line breaks.
QJsonObject ErrorFromServer(QJsonObject reply);
// True for an error reply whose code, number or text, is 401.
bool IsRefusedToken(const QJsonObject& reply);

// Fills the application's asset members from the server's.
void AssetFromServer(QJsonObject& asset);
QJsonObject AssetReplyFromServer(QJsonObject reply);

// The file name of an upload as it goes into the part header: UTF-8 text
// without double quotes, CR or LF.
QString UploadFileName(const QString& name);

} // namespace MTWire
