/*
 * Talks to a Data API server over HTTP: signs in, reads and writes entries, sites, users and
 * assets, and gives the answers back as JSON objects. A call builds a path or form fields,
 * Authorized finds or fetches a token and runs the send, HandleReply parses the body and records
 * an error, and MTWire converts entry and asset replies for the caller. The token, its expiry, the
 * last error and the MIME table are guarded by mLock, which is not held while a request runs.
 * AssetOptions is used up by the next upload that names a file.
 */
#include "dataapi/DataApiClient.h"

#include "dataapi/FormEncoding.h"
#include "dataapi/HttpExchange.h"
#include "dataapi/JsonText.h"
#include "dataapi/MTWire.h"
#include "dataapi/MultipartBody.h"
#include "platform/HandedFiles.h"
#include "platform/OutsideNumbers.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrl>

#include <cmath>
#include <limits>
#include <memory>

QHash<QString, QString> BuildMimeTable();

namespace {

const QByteArray kBoundary = QByteArrayLiteral("--------0xKhTmLbOuNdArY");

// The header line of an authenticated request; an empty token still goes.
QPair<QByteArray, QByteArray> AuthorizationHeader(const QString& token) {
    return {QByteArrayLiteral("X-MT-Authorization"),
            QByteArrayLiteral("MTAuth accessToken=") + token.toUtf8()};
}

QString WithLeadingSlash(const QString& path) {
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// A query that is the plain decimal text of a number: "125" but not "0125",
// "+125", " 125" or "125a".
bool IsIdQuery(const QString& query) {
    bool ok = false;
    const qlonglong number = query.toLongLong(&ok);
    // Printing the number back and comparing rejects each spelling but the plain one. A number
    // beyond 64 bits fails the parse and is therefore treated as a query string.
    return ok && QString::number(number) == query;
}

// A text as it is, null as empty text, anything else as its JSON text.
QString ValueText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return {};
    return QString::fromUtf8(JSONText(value));
}

// A send that failed this way went to no server, so sending the file again
// cannot make a second asset.
bool NeverReachedServer(const QString& networkFailure) {
    // These are compared as exact text and must stay equal to what HttpExchange reports. Another
    // text, or an empty one, counts as possibly delivered.
    return networkFailure == QLatin1String("Connection refused") ||
           networkFailure == QLatin1String("Host not found");
}

// Used for names that go into a part's Content-Disposition header, where a line break would end
// the header line early.
QByteArray WithoutLineBreaks(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out.toUtf8();
}

// True when the needle occurs in the file, read in pieces from its start.
bool FileContains(QFile& file, const QByteArray& needle) {
    constexpr qint64 kPiece = 1 << 20;
    QByteArray window;
    file.seek(0);
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPiece);
        // An empty read before the end means a read error; without this exit the loop would never
        // finish.
        if (piece.isEmpty())
            break;
        window += piece;
        if (window.contains(needle)) {
            file.seek(0);
            return true;
        }
        // Keeps one byte less than the needle, so a match across two pieces is still found. For a
        // needle of 23 bytes, 22 stay: if 10 of its bytes end one piece, they are there when the
        // other 13 arrive.
        window = window.right(needle.size() - 1);
    }
    // Rewound on both ways out, because Upload streams the file from this same handle afterwards.
    file.seek(0);
    return false;
}

} // namespace

DataApiClient::DataApiClient() {
    InitRequest();
}

DataApiClient::~DataApiClient() = default;

// Returns a copy made under the lock, so a request on another thread cannot change it while the
// caller reads it.
std::optional<QJsonObject> DataApiClient::LastErrorCode() const {
    QMutexLocker locker(&mLock);
    return mLastErrorCode;
}

QString DataApiClient::AccessToken() const {
    QMutexLocker locker(&mLock);
    return mAccessToken;
}

qint32 DataApiClient::TokenExpires() const {
    QMutexLocker locker(&mLock);
    return mTokenExpires;
}

QString DataApiClient::ScriptAddress() const {
    return CGIPath + DataAPIScript;
}

QString DataApiClient::APIBase() const {
    return ScriptAddress() + QLatin1Char('/') + APIVersion;
}

// The address for entries and assets, whose version MTWire derives from APIVersion. Sign-in, Get,
// Post and the upload of a new file use APIBase instead.
QString DataApiClient::ContentBase() const {
    return ScriptAddress() + QLatin1Char('/') + MTWire::ContentVersion(APIVersion);
}

// Forgets the previous failure. It runs before each attempt, so LastErrorCode speaks of the latest
// request and not of an earlier one.
void DataApiClient::InitRequest() {
    QMutexLocker locker(&mLock);
    mLastErrorCode.reset();
}

void DataApiClient::SetLastError(const QJsonObject& error) {
    QMutexLocker locker(&mLock);
    mLastErrorCode = error;
}

// Has the shape callers look for in a server's error reply, an "error" object with code and
// message. The code is the text "500", not a number.
QJsonObject DataApiClient::UnkownError() {
    return QJsonObject{{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("code"), QStringLiteral("500")},
                                    {QStringLiteral("message"), QStringLiteral("Unknown")}}}};
}

