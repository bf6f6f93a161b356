#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// What a deploy of an entry editor decides without its window: the entry
// object it sends, the revision fields, the date of its date fields, what of
// the server's reply it keeps, the explanation of a failure and the guard
// that keeps two requests of one editor apart. The editor supplies the texts
// (converted or not) and runs the request; these functions touch no control.
namespace Deploy {

// The pieces of the object that the editor reads from its controls.
struct Pieces {
    QString Title;              // plain text, never converted
    QString Body;               // Markdown, or the converter's HTML with the HTML format
    QString More;               // likewise
    bool MarkdownFormat = true; // "convertBreaks" is "markdown" only then
    QString Date;               // the client's date text; empty: the server dates the entry
    QString Status;             // "Draft", "Publish" or "Future"
    QString OGImageCF;          // empty: the blog has no og:image field
    QString OGImageID;
    QString OGImageURL;
};

// The og:image custom field's value. Empty id or address leave empty quotes.
QString OGImageMarkup(const QString& assetID, const QString& url);

// The og:image asset id and address read back from a custom field's value;
// both empty when the value is not in that form.
struct OGImage {
    QString ID;
    QString URL;
};
OGImage ParseOGImageMarkup(const QString& value);

// The object to send: `entry` with title, convertBreaks, body, more, date and
// status set, customFields replaced when the blog has an og:image field, and
// empty tags sent as an empty list (an older object may hold `{}`, which the
// server reads as "keep the tags"). Every other key keeps its value.
QJsonObject BuildEntry(QJsonObject entry, const Pieces& pieces);

// Adds what the request carries besides the entry: "save_revision" always and,
// for a new entry, the note it holds or `firstNote` when it holds none. An
// update sends its own note, if any, unchanged.
void AddRevisionFields(QJsonObject* entry, bool isNew, const QString& firstNote);

// The date of the two date fields "YYYY-MM-DD" and "HH:MM:SS" as the wall
// time of the editor's clock, `offset` seconds east of UTC (the blog's: the
// fields show it, whatever the machine's time zone). Each field must be a
// whole number and the six must form a real date in the years the server
// holds (EntryDates::kFirstYear to kLastYear); a field typed without its
// separators ("101500"), and a whole date and time typed into the date field
// (EntryDates::FieldsAsMeant), are read as the writer meant them. Any other text gives
// no date, so the deploy stops instead of sending one the user did not mean.
std::optional<QDateTime> DateFromFields(const QString& ymd, const QString& hms, int offset);

// `date` as the deploy's questions show one: in the clock `offset` seconds
// east of UTC, with that zone named as the blog's, or as this computer's
// where the blog's clock is not known (`blogClock` false).
QString DateWithZone(const QDateTime& date, int offset, bool blogClock);

// Why the two date fields give no date (DateFromFields), in a line for the
// writer: the field that is no three whole numbers, or the first of year,
// month, day, hour, minute and second that lies outside its range, with the
// number read. Empty when they form a date.
QString DateFieldsFault(const QString& ymd, const QString& hms);

// A date read from the fields before the blog's clock was known, placed in
// that clock once it is: a date the writer typed or picked keeps its wall
// time (the writer meant the blog's), any other its moment.
QDateTime InBlogClock(const QDateTime& date, bool typed, int blogOffset);
// The reply of a request that reached no server at all (refused, no such
// host): nothing of what follows it can reach one either.
bool Unreachable(const QJsonObject& reply);

// The editor's clock after a reply whose date is `replyDate`: the offset that
// date carries (the blog's), or nothing when the text carries none.
std::optional<int> ClockOfServerDate(const QString& replyDate);

// True when `sent` carried an og:image (an asset in the custom field of
// `basename`) and the server's reply holds no custom field of that basename:
// a server without that field drops it without a word.
bool OGImageNotKept(const QJsonObject& sent, const QJsonObject& reply, const QString& basename);

// The entry id of a reply: its "id" as a whole number above 0 that an
// editor can hold, sent as a number or as its decimal text. None for any
// other "id", or none at all.
std::optional<int> EntryIdOf(const QJsonObject& reply);
// True when the reply is the server's entry: it holds an id EntryIdOf reads.
// An "id" of another kind says nothing of what the server made.
bool Succeeded(const QJsonObject& reply);

// What a successful reply changes in the editor's entry object: its id,
// permalink, status, dates and basename; an excerpt is blanked when the user
// gave none (the server makes one up). The body and extended text stay the
// user's: the reply's are the server's rendering. The revision fields go.
QJsonObject TakeReply(QJsonObject entry, const QJsonObject& reply, bool userExcerpt);
// The same for an entry object that may have changed since `sent` went out
// (the metadata sheet saved during the deploy): a status, date, basename or
// excerpt that differs from the one sent is the user's newer choice and stays,
// and so does a revision note written meanwhile.
QJsonObject TakeReply(QJsonObject entry, const QJsonObject& sent, const QJsonObject& reply,
                      bool userExcerpt);

// Whether the server holds a newer version of the entry than the editor
// knew: its "modifiedDate" `server` is a later moment than `known`, the one
// the editor last had (from the open, its last deploy or its document). An
// empty or unreadable date on either side stops nothing.
bool ServerIsNewer(const QString& known, const QString& server);

// A reply that is no answer of the server's (a time-out, a dropped
// connection, a page that is no reply): whether a create went through is not
// known, and the server may hold the entry all the same.
bool OutcomeUnknown(const QJsonObject& reply);

// True when the reply is the user's own cancel of the request.
bool WasCancelled(const QJsonObject& reply);

// The creates of an editor whose outcome is unknown (from the first such one
// on, until a create or an update of a found entry goes through): the titles
// they carried and when the first went (UTC). Kept with the editor's document
// as `LostCreateToJson` writes it, so a reopened document still looks.
struct LostCreate {
    QStringList Titles;
    QDateTime Since;
};
QJsonObject LostCreateToJson(const LostCreate& lost);
// None for anything that is not such an object with a title and a date.
std::optional<LostCreate> LostCreateFromJson(const QJsonValue& value);
// `lost` with one more unknown create of `title` at `at`.
LostCreate AddLostCreate(const std::optional<LostCreate>& lost, const QString& title,
                         const QDateTime& at);

// What the next deploy looks for after a create whose outcome is unknown:
// this user's most recent entries whose title holds `title`.
QString LostCreateQuery(const QString& title);
// The entry of `items` (the reply to that query) that the create may have
// made: the same title, by the user `userID`, created no earlier than
// `since` (less a few minutes for the two clocks); the newest such. None
// when there is none.
std::optional<QJsonObject> FindLostCreate(const QJsonArray& items, const QString& title,
                                          const QString& userID, const QDateTime& since);
// Every such entry of `items`, newest first: each unknown create may have
// made one.
QList<QJsonObject> FindLostCreates(const QJsonArray& items, const QString& title,
                                   const QString& userID, const QDateTime& since);

// True when the server's entry holds the text of `sent`, an update whose
// reply never came: its title, body and extended text, line ends aside. A
// change on the server that is that update is the editor's own.
bool HoldsSentText(const QJsonObject& sent, const QJsonObject& server);

// What an update does before it replaces the server's entry, given the
// "modifiedDate" the editor knows (`known`), the reply to reading the entry
// just now (`current`) and the editor's own update whose reply never came:
// - Go: the server's version is the one the editor knew (or the editor's
//   own unanswered update), or a version the editor knew could not be read
//   (the update meets the same server);
// - AskNewer: the server's is newer than the one the editor knew;
// - AskUnknown: the editor knows no version (no readable date: a document
//   received from someone else or written by another program), so whatever
//   the server holds would be replaced unseen;
// - Unread: the editor knows no version and the server's could not be read.
enum class Replacing { Go, AskNewer, AskUnknown, Unread };
Replacing BeforeReplacing(const QString& known, const QJsonObject& current,
                          const std::optional<QJsonObject>& ownUpdate);

// The explanation of a failed reply: why it failed as every window words it
// (ErrorReason: the server's message and code, or the kind of network
// failure), else `fallback`.
QString ErrorDetail(const QJsonObject& reply, const QString& fallback);

// The settings an editor needs to build its client, as the keys the settings
// object lacks or holds empty; empty when a client can be built.
QStringList MissingClientSettings(const QJsonValue& settings);

// True when an entry that is on the server (`entryID` not 0) was deployed
// through `entryEndpoint` and the client would send it to another one: its id
// names another entry there, so nothing may be sent.
bool OtherEndpoint(int entryID, const QString& entryEndpoint, const QString& clientEndpoint);

// One editor's deploy guard. A deploy may start only when none is pending
// (from its start until its reply has been handled), and the request goes out
// no sooner than `Spacing` after the last reply: two requests closer than
// that can leave the published page stale on the server.
class Gate {
public:
    static constexpr qint64 Spacing = 2000; // milliseconds

    // False when a deploy is pending; otherwise marks one pending.
    bool TryStart();
    // Milliseconds to wait at `now` before the request may go out.
    qint64 WaitBeforeSend(qint64 now) const;
    // The deploy stopped before its request went out.
    void Abandon() { mPending = false; }
    // The reply of the pending deploy has been handled at `now`.
    void Finished(qint64 now);
    bool Pending() const { return mPending; }

private:
    bool mPending = false;
    std::optional<qint64> mLastReply;
};

} // namespace Deploy
