#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A Data API stand-in: a real HTTP server on 127.0.0.1 (ephemeral port) that
// answers on a thread of its own, so a client that blocks the test's main
// thread still gets its reply. It speaks the Data API as a Movable Type server
// does: sign-in with token expiry, sites, users, categories, entries (with
// "__method" overrides, "format", "categories", rendered bodies unless
// noTextFilter=1), multipart uploads stored and served back at their URLs,
// the administration script's entry preview (mt.cgi, __mode=preview_entry),
// asset list (newest first, searched by label)/update/delete (version 2 and
// later), the Author role (AddAuthor), its error replies, and
// switches for faults.
//
//   StandInServer server;
//   server.AddUser("melody", "secret");
//   const int site = server.AddSite("My Blog");
//   const int news = server.AddCategory(site, "News");
//
//   DataApiClient api;
//   api.CGIPath = server.CGIPath();        // http://127.0.0.1:<port>/cgi-bin/mt/
//   api.UserName = "melody";
//   api.Password = "secret";
//   api.APIVersion = "v2";
//   QJsonObject entry{{"title", "Hello"}, {"convertBreaks", "markdown"}};
//   const QJsonObject reply = api.NewEntry(site, &entry);
//
//   const auto received = server.Requests();       // everything that arrived
//   EXPECT_EQ(received.last().Endpoint, "/sites/1/entries");
//   EXPECT_EQ(received.last().Field("save_revision"), "1");
//   EXPECT_EQ(server.Entry(reply["id"].toInt())->value("format"), "markdown");
//
//   server.SetFault(StandInServer::Fault::HtmlPage);  // the next API request
//
// Ids: entries and categories are integers; sites, users and assets are
// strings up to v4 and integers from v5, as Movable Type sends them, except
// that the reply to a new upload has a numeric asset id and the site named
// inside an entry, a category or an asset ("blog") is always text. Published
// entries are served at their permalinks (<site>/<year>/<basename>.html).
// tests/realserver/ checks these answers against a real Movable Type server.
class StandInServer {
public:
    struct Part {
        QString Name;
        QString FileName;                                // the filename of the part header, as sent
        QList<QPair<QByteArray, QByteArray>> Headers;    // in the order sent
        QByteArray Header(const QByteArray& name) const; // ignoring case
        QByteArray Content;
    };

    struct Request {
        QByteArray Method;                               // as on the request line
        QByteArray Target;                               // the request target, query included
        QString Path;                                    // percent-decoded path without the query
        QByteArray RawQuery;                             // the query as sent, without "?"
        QList<QPair<QString, QString>> QueryItems;       // decoded
        QList<QPair<QByteArray, QByteArray>> Headers;    // in the order sent
        QByteArray Header(const QByteArray& name) const; // ignoring case; empty when missing
        bool HasHeader(const QByteArray& name) const;
        QByteArray Body;
        QList<QPair<QString, QString>> Form; // decoded form fields, in order
        QString Field(const QString& name) const;
        bool HasField(const QString& name) const;
        // A form field or multipart part holding JSON ("entry", "asset"), parsed.
        QJsonObject Json(const QString& name) const;
        QList<Part> Parts; // multipart bodies
        const Part* FindPart(const QString& name) const;
        QString Version;  // "v2" for API requests, empty otherwise
        QString Endpoint; // the API path after the version, without the query
        QString Query(const QString& name) const;
        bool HasQuery(const QString& name) const;
    };

    struct Asset {
        int Id = 0;
        int Site = 0;
        QString FileName;
        QString Folder;
        QString Url;
        QString MimeType;
        QByteArray Bytes;
        QString Label;
        QString Description;
        QStringList Tags;
        bool OrientationNormalized = true;
        int Width = 0;
        int Height = 0;
        QString CreatedDate; // the server's date text, in the site's clock
        int CreatedBy = 0;   // the user who uploaded it; 0 for a seeded asset
    };

    enum class Fault {
        EmptyBody,         // 200 with no body
        HtmlPage,          // 502 HTML page without braces or brackets
        HtmlWithBrace,     // 502 HTML page holding "{" (a proxy's page with a style)
        BrokenJson,        // 200 with a JSON text cut short
        Stall,             // never answers
        ServerError,       // 500 with a plain-text body
        NotFoundPage,      // 404 HTML page
        NotFoundStatus,    // 404 JSON error reply that carries a "status" of its own too
        EmptyObject,       // 200 with "{}"
        ErrorMessage,      // 409 error reply with a given message (SetErrorReply)
        Delay,             // the right answer, sent late (SetReplyDelay)
        EndlessBody,       // 200 JSON without a length whose body never ends
        DropAfterApplying, // does what was asked, then closes the connection without a reply
        Answered,          // the right answer: lets matching requests before a later fault through
        GivenBody,         // 200 with a given JSON text (SetReplyBody)
    };

    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    quint16 Port() const;
    QString Origin() const;  // http://127.0.0.1:<port>
    QString CGIPath() const; // Origin() + "/cgi-bin/mt/"
    static QString Script() { return QStringLiteral("mt-data-api.cgi"); }
    // The administration script beside it (its preview mode only): CGIPath() + AdminScript().
    static QString AdminScript() { return QStringLiteral("mt.cgi"); }
    QString AdminCGI() const;
    // Preview pages open in a window of their own (the script redirects to
    // them, the default) or in the script's page, in an iframe.
    void SetPreviewInNewWindow(bool newWindow);