// Passes a reply through only when its "error" is an object; with {"error": "x"} or no error at
// all, the caller gets the unknown error instead.
QJsonObject DataApiClient::FailureOf(const QJsonObject& reply) {
    return reply.value(QStringLiteral("error")).isObject() ? reply : UnkownError();
}

// A cheap first sieve, not a parse: a web page with a brace in it passes here and is left to
// MTWire::ParseReply in toJSONItem.
bool DataApiClient::CheckJSON(const QByteArray& text) {
    return !text.isEmpty() && (text.contains('{') || text.contains('['));
}

// Builds the unknown error with the one detail that is known, stores it as the last error and
// returns it. A network failure goes before the status: a refused connection gives "network", a
// 502 without JSON gives "status" 502, and a 200 with an empty body gives neither.
QJsonObject DataApiClient::RecordUnknownError(const QString& networkFailure, int status) {
    QJsonObject error = UnkownError();
    QJsonObject inner = error.value(QStringLiteral("error")).toObject();
    if (!networkFailure.isEmpty())
        inner.insert(QStringLiteral("network"), networkFailure);
    else if (status != 0 && (status < 200 || status > 299))
        inner.insert(QStringLiteral("status"), status);
    // toObject() returned a copy, so the changed inner object has to be put back.
    error.insert(QStringLiteral("error"), inner);
    SetLastError(error);
    return error;
}

QJsonObject DataApiClient::toJSONItem(const QByteArray& text, const QString& networkFailure,
                                      int status) {
    // A reply that only looks like JSON (a proxy's HTML error page, a body cut
    // by a time-out) is no reply the caller can use: it counts as unknown.
    const std::optional<QJsonObject> reply = MTWire::ParseReply(text);
    if (!reply) {
        // A success whose JSON ends early: the answer came and was cut off.
        const bool cutShort = networkFailure.isEmpty() && status >= 200 && status < 300;
        return RecordUnknownError(cutShort ? QStringLiteral("Cut short") : networkFailure, status);
    }
    // An error reply is both recorded and returned, so callers can test the object for "error"
    // without asking LastErrorCode.
    if (reply->contains(QStringLiteral("error")))
        SetLastError(*reply);
    return *reply;
}

QJsonObject DataApiClient::HandleReply(const HttpExchangeResult& result) {
    if (!CheckJSON(result.Body))
        return RecordUnknownError(result.NetworkFailure, result.Status);
    return toJSONItem(result.Body, result.NetworkFailure, result.Status);
}

qint32 DataApiClient::GetEpoc(const std::optional<QDateTime>& date) {
    const qint64 seconds = date ? date->toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
    // Held to the 32-bit range: anything later than 2147483647 seconds gives that maximum and does
    // not wrap to a negative time.
    return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), seconds,
                         qint64(std::numeric_limits<qint32>::max())));
}

// ---------------------------------------------------------------- sign-in

QString DataApiClient::Authentication() {
    const HttpRequestScope request(RequestDeadlineMs);
    // An empty text means that the sign-in failed; the reason is then in LastErrorCode.
    return SignIn().Token;
}

// Posts the credentials as a form without an authorization header. The result holds either a token
// or the failure, and the shared token changes only on success, so a failed sign-in leaves the
// earlier one in place.
DataApiClient::SignInResult DataApiClient::SignIn() {
    InitRequest();
    const FormFields fields{
        {QStringLiteral("username"), UserName},
        {QStringLiteral("password"), Password},
        {QStringLiteral("remember"), AuthRemember ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("clientId"), ClientID}};
    const QJsonObject reply = HandleReply(
        SendForm(APIBase() + QStringLiteral("/authentication"), fields, nullptr, AuthTimeout));
    if (reply.contains(QStringLiteral("error")))
        return {{}, reply};
    if (!reply.contains(QStringLiteral("accessToken"))) {
        // Neither a token nor an error came: the reply as it stands becomes the last error and the
        // failure.
        SetLastError(reply);
        return {{}, reply};
    }
    const QString token = reply.value(QStringLiteral("accessToken")).toString();
    // A reply without a lifetime gives a token that is not reused.
    // Held to 32 bits before the clock is added, so the sum cannot overflow.
    const qint64 lifetime = OutsideNumbers::Clamped<qint64>(
        reply.value(QStringLiteral("expiresIn")).toDouble(), std::numeric_limits<qint32>::min(),
        std::numeric_limits<qint32>::max());
    // With expiresIn 3600 at clock 1000000 the token expires at 1003600. Without a lifetime the
    // expiry is the present second, which KeptToken already rejects. The lower bound, -1, is the
    // mark for no expiry time.
    const qint64 expires = qBound(qint64(-1), qint64(GetEpoc()) + lifetime,
                                  qint64(std::numeric_limits<qint32>::max()));
    // Taken only after the network part, so other threads are not held up by a slow server. If two
    // threads sign in together, the token stored last is kept.
    QMutexLocker locker(&mLock);
    mAccessToken = token;
    mTokenExpires = qint32(expires);
    return {token, {}};
}

