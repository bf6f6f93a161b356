#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

struct HttpExchangeResult;

// The client of the Movable Type Data API. One object stands for one server
// account: it signs in, keeps the access token until it expires and makes
// every request of the application. Each request blocks its calling thread
// (a local event loop of that thread that excludes user input; uploads let
// the event loop run) and uses a network connection of its own. A window
// calls it off the GUI thread (platform/OffThreadCall.h), so that none of its
// handlers runs inside the wait (docs/ARCHITECTURE.md names the few that do
// not yet).
//
// One client may be used from the main thread and from a worker thread at
// the same time: the token pair and the last error reply are read and written
// under a lock, and no lock is held while a request waits for the server.
//
// Every request operation returns a JSON object: the server's reply whatever
// the HTTP status, or the "unknown error" object ({"error":{"code":"500",
// "message":"Unknown"}}) when the reply was empty or no JSON. Callers test
// "error", "id", "url" and "items".
//
// Error replies keep their reason for the windows:
// - the server's "message" comes without the line feed that Movable Type
//   puts at its end;
// - when the exchange failed below HTTP, the unknown-error object's "error"
//   also holds "network", a short English reason: "Connection refused",
//   "Timed out", "Host not found", "Not an http or https address", "Cut
//   short" (a success whose JSON text ends early: the answer was cut off on
//   its way), else Qt's own error text. "code" and "message" stay "500" and "Unknown", so
//   callers that test them see no difference;
// - when a reply came but was no JSON (a proxy's error page), the unknown-
//   error object's "error" holds its HTTP status as "status" when that is no
//   success (2xx).
//
// Tokens: a kept token is used until its expiry on our clock. When the server
// answers an authenticated request with the error code 401 although the
// token was one kept from an earlier sign-in (revoked by a sign-out on the
// server, or expired on the server's clock), the client drops it, signs in
// once and sends the request once more; a failed sign-in gives its own error
// reply. A request whose sign-in failed or gave up is not sent at all. A token fresh from a sign-in
// is never renewed because of a reply, so nothing loops, and a 401 challenge is never answered with
// credentials.
//
// Wire adaptation: the client keeps the entry and asset objects that the rest
// of the application knows ("convertBreaks", "categoryId"/"categoryIds",
// "file_name", "image_width", ...) and translates them to and from what a
// Movable Type server reads and writes (see MTWire.h).
class DataApiClient {
public:
    DataApiClient();
    ~DataApiClient();
    DataApiClient(const DataApiClient&) = delete;
    DataApiClient& operator=(const DataApiClient&) = delete;

    // The error reply of the most recent request of this client: the whole
    // reply when it carried "error", the unknown-error object when the reply
    // was no JSON; empty after a success.
    std::optional<QJsonObject> LastErrorCode() const;
    // The access token of the current sign-in and its expiry (seconds since
    // 1970-01-01 UTC; -1 until the first successful sign-in).
    QString AccessToken() const;
    qint32 TokenExpires() const;

    // Account and request settings: plain properties without side effects.
    QString DataAPIScript = QStringLiteral("mt-data-api.cgi");
    QString CGIPath = QStringLiteral("http://localhost/cgi-bin/mt/");
    qint32 AuthTimeout = 20;
    QString APIVersion = QStringLiteral("v1");
    bool AuthRemember = true;
    QString ClientID = QStringLiteral("VORN");
    QString UserName = QStringLiteral("Melody");
    QString Password;
    qint32 GetTimeout = 30;
    qint32 PostTimeout = 60;
    // The whole of one request, its sign-in and renewal included, ends after
    // this many milliseconds (HttpLimits::kApiDeadlineMs; uploads: the file
    // deadline). Inside an HttpRequestScope of the caller's, the earlier of
    // the two deadlines counts.
    qint32 RequestDeadlineMs = 30 * 1000;
    // A create or update of an entry: its sign-in keeps the deadline above,
    // its POST has PostTimeout of idle time and this deadline.
    qint32 PublishDeadlineMs = 10 * 60 * 1000; // HttpLimits::kPublishDeadlineMs
    // Extra form fields for the next upload only; the upload clears it.
    std::optional<QVariantMap> AssetOptions;
    QString AdminScript = QStringLiteral("mt.cgi");
    bool DebugMode = false;

