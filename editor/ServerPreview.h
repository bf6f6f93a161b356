#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The server's own preview of an entry: the form the administration script's
// preview mode reads, the address of the preview page in its reply, and the
// exchange with its one retry when the script refuses the stored password.
// The editor shows the page in a sheet or the browser (EditEntryPreview.cpp).
namespace ServerPreview {

using Pairs = QList<QPair<QString, QString>>;

// What the form is made of: the editor's texts and fields and the account.
struct Entry {
    QString BodyText;  // the body area's text, title line first
    QString MoreText;  // the extended text
    QJsonValue Object; // the entry object, or null
    QString DateText;  // the date field, YYYY-MM-DD
    QString TimeText;  // the time field, HH:MM:SS
    int BlogID = 0;
    QString OGImageCF; // the blog's og:image field basename; empty: none
    QString OGImageID;
    QString OGImageURL;
};

struct Account {
    QString AdminCGI; // the administration script's address
    QString Username;
    // The sign-in password, or empty when it is not known: settings of Data
    // API v3 and later hold the Web Services password, which the script
    // refuses (and counts as a failed sign-in).
    QString Password;
};

// The sign-in password as far as the settings know it: the stored password
// of a v1 or v2 account (they sign in with it), else empty.
QString StoredSignInPassword(const QString& apiVersion, const QString& storedPassword);

// The form's pairs, in order. The texts go as Markdown whatever the deploy
// format; "tags" and "category_ids" are joined with "," (the primary category
// first and no id twice); a list stored as an empty object counts as empty.
Pairs Form(const Entry& entry, const Account& account);
// The form's pairs encoded as an HTML form body (blanks as "+", and "+",
// "&" and "=" escaped).
QByteArray Encode(const Pairs& pairs);

// The preview address in the script's reply: the Location of a redirect,
// resolved against the script's address; else the src of the first iframe of
// a page; else none.
QString PreviewAddress(int status, const QByteArray& location, const QByteArray& body,
                       const QUrl& adminCGI);
// The script's page for a refused sign-in.
bool IsInvalidLogin(const QByteArray& body);

// The exchange's steps, as seams.
struct Reply {
    int Status = 0;
    QByteArray Location;
    QByteArray Body;
    QString NetworkFailure;
};
// Posts the form to the script over HTTP (the Post step outside tests).
Reply PostForm(const QUrl& url, const QByteArray& body);
struct Steps {
    std::function<Reply(const QUrl& url, const QByteArray& body)> Post;
    // Asks for the sign-in password once; none when the user cancels.
    std::function<std::optional<QString>(const QString& username)> AskPassword;
};

struct Outcome {
    QString Address; // empty when there is none
    QString Error;   // why there is none (empty when Address is set)
    bool LoginRefused = false;
    bool Cancelled = false; // the user cancelled the question: nothing was sent
    // The password the script took after the prompt (kept in memory by the
    // caller for later previews); empty when the stored one did.
    QString AcceptedPassword;
};
// Posts the form with the account's sign-in password; without one it asks
// first, so no password of the other kind is ever sent. On "Invalid login."
// it asks once more and tries again with the answer.
Outcome Request(const Entry& entry, const Account& account, const Steps& steps);

} // namespace ServerPreview