QString DataApiClient::KeptToken() const {
    QMutexLocker locker(&mLock);
    // The comparison is strict: in the very second of its expiry a token is no longer handed out.
    if (mTokenExpires != -1 && GetEpoc() < mTokenExpires && !mAccessToken.isEmpty())
        return mAccessToken;
    return {};
}

// Returns the kept token, or signs in for a new one; `kept` tells which of the two happened. An
// empty result with `kept` false means that the sign-in failed.
QString DataApiClient::GetToken(bool* kept) {
    const QString token = KeptToken();
    if (kept)
        *kept = !token.isEmpty();
    if (!token.isEmpty())
        return token;
    return Authentication();
}

void DataApiClient::DropToken(const QString& token) {
    QMutexLocker locker(&mLock);
    // Another thread may have signed in meanwhile; its token stays.
    if (mAccessToken == token) {
        mAccessToken.clear();
        mTokenExpires = -1;
    }
}

// Runs `send` with a valid token, at most twice. `send` must therefore build its request anew on
// each call and not use up what it captured. `signInFailed` becomes true only when a sign-in gave
// no token, so a caller can tell that from a refusal of the request itself.
QJsonObject DataApiClient::Authorized(const std::function<HttpExchangeResult(const QString&)>& send,
                                      int deadlineMs, bool* signInFailed) {
    const HttpRequestScope request(deadlineMs > 0 ? deadlineMs : RequestDeadlineMs);
    if (signInFailed)
        *signInFailed = false;
    const auto failed = [signInFailed](const QJsonObject& failure) {
        if (signInFailed)
            *signInFailed = true;
        return failure;
    };
    bool kept = false;
    QString token = KeptToken();
    if (token.isEmpty()) {
        // A sign-in that failed or gave up sends nothing else: a request
        // without a token would only be refused, and a write might still
        // reach a server that answers no one in time.
        const SignInResult signIn = SignIn();
        if (signIn.Token.isEmpty())
            return failed(signIn.Failure);
        token = signIn.Token;
    } else {
        kept = true;
    }
    // SignIn and the request share one last error; it is cleared here so that only the request's
    // own outcome remains.
    InitRequest();
    const QJsonObject reply = HandleReply(send(token));
    // A refusal of a token fetched a moment ago is returned as it is, since another sign-in could
    // hardly do better. Only a kept token earns the second attempt.
    if (!kept || !MTWire::IsRefusedToken(reply))
        return reply;
    // The server no longer takes a token that our clock still counts as
    // valid (signed out on the server, or its clock runs ahead): one new
    // sign-in and one more attempt, never more.
    DropToken(token);
    const SignInResult fresh = SignIn();
    if (fresh.Token.isEmpty())
        return failed(fresh.Failure);
    // Removes the refusal recorded by the first attempt; otherwise a successful repeat would still
    // leave an error behind.
    InitRequest();
    return HandleReply(send(fresh.Token));
}

// ---------------------------------------------------------------- generic requests

HttpExchangeResult DataApiClient::SendForm(const QString& url, const FormFields& fields,
                                           const QString* token, int timeoutSeconds,
                                           int deadlineMs) {
    // A null token sends no authorization header, while an empty one sends the header without a
    // value. With no fields the POST has neither body nor content type.
    HttpExchangeRequest request;
    request.Url = QUrl(url);
    request.Method = "POST";
    if (token)
        request.Headers.append(AuthorizationHeader(*token));
    if (!fields.isEmpty()) {
        request.Body = FormBody(fields);
        request.Headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    }
    request.TimeoutSeconds = timeoutSeconds;
    // 0 leaves the request's own default deadline. The idle time is given in seconds, the deadline
    // in milliseconds.
    if (deadlineMs > 0)
        request.DeadlineMs = deadlineMs;
    return HttpExchange(std::move(request));
}

QJsonObject DataApiClient::GetAt(const QString& base, const QString& path, bool auth) {
    const QUrl url(base + WithLeadingSlash(path));
    // Takes a pointer so that one lambda serves both cases: the token from Authorized, or null for
    // a request without sign-in.
    auto send = [&](const QString* token) {
        HttpExchangeRequest request;
        request.Url = url;
        if (token)
            request.Headers.append(AuthorizationHeader(*token));
        request.TimeoutSeconds = GetTimeout;
        return HttpExchange(std::move(request));
    };
    if (auth)
        return Authorized([&](const QString& token) { return send(&token); });
    // Without sign-in nothing passes through Authorized, so the scope and the clearing of the last
    // error are done here.
    const HttpRequestScope request(RequestDeadlineMs);
    InitRequest();
    return HandleReply(send(nullptr));
}

QJsonObject DataApiClient::Get(const QString& path, bool auth) {
    return GetAt(APIBase(), path, auth);
}

QJsonObject DataApiClient::Post(const QString& path, const QString& body, bool auth) {
    const QString url = APIBase() + WithLeadingSlash(path);
    // Parsed once, before any send, so that a repeat after a refused token carries the same
    // fields.
    const FormFields fields = ParsePostBody(body);
    if (auth)
        return Authorized(
            [&](const QString& token) { return SendForm(url, fields, &token, PostTimeout); });
    const HttpRequestScope request(RequestDeadlineMs);
    InitRequest();
    return HandleReply(SendForm(url, fields, nullptr, PostTimeout));
}

