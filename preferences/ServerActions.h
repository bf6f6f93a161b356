#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

// What the settings window asks of the server and of the admin script, without
// the window: the connection test's preconditions, the complete blog list, the
// blog menu's rows and the admin-screen addresses.
namespace ServerActions {

// The connection test needs a saved endpoint, user name and password.
bool HasConnectionSettings(const QString& endpoint, const QString& username,
                           const QString& password);

// The note of a connection test that signed in: the token label with a fixed
// row of "•" in place of the token (which is never shown, not even its
// length), and below it the time the sign-in expires (seconds since the epoch,
// shown in local time in the locale's short form).
struct SignInNote {
    QString Message;
    QString Detail;
};
inline constexpr int kMaskedTokenLength = 8;
SignInNote SignInNoteFor(qint64 expiresEpoch, const QLocale& locale);

// The blog list of the signed-in user. Fetch requests one page of sites with the
// given query ("" for the first page) and returns the parsed reply. A server
// that pages its reply ("totalResults" above the items received) is asked for the
// following pages until every blog is in. Ok is false when a reply has no
// "items", or when an element is not a blog object with "id", "name" and
// "class": the list is then not to be used.
struct BlogList {
    bool Ok = false;
    QJsonArray Items;
};
using SitesFetcher = std::function<QJsonObject(const QString& query)>;
BlogList LoadAllBlogs(const SitesFetcher& fetch);

// A blog object's id as text (a number in decimal, a text as it is).
QString BlogIdText(const QJsonValue& id);
// The blog menu's row for a blog: name + " (" + class + ")".
QString BlogRowText(const QJsonObject& blog);
// Whether the element is a blog object the menu can show.
bool IsBlogObject(const QJsonValue& element);

// Whether a blog object's id names the blog id the settings or the field
// hold. Blog ids are numbers: "02" names blog 2, as the server reads it. An id
// that is no whole number on either side is compared as text, ignoring case.
bool IsBlogId(const QJsonValue& id, const QString& blogID);

// The blog of a loaded list whose id is the saved blog id (IsBlogId), or
// none. A list from the saved server names the saved blog: its name is the
// one that window titles show after " - ".
std::optional<QJsonObject> SavedBlogIn(const QJsonArray& items, const QString& blogID);

// The admin screen for the panel shown (0 General ... 7 Entry): the base itself
// for General, the blog list for Blogs, the entry list for Entry and the asset
// list for the others, with "&blog_id=" and the saved blog id (0 when empty).
// Empty when no admin script is saved.
QString AdminScreenURL(const QString& adminCGI, const QString& blogID, int panel);

} // namespace ServerActions