    // Sign-in: the new access token, or empty text when the sign-in failed.
    QString Authentication();

    // Entries. The query of GetEntries goes into the URL as written; a query
    // that is an entry id reads that one entry. UpdateEntry creates (id 0),
    // updates (entry given) or deletes (entry nullptr) an entry; it takes
    // "save_revision" and "revision-note" out of the caller's object. A write
    // whose sign-in (a renewal of an expired token too) failed is not sent:
    // `signInFailed`, when given, then becomes true and the reply is the
    // sign-in's failure, so that the caller knows nothing was written.
    QJsonObject GetEntries(qint32 siteID, const QString& query, bool auth);
    QJsonObject NewEntry(qint32 siteID, QJsonObject* entry, bool* signInFailed = nullptr);
    static QString EscapeJSON(const QString& text);
    QJsonObject UpdateEntry(qint32 siteID, QJsonObject* entry, qint32 entryID,
                            bool* signInFailed = nullptr);
    QJsonObject GetEntry(qint32 siteID, qint32 entryID, bool auth);

    // Uploads the file at filePath (empty: no file) as a new asset of the site
    // (assetID 0) or as the new file of an existing asset. Returns the asset
    // object, an error reply, the unknown-error object, or empty when the file
    // cannot be read.
    //
    // With verify, the address of a new asset is fetched once, and
    // `addressAnswered`, when given, becomes false when it does not answer 200;
    // the asset stands all the same. The file is sent a second time only when
    // the first send reached no server (connection refused, host not found).
    // Once a server answered, with an asset or with an error, nothing goes
    // again: a second send would make a second asset or meet the same refusal.
    std::optional<QJsonObject> UploadAsset(qint32 siteID, const QString& filePath,
                                           const QString& path, bool autoRenameIfExists,
                                           bool normalizeOrientation, const QString& fileName,
                                           bool verify, qint32 assetID,
                                           const std::optional<QJsonObject>& asset,
                                           bool* addressAnswered = nullptr);

    // MIME type of a file name (or a bare extension); never empty.
    QString GetMimeType(const QString& fileName);
    // Dates in the API's form: 2015-03-07T09:05:03+09:00.
    static QDateTime StrToDate(const QString& text);
    static QString DateToStr(const QDateTime& date);

    // Sites, users and categories (user id 0 is the signed-in user).
    QJsonObject GetBlogs(qint32 userID, const QString& query, bool auth);
    QJsonObject GetBlog(qint32 siteID, const QString& query, bool auth);
    QJsonObject GetUser(qint32 userID, const QString& query);
    QJsonObject GetCategories(qint32 siteID, const QString& query, bool auth);

    // Generic requests below the API base; path "entries" and "/entries" are
    // the same. Post's body is "name=value&name=value", sent form-encoded.
    QJsonObject Post(const QString& path, const QString& body, bool auth);
    // Clears LastErrorCode; every request starts with it.
    void InitRequest();
    QJsonObject Get(const QString& path, bool auth);
    // True when the reply text may be JSON: not empty and holding "{" or "[".
    static bool CheckJSON(const QByteArray& text);

    // The distinct MIME types of the extensions, joined by the separator.
    QString GetFileTypes(const QStringList& extensions, const QString& separator);