QString DataApiClient::EscapeJSON(const QString& text) {
    QString out = text;
    // The backslash has to go first. Replaced later, it would double the backslashes of the other
    // escapes: a < would end as a literal backslash followed by u003C.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\u0022"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\u000a"));
    out.replace(QLatin1Char('<'), QLatin1String("\\u003C"));
    out.replace(QLatin1Char('>'), QLatin1String("\\u003E"));
    out.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    out.replace(QLatin1Char('\''), QLatin1String("\\u0027"));
    out.replace(QLatin1Char(';'), QLatin1String("\\u003B"));
    return out;
}

// ---------------------------------------------------------------- entries

QJsonObject DataApiClient::GetEntries(qint32 siteID, const QString& query, bool auth) {
    // Three forms, shown for site 3: no query lists the entries, "125" becomes
    // /sites/3/entries/125?force=1&updated_at=entry, and "limit=5" becomes
    // /sites/3/entries?limit=5&updated_at=entry.
    QString path = QStringLiteral("/sites/%1/entries").arg(siteID);
    if (query.isEmpty())
        path += QStringLiteral("?updated_at=entry");
    else if (IsIdQuery(query))
        path += QLatin1Char('/') + query + QStringLiteral("?force=1&updated_at=entry");
    else
        path += QLatin1Char('?') + query + QStringLiteral("&updated_at=entry");
    return MTWire::EntryReplyFromServer(GetAt(ContentBase(), MTWire::EntryReadPath(path), auth));
}

QJsonObject DataApiClient::GetEntry(qint32 siteID, qint32 entryID, bool auth) {
    return GetEntries(siteID, QString::number(entryID), auth);
}

QJsonObject DataApiClient::NewEntry(qint32 siteID, QJsonObject* entry, bool* signInFailed) {
    // Entry id 0 stands for a new entry: no id goes into the address and no "__method" field is
    // sent.
    return UpdateEntry(siteID, entry, 0, signInFailed);
}

// Creates, changes or deletes, depending on the arguments: an entry with id 0 creates, an entry
// with an id above 0 is a PUT, and a null entry with an id above 0 is a DELETE. Each travels as a
// POST, with the real method in the "__method" field.
QJsonObject DataApiClient::UpdateEntry(qint32 siteID, QJsonObject* entry, qint32 entryID,
                                       bool* signInFailed) {
    QString url = ContentBase() + QStringLiteral("/sites/%1/entries").arg(siteID);
    if (entryID > 0)
        url += QStringLiteral("/%1").arg(entryID);

    FormFields fields;
    if (entryID > 0)
        fields.append(
            {QStringLiteral("__method"), entry ? QStringLiteral("PUT") : QStringLiteral("DELETE")});
    if (entry) {
        // Revision settings are form fields and not part of the entry, so they are taken out of
        // the caller's own object, which is changed by this. The mere presence of "save_revision"
        // counts, not its value; without it a "revision-note" stays in the entry.
        if (entry->contains(QStringLiteral("save_revision"))) {
            fields.append({QStringLiteral("save_revision"), QStringLiteral("1")});
            entry->remove(QStringLiteral("save_revision"));
            if (entry->contains(QStringLiteral("revision-note"))) {
                fields.append({QStringLiteral("revision-note"),
                               ValueText(entry->value(QStringLiteral("revision-note")))});
                entry->remove(QStringLiteral("revision-note"));
            }
        }
        // Converted on a copy, so that the server's form of the entry does not reach the caller's
        // object.
        QJsonObject wire = *entry;
        MTWire::EntryToServer(wire);
        fields.append({QStringLiteral("entry"), QString::fromUtf8(JSONText(wire))});
        // The reply then carries the stored source, not the server's HTML.
        fields.append({QStringLiteral("noTextFilter"), QStringLiteral("1")});
    }
    // The server publishes before it answers: the POST's idle time and the
    // publishing deadline, not a look-up's.
    return MTWire::EntryReplyFromServer(Authorized(
        [&](const QString& token) {
            return SendForm(url, fields, &token, PostTimeout, PublishDeadlineMs);
        },
        PublishDeadlineMs, signInFailed));
}

// ---------------------------------------------------------------- sites, users, categories

namespace {
// The query is appended as it is: it must come already encoded and without a leading question
// mark.
QString WithQuery(QString path, const QString& query) {
    if (!query.isEmpty())
        path += QLatin1Char('?') + query;
    return path;
}
} // namespace

QJsonObject DataApiClient::GetBlogs(qint32 userID, const QString& query, bool auth) {
    // Id 0 asks for "me", the user to whom the token belongs.
    const QString user = userID == 0 ? QStringLiteral("me") : QString::number(userID);
    return Get(WithQuery(QStringLiteral("/users/%1/sites").arg(user), query), auth);
}

QJsonObject DataApiClient::GetBlog(qint32 siteID, const QString& query, bool auth) {
    return Get(WithQuery(QStringLiteral("/sites/%1").arg(siteID), query), auth);
}