    // Seeding. Sites get the URL Origin() + "/siteN/".
    // Versions 1 and 2 sign in with the password, later versions with the
    // Web Services password (the password itself when none is given).
    int AddUser(const QString& name, const QString& password, const QString& apiPassword = {});
    // An account with the Author role: it lists assets with "updatable" false,
    // may upload and replace files, and gets 403 on asset updates and deletes.
    int AddAuthor(const QString& name, const QString& password, const QString& apiPassword = {});
    int AddSite(const QString& name, const QString& textFormat = QStringLiteral("richtext"));
    // A site's time zone in seconds east of UTC (+09:00 unless set): its
    // resource's "timezone" from version 2 on, and the clock the dates of its
    // entries are stored and sent in (a date sent with another offset is
    // moved into it, as the server does).
    void SetSiteClock(int site, int offset);
    // Moves the server's clock on (the dates it gives entries from now on).
    void AdvanceClock(int seconds);
    int AddCategory(int site, const QString& label, int parent = 0);
    // An entry in the server's own form ("title", "body", "format", "status",
    // "categories" as an array of ids, ...).
    int AddEntry(int site, const QJsonObject& fields);
    // The MIME type follows the ending unless `mimeType` names one (a server
    // may call any file an image).
    int AddAsset(int site, const QString& fileName, const QByteArray& bytes,
                 const QString& folder = {}, const QString& label = {},
                 const QString& mimeType = {});
    // Seeds `count` image assets of one picture at once, oldest first:
    // "<stem>-N.<extension>" labelled "<stem> N"; the bytes are shared, not
    // copied. Returns the first id (the others follow it).
    int AddAssets(int site, int count, const QString& stem, const QString& extension,
                  const QByteArray& bytes);
    // The lifetime of new tokens, in seconds (default 3600), sent as given.
    void SetTokenLifetime(double seconds);
    // Revokes every token issued so far.
    void RevokeTokens();

    // Faults: the next `count` API requests whose endpoint contains `match`
    // (all when empty; a match ending in "$" must end the endpoint, so
    // "/sites/1$" is the site itself and not its entries; a match that begins
    // with a method and a blank, "POST /sites/1/entries$", takes only requests
    // of that method) get the fault instead of their answer.
    void SetFault(Fault fault, int count = 1, const QString& match = {});
    // The next `count` matching API requests get an error reply whose
    // "message" is the given text.
    void SetErrorReply(const QString& message, int count = 1, const QString& match = {});
    // The next `count` matching API requests get 200 with this JSON text,
    // whatever they asked.
    void SetReplyBody(const QByteArray& json, int count = 1, const QString& match = {});
    // The next `count` matching API requests are answered this much later.
    void SetReplyDelay(int milliseconds, int count = 1, const QString& match = {});
    // The next `count` fetches of uploaded files answer 404.
    void FailFileFetches(int count);
    // Fetches of uploaded files are answered this much later (0: at once).
    void SetFileDelay(int milliseconds);
    // A page at this path (on the server's origin) that answers 301 to the address.
    void AddRedirect(const QString& path, const QString& address);
    // Reads request bodies at most this fast (0: no limit).
    void SetReadRate(qint64 bytesPerSecond);
    // The custom fields the server's entries have, by basename. By default it
    // has none and drops the "customFields" a deploy sends, as the open-source
    // server does; seeded entries (AddEntry) keep theirs.
    void SetCustomFields(const QStringList& basenames);

    // Web pages at paths of Origin(), for fetches that are not the Data API:
    // the status, headers and body as given (Content-Length, unless the page
    // says one of its own, and "Connection: close" added). A page may trickle in, a few bytes at a
    // time, or stall after its headers and never end; an endless page sends
    // no length and its body again and again until the client goes.
    struct Page {
        int Status = 200;
        QList<QPair<QByteArray, QByteArray>> Headers;
        QByteArray Body;
        int TrickleBytes = 0; // 0: the body at once
        int TrickleMs = 0;    // the pause between two pieces
        bool Stall = false;
        bool Endless = false;
    };
    void AddPage(const QString& path, const Page& page);

    // Inspection.
    QList<Request> Requests() const;
    void ClearRequests();
    // API requests with this method (after "__method") and endpoint.
    int Count(const QByteArray& method, const QString& endpoint) const;
    std::optional<QJsonObject> Entry(int id) const; // stored, unrendered
    QStringList RevisionNotes(int entryId) const;
    std::optional<Asset> FindAsset(int id) const;
    // Makes `user` the one who uploaded the asset (its "createdBy").
    void SetAssetCreator(int asset, int user);
    QList<Asset> Assets() const;

    class Worker;

private:
    std::unique_ptr<Worker> mWorker;
};