    // Image assets: a page (query "limit=..&offset=.."), or one asset when the
    // query is an asset id.
    QJsonObject GetImages(qint32 siteID, const QString& query, bool auth);
    // The site's assets of every class (the query as for GetImages: "search",
    // "limit", "class", ...), newest first.
    QJsonObject GetAssets(qint32 siteID, const QString& query, bool auth);
    // Replaces the asset's file (file given) or its metadata (asset given).
    std::optional<QJsonObject> UpdateAsset(qint32 siteID, qint32 assetID,
                                           const std::optional<QJsonObject>& asset,
                                           const QString& filePath, const QString& path,
                                           bool autoRenameIfExists, bool normalizeOrientation,
                                           const QString& fileName, bool verify);
    // Sends the asset's metadata (asset given) or deletes it (asset empty).
    QJsonObject DeleteAsset(qint32 siteID, const std::optional<QJsonObject>& asset, qint32 assetID);

    // A date (empty: now) as seconds since 1970-01-01 UTC.
    static qint32 GetEpoc(const std::optional<QDateTime>& date = std::nullopt);
    // The Data API script's address (CGIPath + DataAPIScript): the server a
    // record of a write names.
    QString ScriptAddress() const;
    // The API base: CGIPath + DataAPIScript + "/" + APIVersion.
    QString APIBase() const;
    // A reply as a failure: itself when it holds an "error" object, else the
    // unknown error (code 500, "Unknown").
    static QJsonObject FailureOf(const QJsonObject& reply);

private:
    struct SignInResult {
        QString Token;       // empty when the sign-in failed
        QJsonObject Failure; // then its error reply, also in LastErrorCode
    };
    SignInResult SignIn();
    // The kept token while it is valid on our clock; empty otherwise.
    QString KeptToken() const;
    // The token for a request: the kept one while it is valid (kept true),
    // else one from a new sign-in, empty when that failed.
    QString GetToken(bool* kept = nullptr);
    // Forgets the token, unless another sign-in has replaced it meanwhile.
    void DropToken(const QString& token);
    // An authenticated request: send makes the exchange with the token it is
    // given; renews a refused kept token once (see the class comment).
    // All of it happens within one deadline: `deadlineMs`, 0 for
    // RequestDeadlineMs. `signInFailed`, when given, says whether the reply
    // is that of a sign-in that failed (then nothing more went).
    QJsonObject Authorized(const std::function<HttpExchangeResult(const QString&)>& send,
                           int deadlineMs = 0, bool* signInFailed = nullptr);
    static QJsonObject UnkownError();
    // A new unknown-error object, with "network" when a reason is given,
    // also kept in LastErrorCode.
    // With "status" for a reply of an error status.
    QJsonObject RecordUnknownError(const QString& networkFailure = {}, int status = 0);
    // Parses a reply that passed CheckJSON; a text that does not parse as a
    // JSON object gives the unknown-error object.
    QJsonObject toJSONItem(const QByteArray& text, const QString& networkFailure, int status = 0);
    void SetLastError(const QJsonObject& error);
    // The reply check shared by every request.
    QJsonObject HandleReply(const HttpExchangeResult& result);
    // A request below an API base with the token header when auth is set.
    QJsonObject GetAt(const QString& base, const QString& path, bool auth);
    HttpExchangeResult SendForm(const QString& url, const QList<QPair<QString, QString>>& fields,
                                const QString* token, int timeoutSeconds, int deadlineMs = 0);
    // The base of entry and asset operations: version 2 at least.
    QString ContentBase() const;
    std::optional<QJsonObject> Upload(qint32 siteID, const QString& filePath, QString path,
                                      bool autoRenameIfExists, bool normalizeOrientation,
                                      QString fileName, bool verify, qint32 assetID,
                                      const std::optional<QJsonObject>& asset,
                                      std::optional<QVariantMap> options, const QString& label,
                                      bool* addressAnswered);

    mutable QMutex mLock;
    std::optional<QJsonObject> mLastErrorCode;
    QString mAccessToken;
    qint32 mTokenExpires = -1;
    std::optional<QHash<QString, QString>> MimeTypes;
};