QJsonObject DataApiClient::GetUser(qint32 userID, const QString& query) {
    const QString user = userID == 0 ? QStringLiteral("me") : QString::number(userID);
    return Get(WithQuery(QStringLiteral("/users/%1").arg(user), query), true);
}

QJsonObject DataApiClient::GetCategories(qint32 siteID, const QString& query, bool auth) {
    return Get(WithQuery(QStringLiteral("/sites/%1/categories").arg(siteID), query), auth);
}

// ---------------------------------------------------------------- assets

QJsonObject DataApiClient::GetImages(qint32 siteID, const QString& query, bool auth) {
    // "77" reads the single asset /assets/77, where the image filter is not applied; "limit=10"
    // becomes ?class=image&limit=10.
    QString path = QStringLiteral("/sites/%1/assets").arg(siteID);
    if (query.isEmpty())
        path += QStringLiteral("?class=image");
    else if (IsIdQuery(query))
        path += QLatin1Char('/') + query;
    else
        path += QStringLiteral("?class=image&") + query;
    return MTWire::AssetReplyFromServer(GetAt(ContentBase(), path, auth));
}

QJsonObject DataApiClient::GetAssets(qint32 siteID, const QString& query, bool auth) {
    // Unlike in GetImages, a plain number is not taken as an id here but sent as query text.
    QString path = QStringLiteral("/sites/%1/assets").arg(siteID);
    if (!query.isEmpty())
        path += QLatin1Char('?') + query;
    return MTWire::AssetReplyFromServer(GetAt(ContentBase(), path, auth));
}

// A file path leads to an upload over the existing asset; without one, the asset's fields are sent
// as an update. With neither, the call ends in an unknown error and does not fall through to
// DeleteAsset, which would delete.
std::optional<QJsonObject>
DataApiClient::UpdateAsset(qint32 siteID, qint32 assetID, const std::optional<QJsonObject>& asset,
                           const QString& filePath, const QString& path, bool autoRenameIfExists,
                           bool normalizeOrientation, const QString& fileName, bool verify) {
    if (!filePath.isEmpty())
        return UploadAsset(siteID, filePath, path, autoRenameIfExists, normalizeOrientation,
                           fileName, verify, assetID, asset);
    if (asset)
        return DeleteAsset(siteID, asset, assetID);
    return RecordUnknownError();
}

// Deletes only when no asset is given. With an asset and an id it is an update (PUT), which is how
// UpdateAsset and the label step of Upload use it.
QJsonObject DataApiClient::DeleteAsset(qint32 siteID, const std::optional<QJsonObject>& asset,
                                       qint32 assetID) {
    QString url = ContentBase() + QStringLiteral("/sites/%1/assets").arg(siteID);
    FormFields fields;
    if (assetID > 0) {
        url += QStringLiteral("/%1").arg(assetID);
        fields.append(
            {QStringLiteral("__method"), asset ? QStringLiteral("PUT") : QStringLiteral("DELETE")});
    }
    if (asset)
        fields.append({QStringLiteral("asset"), QString::fromUtf8(JSONText(*asset))});
    return MTWire::AssetReplyFromServer(Authorized(
        [&](const QString& token) { return SendForm(url, fields, &token, PostTimeout); }));
}

// Takes the pending options and the label out of the object and leaves the work to Upload. No
// value comes back when the file cannot be opened or read; other failures are JSON objects with an
// error. `addressAnswered` starts as true and turns false only when the check of the uploaded
// address fails.
std::optional<QJsonObject>
DataApiClient::UploadAsset(qint32 siteID, const QString& filePath, const QString& path,
                           bool autoRenameIfExists, bool normalizeOrientation,
                           const QString& fileName, bool verify, qint32 assetID,
                           const std::optional<QJsonObject>& asset, bool* addressAnswered) {
    if (addressAnswered)
        *addressAnswered = true;
    if (filePath.isEmpty()) {
        return RecordUnknownError();
    }
    // The options serve exactly this upload, whatever its outcome.
    std::optional<QVariantMap> options = std::move(AssetOptions);
    // Moving from an optional leaves it engaged, so the reset is what makes the next upload start
    // without options.
    AssetOptions.reset();
    // Kept apart from the options because the repeat in Upload passes the label on but no options.
    QString label;
    if (options && options->contains(QStringLiteral("label")))
        label = options->value(QStringLiteral("label")).toString();
    return Upload(siteID, filePath, path, autoRenameIfExists, normalizeOrientation, fileName,
                  verify, assetID, asset, std::move(options), label, addressAnswered);
}

// Finds the target folder and name when an asset is replaced, checks the file, sends it as
// multipart form data through Authorized, optionally fetches the resulting address, and sets the
// label last. It calls itself at most once, with `verify` off.
std::optional<QJsonObject>
DataApiClient::Upload(qint32 siteID, const QString& filePath, QString path, bool autoRenameIfExists,
                      bool normalizeOrientation, QString fileName, bool verify, qint32 assetID,
                      const std::optional<QJsonObject>& asset, std::optional<QVariantMap> options,
                      const QString& label, bool* addressAnswered) {
    // The server replaces a file when the same folder and name are uploaded
    // again with "overwrite_once": both are taken from the asset itself.
    if (assetID != 0) {
        const QJsonObject current = GetAt(
            ContentBase(), QStringLiteral("/sites/%1/assets/%2").arg(siteID).arg(assetID), true);
        if (!current.contains(QStringLiteral("url")))
            return current.contains(QStringLiteral("error")) ? current : RecordUnknownError();
        const QUrl assetUrl(current.value(QStringLiteral("url")).toString());
        const QString serverName = current.value(QStringLiteral("filename")).toString();
        // The server's own file name wins over the last part of the address; if both are empty,
        // the caller's name stays.
        if (!serverName.isEmpty())
            fileName = serverName;
        else if (!assetUrl.fileName().isEmpty())
            fileName = assetUrl.fileName();
        const QJsonObject site =
            GetAt(ContentBase(), QStringLiteral("/sites/%1").arg(siteID), true);
        // Without the site's address the asset's folder is unknown, and an
        // upload to a guessed folder would make a second asset.
        if (!site.contains(QStringLiteral("url")))
            return site.contains(QStringLiteral("error")) ? site : RecordUnknownError();
        // Both paths are compared fully decoded, so an escaped character in only one of them does
        // not spoil the prefix test.
        const QString sitePath =
            QUrl(site.value(QStringLiteral("url")).toString()).path(QUrl::FullyDecoded);
        QString relative = assetUrl.path(QUrl::FullyDecoded);
        // With the site at /blog/ and the asset at /blog/images/summer/a.png this leaves
        // images/summer/a.png, and the steps below cut it to images/summer. A file directly in the
        // site's folder ends as an empty path, and no "path" part is sent.
        if (!sitePath.isEmpty() && relative.startsWith(sitePath))
            relative = relative.mid(sitePath.size());
        relative = relative.left(qMax<qsizetype>(0, relative.lastIndexOf(QLatin1Char('/'))));
        while (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        path = relative;
    }
    InitRequest();

    const QString base = assetID != 0 ? ContentBase() : APIBase();
    const QString url = base + QStringLiteral("/sites/%1/assets/upload").arg(siteID);

    // Only a regular file is sent (HandedFiles: a pipe or a device is never
    // opened). One of no bytes is read whole, once; others are streamed from a
    // fresh handle on every send, which must be the file first opened.
    QByteArray smallContent;
    bool streamed = false;
    HandedFiles::Stamp opened;
    {
        // The probe lives only in this block, so its handle is closed before the sends open the
        // file again; its stamp stays for comparison.
        const HandedFiles::Opened probe = HandedFiles::Open(filePath);
        if (!probe.OK())
            return std::nullopt;
        opened = probe.At;
        streamed = probe.At.Size > 0;
        if (!streamed) {
            const HandedFiles::Contents contents = HandedFiles::Read(filePath, 0);
            if (!contents.OK())
                return std::nullopt;
            smallContent = contents.Bytes;
        }
    }

    // The name to send, and not the path on disk, decides the MIME type, so a caller's fileName
    // with another extension changes the type too.
    const QString sentName =
        MTWire::UploadFileName(fileName.isEmpty() ? QFileInfo(filePath).fileName() : fileName);
    const QString mimeType = GetMimeType(sentName);

    QList<QPair<QByteArray, QByteArray>> textParts;
    // Each flag is sent in one state only: renaming when it is on, orientation when it is off.
    // Otherwise the part is left out and the server decides.
    if (autoRenameIfExists)
        textParts.append(qMakePair(QByteArray("autoRenameIfExists"), QByteArray("1")));
    if (!normalizeOrientation)
        textParts.append(qMakePair(QByteArray("normalizeOrientation"), QByteArray("0")));
    if (!path.isEmpty())
        textParts.append(qMakePair(QByteArray("path"), QByteArray(path.toUtf8())));
    if (assetID != 0)
        textParts.append(qMakePair(QByteArray("overwrite_once"), QByteArray("1")));
    if (options) {
        for (auto it = options->cbegin(); it != options->cend(); ++it)
            textParts.append(
                qMakePair(WithoutLineBreaks(it.key()), it.value().toString().toUtf8()));
    }
    const QByteArray assetText = asset ? JSONText(*asset) : QByteArray();

    // Why the last send failed below HTTP (empty once a server answered).
    QString lastFailure;
    // May run twice under Authorized, so the file handle, boundary, body and request are made
    // afresh on each run.
    auto send = [&](const QString& token) -> HttpExchangeResult {
        lastFailure.clear();
        std::unique_ptr<QFile> file;
        if (streamed) {
            HandedFiles::Opened again = HandedFiles::Open(filePath);
            // A file replaced or changed since the probe is not sent. The empty result has no
            // body, so HandleReply makes an unknown error of it, and the empty lastFailure keeps
            // the verify step from trying again.
            if (!again.OK() || again.At != opened)
                return {};
            file = std::move(again.File);
        }
        const qint64 fileSize = streamed ? opened.Size : smallContent.size();

        // The fixed boundary, unless some content holds it.
        QByteArray boundary = kBoundary;
        // Looks through the asset text, the small content, the text values and finally the
        // streamed file. The file comes last because it has to be read to its end when there is no
        // match.
        auto boundaryOccurs = [&](const QByteArray& candidate) {
            if (assetText.contains(candidate) || smallContent.contains(candidate))
                return true;
            for (const auto& part : textParts)
                if (part.second.contains(candidate))
                    return true;
            return streamed && FileContains(*file, candidate);
        };
        // Each try appends a new random 64-bit number in hex, until no content holds the
        // candidate; a boundary inside the content would split the body there.
        while (boundaryOccurs(boundary))
            boundary = kBoundary + QByteArray::number(QRandomGenerator::global()->generate64(), 16);

        // Read once: a dropped connection never sends the file a second time.
        auto* multipart = new MultipartBody(boundary);
        auto dispositionFor = [](const QByteArray& name) {
            return QByteArrayLiteral("form-data; name=\"") + name + '"';
        };
        for (const auto& [name, value] : textParts)
            multipart->AddPart({{"Content-Disposition", dispositionFor(name)}}, value);
        const MultipartBody::Headers fileHeaders{
            {"Content-Disposition",
             dispositionFor("file") + "; filename=\"" + sentName.toUtf8() + '"'},
            {"Content-Type", mimeType.toUtf8()},
            {"Content-Length", QByteArray::number(fileSize)},
            {"Content-Transfer-Encoding", "binary"}};
        // The handle moves into the body here, so the boundary search, which reads through it, has
        // to be finished before this point.
        if (streamed)
            multipart->AddPart(fileHeaders, std::move(file), fileSize);
        else
            multipart->AddPart(fileHeaders, smallContent);
        if (asset)
            multipart->AddPart({{"Content-Disposition", dispositionFor("asset")}}, assetText);
        // The body is closed before Length() is read below, because the content length sent must
        // cover the whole of it.
        multipart->Finish();

        HttpExchangeRequest request;
        request.Url = QUrl(url);
        request.Method = "POST";
        request.Headers.append(AuthorizationHeader(token));
        request.Headers.append(
            qMakePair(QByteArray("Content-Type"), "multipart/form-data; boundary=" + boundary));
        request.Headers.append(qMakePair(QByteArray("MIME-Version"), QByteArray("1.0")));
        request.BodyLength = multipart->Length();
        request.BodyDevice = multipart;
        request.TimeoutSeconds = PostTimeout;
        request.DeadlineMs = HttpLimits::kFileDeadlineMs; // the file goes out
        request.Yield = true;
        request.CountSentBytes = true;
        HttpExchangeResult result = HttpExchange(std::move(request));
        // A status other than 0 means that a server answered, whatever else went wrong, and then
        // the file must not be sent again.
        lastFailure = result.Status == 0 ? result.NetworkFailure : QString();
        return result;
    };
    // When the sign-in fails, `send` has not run and lastFailure is still empty, so the verify
    // step does not repeat the upload.
    const QJsonObject reply = Authorized(send, HttpLimits::kFileDeadlineMs);

    if (verify) {
        if (reply.contains(QStringLiteral("url"))) {
            HttpExchangeRequest check;
            check.Url = QUrl(reply.value(QStringLiteral("url")).toString());
            check.TimeoutSeconds = GetTimeout;
            check.DeadlineMs = HttpLimits::kFileDeadlineMs;
            check.MaxBody = HttpLimits::kAssetFile;
            check.DiscardBody = true;
            // A bad answer from the new address does not undo the upload: it is reported through
            // `addressAnswered` alone, and the reply still counts.
            if (HttpExchange(std::move(check)).Status != 200 && addressAnswered)
                *addressAnswered = false;
        } else if (NeverReachedServer(lastFailure)) {
            // `verify` is false in the repeat, which ends the recursion after one more attempt.
            return Upload(siteID, filePath, path, autoRenameIfExists, normalizeOrientation,
                          fileName, false, assetID, asset, std::nullopt, label, addressAnswered);
        }
    }

    QJsonObject result = MTWire::AssetReplyFromServer(reply);
    // The server takes no label with the file; it is set on the new asset.
    if (!label.isEmpty() && result.contains(QStringLiteral("id")) &&
        !result.contains(QStringLiteral("error"))) {
        const qint32 newID = MTWire::IdText(result.value(QStringLiteral("id"))).toInt();
        // With an asset object this call updates and does not delete. If it fails, the upload's
        // own reply is still returned, while LastErrorCode holds the error of the label step.
        const QJsonObject updated =
            DeleteAsset(siteID, QJsonObject{{QStringLiteral("label"), label}}, newID);
        if (updated.contains(QStringLiteral("id")) && updated.contains(QStringLiteral("url")))
            result = updated;
    }
    return result;
}

// ---------------------------------------------------------------- MIME types

QString DataApiClient::GetMimeType(const QString& fileName) {
    const QString plain = QStringLiteral("text/plain");
    if (fileName.isEmpty())
        return plain;
    // "photo.JPG" gives "JPG", looked up in lower case. A text without a dot is taken whole, since
    // -1 + 1 is 0; GetFileTypes relies on this when it passes bare extensions.
    const QString extension = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1);
    if (extension.isEmpty())
        return plain;
    QMutexLocker locker(&mLock);
    // Built at the first look-up, under the lock, so two threads cannot build or read it at the
    // same time.
    if (!MimeTypes)
        MimeTypes = BuildMimeTable();
    return MimeTypes->value(extension.toLower(), plain);
}

// Lists each type once, in the order of first appearance. Extensions that the table does not know
// share a single text/plain.
QString DataApiClient::GetFileTypes(const QStringList& extensions, const QString& separator) {
    QStringList types;
    for (const QString& extension : extensions) {
        const QString type = GetMimeType(extension);
        if (!types.contains(type, Qt::CaseInsensitive))
            types.append(type);
    }
    return types.join(separator);
}

// ---------------------------------------------------------------- dates

namespace {
// The whole decimal number at the start of the text; 0 without digits.
int LeadingNumber(const QString& text) {
    qsizetype length = 0;
    // isDigit also accepts digits of other scripts, which toInt does not read; the limit of 128
    // leaves only 0 to 9.
    while (length < text.size() && text.at(length).isDigit() && text.at(length).unicode() < 128)
        ++length;
    // Nine digits at most, because 999999999 still fits an int and ten digits might not. "30Z"
    // gives 30.
    return length == 0 ? 0 : text.left(qMin<qsizetype>(length, 9)).toInt();
}
} // namespace

// Splits the text by its separators and does not reject any: value() returns an empty text for a
// missing piece, which counts as 0. The day is cut at the T, so the minus sign of an offset does
// not disturb the date.
QDateTime DataApiClient::StrToDate(const QString& text) {
    const QStringList dateParts = text.split(QLatin1Char('-'));
    const int year = LeadingNumber(dateParts.value(0));
    const int month = LeadingNumber(dateParts.value(1));
    const int day = LeadingNumber(dateParts.value(2).section(QLatin1Char('T'), 0, 0));

    // Splitting at the colons also splits the offset: 10:20:30+09:30 gives "10", "20", "30+09" and
    // "30". The third piece holds the seconds, the sign and the offset's hours, the fourth the
    // offset's minutes, together 34200 seconds.
    const QStringList timeParts = text.split(QLatin1Char('T')).value(1).split(QLatin1Char(':'));
    const int hour = LeadingNumber(timeParts.value(0));
    const int minute = LeadingNumber(timeParts.value(1));
    const QString third = timeParts.value(2);
    int second = 0;
    int offsetHours = 0;
    int sign = 1;
    if (third.contains(QLatin1Char('+'))) {
        second = LeadingNumber(third.section(QLatin1Char('+'), 0, 0));
        offsetHours = LeadingNumber(third.section(QLatin1Char('+'), 1, 1));
    } else if (third.contains(QLatin1Char('-'))) {
        second = LeadingNumber(third.section(QLatin1Char('-'), 0, 0));
        offsetHours = LeadingNumber(third.section(QLatin1Char('-'), 1, 1));
        sign = -1;
    } else {
        second = LeadingNumber(third);
    }
    const int offsetMinutes = LeadingNumber(timeParts.value(3));
    // Up to nine digits each: the sum is made in 64 bits before it is bounded.
    const qint64 offset = sign * (qint64(offsetHours) * 3600 + qint64(offsetMinutes) * 60);
    // Limits the offset to 16 hours, or 57600 seconds, either way.
    const int offsetSeconds = int(qBound(qint64(-16 * 3600), offset, qint64(16 * 3600)));

    // Out-of-range parts roll over (month 0 is the December before); year 0
    // counts as year 1.
    const QDate date = OutsideNumbers::RolledOver(QDate(year == 0 ? 1 : year, 1, 1), month, day);
    QDateTime result(date, QTime(0, 0), Qt::OffsetFromUTC, offsetSeconds);
    // The time is added to midnight and not set, so parts out of range carry over: hour 25 becomes
    // 01:00 on the next day.
    return result.addSecs(qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

QString DataApiClient::DateToStr(const QDateTime& date) {
    const QDate day = date.date();
    const QTime time = date.time();
    const int offset = date.offsetFromUtc();
    const int absolute = std::abs(offset);
    int hours = absolute / 3600;
    // Seconds in the offset are rounded to whole minutes. An offset of 7199 seconds gives 1 hour
    // and 60 minutes, which the next step turns into 02:00; -12600 is written as -03:30.
    int minutes = int(std::lround((absolute % 3600) / 60.0));
    if (minutes == 60) {
        ++hours;
        minutes = 0;
    }
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    // The year fills the first place and is not padded; the eight texts of the last call fill
    // places 2 to 9 in the order given, so that order must match the pattern.
    return QStringLiteral("%1-%2-%3T%4:%5:%6%7%8:%9")
        .arg(day.year())
        .arg(two(day.month()), two(day.day()), two(time.hour()), two(time.minute()),
             two(time.second()), offset < 0 ? QStringLiteral("-") : QStringLiteral("+"), two(hours),
             two(minutes));
}
