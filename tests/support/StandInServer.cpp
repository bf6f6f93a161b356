/*
 * Runs an HTTP server on loopback, on a thread of its own, that answers as a blog server's Data
 * API, administration script and published site, with faults, delays and pages that a test
 * presets. A socket's bytes gather in a buffer until TryHandle has a whole request, which it
 * records and answers under the lock and sends with the lock released. Answer picks the branch:
 * administration script, files, preset faults, then the versioned endpoints. The public methods
 * run in the caller's thread and reach the same state through that lock.
 */
#include "tests/support/StandInServer.h"

#include "platform/OutsideNumbers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// The first header of that name wins, whatever its case. A missing header and an empty one both
// give empty bytes, which is why HasHeader exists for callers that must tell them apart.
QByteArray HeaderOf(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

// Form and query decoding as a CGI does it: "+" is a space, %XX a byte.
QString FormDecode(QByteArray text) {
    // The plus signs go first, so that an encoded one survives: a+b%2Bc becomes "a b+c". The other
    // way round, the real plus would turn into a space as well.
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QList<QPair<QString, QString>> DecodePairs(const QByteArray& text) {
    QList<QPair<QString, QString>> pairs;
    // split() of an empty text gives one empty piece, which would come out as a pair with an empty
    // name.
    if (text.isEmpty())
        return pairs;
    // Cutting comes before decoding, so an encoded & or = stays inside its value. Only the first =
    // divides a piece: a=1&b&c=x=y gives a with 1, b with an empty text, and c with x=y.
    for (const QByteArray& piece : text.split('&')) {
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            pairs.append({FormDecode(piece), QString()});
        else
            pairs.append({FormDecode(piece.left(eq)), FormDecode(piece.mid(eq + 1))});
    }
    return pairs;
}

// Of several pairs with one name the first counts. An absent name gives the same empty text as an
// empty value; HasName tells the two apart.
QString ValueOf(const QList<QPair<QString, QString>>& pairs, const QString& name) {
    for (const auto& pair : pairs)
        if (pair.first == name)
            return pair.second;
    return {};
}

bool HasName(const QList<QPair<QString, QString>>& pairs, const QString& name) {
    for (const auto& pair : pairs)
        if (pair.first == name)
            return true;
    return false;
}

// Decides whether a preset fault is meant for a request. The text may stand anywhere in the
// endpoint, unless a $ ties it to the endpoint's end: /entries/2 also matches /sites/1/entries/21,
// while /entries/2$ does not. An empty text matches any endpoint.
bool FaultMatches(QString match, const QString& method, const QString& endpoint) {
    // "PUT /sites/1/entries/2$": only requests of that method.
    if (const qsizetype blank = match.indexOf(QLatin1Char(' ')); blank > 0) {
        // Answer passes the effective method, so a POST with an override is matched as the PUT or
        // DELETE it stands for.
        if (match.left(blank) != method)
            return false;
        match = match.mid(blank + 1);
    }
    if (match.endsWith(QLatin1Char('$')))
        return endpoint.endsWith(match.chopped(1));
    return endpoint.contains(match);
}

// A Perl-style truth value: anything but the empty text and "0".
bool Truthy(const QString& value) {
    return !value.isEmpty() && value != QLatin1String("0");
}

// Answer fills it in under the lock, TryHandle acts on it afterwards. Stall, Drop, Endless and
// DelayMs are checked in that order, and the first that is set decides how the reply leaves.
struct Reply {
    int Status = 200;
    QByteArray ContentType = "application/json";
    QByteArray Body;
    bool Stall = false;
    bool Drop = false;        // the connection closes without a reply
    bool Endless = false;     // the body again and again, without a length
    int DelayMs = 0;          // the reply leaves this much later
    QByteArray Location = {}; // a redirect's target
};

Reply JsonReply(const QJsonObject& object, int status = 200) {
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

// The largest upload request the server takes, in bytes.
constexpr qsizetype kUploadLimit = 20'480'000;

// The code goes out twice, as the HTTP status and inside the JSON error object. The data member is
// there only when it holds something, as in the 409 of an upload whose name is taken.
Reply ErrorReply(int code, const QString& message, const QJsonObject& data = {}) {
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!data.isEmpty())
        error.insert(QStringLiteral("data"), data);
    return JsonReply(QJsonObject{{QStringLiteral("error"), error}}, code);
}

QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

// Cuts a multipart body into its parts by walking from delimiter to delimiter. At the top of each
// round `position` stands just behind a delimiter: two dashes there mean the closing one, a line
// end means that a part follows. A body without a boundary or a first delimiter gives no parts,
// and a part that no further delimiter ends is left out.
QList<StandInServer::Part> ParseMultipart(const QByteArray& contentType, const QByteArray& body) {
    QList<StandInServer::Part> parts;
    static const QRegularExpression boundaryPattern(
        QStringLiteral("boundary=(?:\"([^\"]+)\"|([^;\\s]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = boundaryPattern.match(QString::fromLatin1(contentType));
    if (!match.hasMatch())
        return parts;
    const QByteArray boundary =
        (match.captured(1).isEmpty() ? match.captured(2) : match.captured(1)).toLatin1();
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = body.indexOf(delimiter);
    if (position < 0)
        return parts;
    position += delimiter.size();
    while (position < body.size()) {
        if (body.mid(position, 2) == "--")
            break;
        if (body.mid(position, 2) == "\r\n")
            position += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", position);
        if (headerEnd < 0)
            break;
        StandInServer::Part part;
        for (const QByteArray& line : body.mid(position, headerEnd - position).split('\n')) {
            // Lines are cut at the line feed, so the carriage return still has to come off.
            const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
            const qsizetype colon = trimmed.indexOf(':');
            if (colon > 0)
                part.Headers.append(
                    {trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed()});
        }
        const qsizetype contentStart = headerEnd + 4;
        // The line break before a delimiter belongs to the delimiter and not to the content, so a
        // file of 5 bytes comes out as 5 bytes. Searching for both together also keeps the
        // delimiter's text in the middle of a line from ending the part.
        const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0)
            break;
        part.Content = body.mid(contentStart, next - contentStart);
        const QString disposition = QString::fromUtf8(part.Header("Content-Disposition"));
        // The name has to follow a semicolon or the start; otherwise the pattern would also fit
        // the end of "filename=" and give the part its file's name.
        static const QRegularExpression name(QStringLiteral("(?:^|;)\\s*name=\"([^\"]*)\""));
        static const QRegularExpression fileName(QStringLiteral(";\\s*filename=\"([^\"]*)\""));
        part.Name = name.match(disposition).captured(1);
        part.FileName = fileName.match(disposition).captured(1);
        parts.append(part);
        // Past the line break (2 bytes) and the delimiter, which is where the loop expects to
        // stand.
        position = next + 2 + delimiter.size();
    }
    return parts;
}

} // namespace

QByteArray StandInServer::Part::Header(const QByteArray& name) const {
    return HeaderOf(Headers, name);
}

QByteArray StandInServer::Request::Header(const QByteArray& name) const {
    return HeaderOf(Headers, name);
}

// True for a header that is there but empty as well. Answer relies on that: an empty
// X-MT-Authorization is a bad token, not an anonymous read.
bool StandInServer::Request::HasHeader(const QByteArray& name) const {
    for (const auto& header : Headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString StandInServer::Request::Field(const QString& name) const {
    return ValueOf(Form, name);
}
bool StandInServer::Request::HasField(const QString& name) const {
    return HasName(Form, name);
}
QString StandInServer::Request::Query(const QString& name) const {
    return ValueOf(QueryItems, name);
}
bool StandInServer::Request::HasQuery(const QString& name) const {
    return HasName(QueryItems, name);
}

// Takes the object from a form field or, in a multipart request, from the part of that name.
// Broken JSON and a missing name both give an empty object, so a caller that must refuse them
// needs a check of its own, as EntryInput has.
QJsonObject StandInServer::Request::Json(const QString& name) const {
    if (HasField(name))
        return QJsonDocument::fromJson(Field(name).toUtf8()).object();
    if (const Part* part = FindPart(name))
        return QJsonDocument::fromJson(part->Content).object();
    return {};
}

// Points into this request's own list, so the result lasts only as long as the request does.
const StandInServer::Part* StandInServer::Request::FindPart(const QString& name) const {
    for (const Part& part : Parts)
        if (part.Name == name)
            return &part;
    return nullptr;
}

// ---------------------------------------------------------------- the worker

class StandInServer::Worker : public QObject {
public:
    struct User {
        int Id;
        QString Name;
        QString Password;
        // Checked at sign-in from API version 3 on; versions 1 and 2 and the administration script
        // check Password. Two different values show which one a client sent.
        QString ApiPassword;
        bool Author = false; // may list and upload assets, not change or delete them
    };
    struct Site {
        int Id;
        QString Name;
        QString TextFormat;
        int Clock = 9 * 3600; // the site's time zone, seconds east of UTC
    };
    // Moves only the dates that Now() writes. Tokens expire by the machine's clock, so advancing
    // this one does not end a session.
    qint64 ClockAhead = 0; // seconds the server's clock is ahead of the machine's
    struct Category {
        int Id;
        int Site;
        QString Label;
        // The parent's id. Ids start at 1, so 0 names no category and leaves this one at the top
        // level.
        int Parent;
    };
    struct Token {
        int User;
        // Seconds since the epoch on the machine's clock; the token is refused from that second
        // on.
        qint64 Expires;
    };
    // A preset fault and how many more requests it takes. A rule stays in the list at zero and is
    // passed over from then on. The setters fill the fields by position, so their order matters.
    struct FaultRule {
        Fault Kind;
        int Remaining;
        QString Match;
        // GivenBody keeps its reply body here too.
        QString Message; // ErrorMessage: the reason given
        int DelayMs = 0; // Delay: how long the answer waits
    };
    // What one socket has sent so far, and how many bytes may still be read from it in the current
    // slice of 20 ms when reading is throttled.
    struct Connection {
        QByteArray Buffer;
        qint64 Allowance = 0;
    };

    QTcpServer* Server = nullptr;
    // Written once by Listen(), which the constructor waits for, and not changed afterwards; that
    // is why Port() and Origin() read it without the lock.
    quint16 ListenPort = 0;
    QThread Thread;

    // Guards the stored data between the worker's thread and the callers' threads. It is not
    // recursive: code that runs under it, such as Answer and what Answer calls, must not call a
    // method that locks, such as CurrentReadRate or the public setters. Mutable so that const
    // readers can lock.
    mutable QMutex Lock;
    QList<User> Users;
    QList<Site> Sites;
    QList<Category> Categories;
    // Entries in the stored form: site, author and category ids as numbers, texts as they were
    // written. EntryOut makes the form of an API version from it.
    QMap<int, QJsonObject> Entries;
    // By entry id. Deleting an entry leaves its notes here.
    QMap<int, QStringList> Notes;
    // Sorted by id, and ids only rise, so walking it backwards gives the newest asset first.
    QMap<int, Asset> AssetStore;
    QHash<QString, Token> Tokens;
    QList<FaultRule> Faults;
    int FileFetchFailures = 0;
    int FileDelayMs = 0;
    // Worked out once in StoreFile, so that finding a file does not mean parsing the address of
    // each asset again.
    QHash<int, QString> ServedPaths;   // asset id -> the decoded path its file is served at
    QHash<QString, QString> Redirects; // path -> address
    double TokenLifetime = 3600;
    bool PreviewInNewWindow = true;
    QMap<QString, QByteArray> Previews; // path -> page
    qint64 ReadRate = 0;
    QStringList CustomFieldBasenames; // the custom fields entries have; none by default
    QList<Request> Received;
    // One counter for users, sites, categories, entries and assets, so no two of them share an id:
    // a first user gets 1 and a site added next gets 2. Tokens, refused uploads and renamed files
    // draw on it too, so the ids of stored objects may have gaps.
    int NextId = 1;
    QMap<QString, StandInServer::Page> Pages;

    QString Origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(ListenPort); }
    QString SiteUrl(int site) const { return Origin() + QStringLiteral("/site%1/").arg(site); }

    // Has to run on the worker's thread, because the QTcpServer and its sockets belong to the
    // thread that makes them. Port 0 lets the system pick a free port, which is known only after
    // listen().
    void Listen() {
        Server = new QTcpServer(this);
        Server->listen(QHostAddress::LocalHost, 0);
        ListenPort = Server->serverPort();
        connect(Server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = Server->nextPendingConnection())
                Accept(socket);
        });
    }

    // Runs on the worker's thread, as Listen() does. abort() drops the connections at once, also
    // those that a stall or an endless body keeps open, without waiting for unsent data.
    void Stop() {
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->abort();
        delete Server;
        Server = nullptr;
    }

    // Takes the lock itself, so it may be called only where the lock is not held, as in the socket
    // callbacks of Accept.
    qint64 CurrentReadRate() const {
        QMutexLocker locker(&Lock);
        return ReadRate;
    }

    void Accept(QTcpSocket* socket) {
        // The worker owns the socket from here on, so deleting the QTcpServer does not take it
        // along.
        socket->setParent(this);
        auto* state = new Connection;
        auto* pump = new QTimer(socket);
        // Connection is a plain struct without a parent, so the end of the socket has to free it.
        // The pump is the socket's child and goes with it.
        connect(socket, &QObject::destroyed, this, [state] { delete state; });
        // One reader for two callers: new data on the socket and, when throttled, each tick of the
        // pump. With a rate it takes no more than the slice still allows: 1,000,000 bytes a second
        // make 20,000 bytes per 20 ms. A rate below 50 divides down to 0 and reads nothing.
        auto readSome = [this, socket, state, pump] {
            const qint64 rate = CurrentReadRate();
            if (rate > 0) {
                // The first data starts the clock and grants the first slice; later data within
                // the slice gets only what is left of it.
                if (!pump->isActive()) {
                    pump->start(20);
                    state->Allowance = rate / 50;
                }
                const qint64 take = qMin(state->Allowance, socket->bytesAvailable());
                state->Buffer += socket->read(take);
                state->Allowance -= take;
            } else {
                state->Buffer += socket->readAll();
            }
            TryHandle(socket, state);
        };
        // The allowance is set anew, not added to, so a quiet time does not build up into a burst.
        // The tick has to read by itself, as no further readyRead is certain for bytes that
        // already wait in the socket.
        connect(pump, &QTimer::timeout, socket, [state, readSome, this] {
            state->Allowance = CurrentReadRate() / 50;
            readSome();
        });
        // Without these limits Qt would take a whole upload into its own buffer at full speed, and
        // the sender would notice no slow server. They are set on arrival, so a test has to set
        // the rate before the client connects.
        if (CurrentReadRate() > 0) {
            socket->setReadBufferSize(64 * 1024);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
        }
        connect(socket, &QTcpSocket::readyRead, socket, readSome);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Called after each read with all that has come so far. It returns without effect until the
    // headers and the announced number of body bytes are there. Parsing starts from the beginning
    // each time, so nothing but the buffer carries over.
    void TryHandle(QTcpSocket* socket, Connection* state) {
        const qsizetype headerEnd = state->Buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = state->Buffer.left(headerEnd).split('\n');
        // value() gives an empty item where the request line is too short, instead of reading past
        // the list.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.Method = requestLine.value(0);
        request.Target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // No header, or one that is no number, means 0, so such a request counts as complete at
        // its blank line.
        const qint64 length = request.Header("Content-Length").toLongLong();
        if (state->Buffer.size() - (headerEnd + 4) < length)
            return;
        request.Body = state->Buffer.mid(headerEnd + 4, length);
        // A connection carries one request: the replies announce that it closes, so bytes beyond
        // this body are dropped.
        state->Buffer.clear();
        // The throttle has done its work once the request is in. This runs before SendPage can
        // give the socket a timer of its own, so the one found here is the pump.
        if (QTimer* pump = socket->findChild<QTimer*>())
            pump->stop();

        const qsizetype question = request.Target.indexOf('?');
        // The query is cut off before the path is decoded, so an encoded question mark stays in
        // the path.
        const QByteArray rawPath = question < 0 ? request.Target : request.Target.left(question);
        request.RawQuery = question < 0 ? QByteArray() : request.Target.mid(question + 1);
        request.Path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
        request.QueryItems = DecodePairs(request.RawQuery);
        const QByteArray contentType = request.Header("Content-Type");
        if (contentType.startsWith("application/x-www-form-urlencoded"))
            request.Form = DecodePairs(request.Body);
        else if (contentType.startsWith("multipart/form-data"))
            request.Parts = ParseMultipart(contentType, request.Body);
        // Splits an API path: /cgi-bin/mt/mt-data-api.cgi/v2/sites/1 gives the version v2 and the
        // endpoint /sites/1. Other paths leave both empty, and from here on an empty version is
        // what marks a request for a page or a file.
        static const QString apiPrefix = QStringLiteral("/cgi-bin/mt/mt-data-api.cgi/");
        if (request.Path.startsWith(apiPrefix)) {
            const QString rest = request.Path.mid(apiPrefix.size());
            request.Version = rest.section(QLatin1Char('/'), 0, 0);
            request.Endpoint = QLatin1Char('/') + rest.section(QLatin1Char('/'), 1);
        }

        std::optional<StandInServer::Page> page;
        Reply reply;
        {
            // The lock covers only the lookup and the change of data. Both results are copies, so
            // the sending below needs no lock and a slow client holds up no setter.
            QMutexLocker locker(&Lock);
            // Recorded before the answer is made, so requests that stall, fail or lose their
            // connection show up in Requests() too.
            Received.append(request);
            if (request.Version.isEmpty() && Pages.contains(request.Path))
                page = Pages.value(request.Path);
            else
                reply = Answer(request);
        }
        if (page) {
            SendPage(socket, *page);
            return;
        }
        // The socket stays open and silent until the client gives up or Stop() aborts it.
        if (reply.Stall)
            return;
        if (reply.Drop) {
            socket->disconnectFromHost();
            return;
        }
        // SendPage already knows how to repeat a body without a length, so the reply is turned
        // into a page.
        if (reply.Endless) {
            StandInServer::Page endless;
            endless.Headers = {{"Content-Type", reply.ContentType}};
            endless.Body = reply.Body;
            endless.Endless = true;
            SendPage(socket, endless);
            return;
        }
        // The data has already changed by now; only the sending waits. The timer's context is the
        // socket, so it does not fire once a client has gone and its socket is deleted.
        if (reply.DelayMs > 0) {
            QPointer<QTcpSocket> later(socket);
            const int delay = reply.DelayMs;
            reply.DelayMs = 0;
            QTimer::singleShot(delay, socket, [this, later, reply] {
                if (later)
                    Send(later, reply);
            });
            return;
        }
        Send(socket, reply);
    }

    void Send(QTcpSocket* socket, const Reply& reply) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' ' +
                         ReasonPhrase(reply.Status) + "\r\n";
        if (!reply.Body.isEmpty())
            out += "Content-Type: " + reply.ContentType + "\r\n";
        if (!reply.Location.isEmpty())
            out += "Location: " + reply.Location + "\r\n";
        // Sent for an empty body too, so the client need not wait for the close to know that
        // nothing follows.
        out += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.Body;
        socket->write(out);
        // Qt still writes out what is queued before it closes.
        socket->disconnectFromHost();
    }

    // Sends a page that a test preset, with its headers as given. After the head there are four
    // ways on: nothing more (Stall), the body over and over (Endless), the body at once, or the
    // body in pieces (TrickleBytes).
    void SendPage(QTcpSocket* socket, const StandInServer::Page& page) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(page.Status) + ' ' +
                          ReasonPhrase(page.Status) + "\r\n";
        for (const auto& [name, value] : page.Headers)
            head += name + ": " + value + "\r\n";
        bool lengthGiven = false; // a page may say a length of its own
        for (const auto& header : page.Headers)
            lengthGiven =
                lengthGiven || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        // A length the page names itself is kept, even where it differs from the body, so a test
        // can announce more or less than comes.
        if (!page.Endless && !lengthGiven)
            head += "Content-Length: " + QByteArray::number(page.Body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (page.Stall)
            return;
        if (page.Endless) {
            // Keeps about a MiB queued (or trickles, when asked) until the
            // client closes the connection.
            QByteArray piece = page.Body.isEmpty() ? QByteArray("0,") : page.Body;
            // Doubling turns a short body into a piece worth a write: the 2 bytes of the default
            // reach 65,536 after 15 rounds. A trickling page skips this and is cut to its own size
            // below.
            while (page.TrickleBytes <= 0 && piece.size() < 64 * 1024)
                piece += piece;
            if (page.TrickleBytes > 0)
                piece = piece.left(page.TrickleBytes);
            auto* pump = new QTimer(socket);
            QPointer<QTcpSocket> target(socket);
            connect(pump, &QTimer::timeout, socket, [target, pump, piece] {
                if (!target || target->state() != QAbstractSocket::ConnectedState) {
                    pump->stop();
                    return;
                }
                // Without this check a client that reads slowly would let the queue grow without
                // limit.
                if (target->bytesToWrite() < 1024 * 1024)
                    target->write(piece);
            });
            // At least 1 ms apart, as an interval of 0 would fire on each turn of the event loop.
            pump->start(qMax(1, page.TrickleMs));
            return;
        }
        if (page.TrickleBytes <= 0) {
            socket->write(page.Body);
            socket->disconnectFromHost();
            return;
        }
        auto* pump = new QTimer(socket);
        // Shared, since the lambda's captured copies are const and the count has to last from tick
        // to tick.
        auto sent = std::make_shared<qsizetype>(0);
        QPointer<QTcpSocket> target(socket);
        connect(pump, &QTimer::timeout, socket, [target, pump, sent, page] {
            if (!target)
                return;
            // mid() stops at the end of the body, so the last piece may be short: 10 bytes in
            // pieces of 4 go as 4, 4 and 2, and the connection closes on the third tick.
            target->write(page.Body.mid(*sent, page.TrickleBytes));
            *sent += page.TrickleBytes;
            if (*sent >= page.Body.size()) {
                pump->stop();
                target->disconnectFromHost();
            }
        });
        pump->start(page.TrickleMs);
    }

    // ------------------------------------------------------------ answers (under Lock)

    Reply Answer(const Request& request, bool withFaults = true) {
        // The administration script and plain files return before the faults are looked at, so
        // preset faults touch API requests only; file fetches have FailFileFetches and
        // SetFileDelay instead.
        if (request.Path == QLatin1String("/cgi-bin/mt/") + StandInServer::AdminScript())
            return AdminScriptAnswer(request);
        if (request.Version.isEmpty())
            return ServeFile(request);
        // The first rule, in the order of setting, that matches and has requests left takes this
        // one. With one ServerError and then one EmptyBody set for an endpoint, the first request
        // gets the 500 and the second the empty body.
        for (FaultRule& rule : Faults) {
            // The cases below that want the true answer call this method again with the faults
            // off. Otherwise that call could use up another count for the same request.
            if (!withFaults)
                break;
            if (rule.Remaining <= 0 ||
                !FaultMatches(rule.Match, EffectiveMethod(request), request.Endpoint))
                continue;
            --rule.Remaining;
            switch (rule.Kind) {
            case Fault::EmptyBody:
                return {200, "application/json", {}};
            case Fault::HtmlPage:
                return {502, "text/html",
                        "<html><body><h1>Bad Gateway</h1><p>The proxy "
                        "server received an invalid response.</p></body></html>"};
            // A page whose style sheet holds braces: whoever looks for JSON by its first brace
            // finds CSS.
            case Fault::HtmlWithBrace:
                return {502, "text/html",
                        "<html><head><style>h1 { color: red; }</style></head>"
                        "<body><h1>Bad Gateway</h1></body></html>"};
            // Status 200, but the text stops inside a string, as a reply cut off on its way does.
            case Fault::BrokenJson:
                return {200, "application/json", "{\"id\":1,\"title\":\"cut"};
            case Fault::Stall: {
                Reply stall;
                stall.Stall = true;
                return stall;
            }
            case Fault::ServerError:
                return {500, "text/plain", "Internal Server Error"};
            case Fault::NotFoundPage:
                return {404, "text/html", "<html><body><h1>Not Found</h1></body></html>"};
            // Unlike ErrorReply's object, this one also names the status inside the error.
            case Fault::NotFoundStatus:
                return JsonReply(QJsonObject{{QStringLiteral("error"),
                                              QJsonObject{{QStringLiteral("code"), 404},
                                                          {QStringLiteral("message"),
                                                           QStringLiteral("Not found")},
                                                          {QStringLiteral("status"), 404}}}},
                                 404);
            case Fault::EmptyObject:
                return {200, "application/json", "{}"};
            case Fault::ErrorMessage:
                return ErrorReply(409, rule.Message);
            // The request is applied now and its answer made from the data as it is now; TryHandle
            // holds back only the sending. A client that stops waiting has still changed the
            // server.
            case Fault::Delay: {
                Reply delayed = Answer(request, false);
                delayed.DelayMs = rule.DelayMs;
                return delayed;
            }
            // The change stays, but the client just sees the connection close. One that simply
            // repeats a POST for a new entry ends up with two.
            case Fault::DropAfterApplying: {
                Reply applied = Answer(request, false);
                applied.Drop = true;
                return applied;
            }
            // A normal answer that uses up a count, which lets the next rule start later: Answered
            // for 2 and then ServerError for 1 makes the third matching request fail.
            case Fault::Answered:
                return Answer(request, false);
            case Fault::GivenBody:
                return {200, "application/json", rule.Message.toUtf8()};
            case Fault::EndlessBody: {
                Reply endless{200, "application/json", "{\"items\":[0"};
                endless.Endless = true;
                return endless;
            }
            }
        }
        // The versions v1 to v7 are known here; v0, v8 or v10 get a 404.
        static const QRegularExpression versionPattern(QStringLiteral("^v([1-7])$"));
        const auto versionMatch = versionPattern.match(request.Version);
        if (!versionMatch.hasMatch())
            return ErrorReply(404, QStringLiteral("Unknown endpoint"));
        const int version = versionMatch.captured(1).toInt();

        const QString method = EffectiveMethod(request);
        // The endpoint /sites/1/entries/2 becomes sites, 1, entries, 2, so under sites a size of 2
        // means the site, 3 a collection and 4 one item in it.
        const QStringList path = request.Endpoint.mid(1).split(QLatin1Char('/'));

        // Has to come before the token check: signing in is a POST made to get a token, and that
        // check refuses a write without one.
        if (path == QStringList{QStringLiteral("authentication")} &&
            method == QLatin1String("POST"))
            return SignIn(request, version);

        // Authorization: writes need a valid token; reads accept no token
        // but not a bad one.
        const QByteArray authorization = request.Header("X-MT-Authorization");
        std::optional<int> user;
        QString token;
        if (request.HasHeader("X-MT-Authorization")) {
            static const QByteArray prefix = "MTAuth accessToken=";
            // A header of another form gives an empty token, which SignIn does not issue, so it
            // ends in the 401 below like an expired one.
            token = authorization.startsWith(prefix)
                        ? QString::fromUtf8(authorization.mid(prefix.size()))
                        : QString();
            const auto it = Tokens.constFind(token);
            // The second of expiry itself counts as expired, so a lifetime of 0 gives a token that
            // is refused at once.
            if (it == Tokens.constEnd() || QDateTime::currentSecsSinceEpoch() >= it->Expires)
                return ErrorReply(401, QStringLiteral("Unauthorized"));
            user = it->User;
        }
        const bool write = method != QLatin1String("GET");
        // Past this point a write has a user, which is what lets EntryEndpoint use *user without a
        // check.
        if (write && !user)
            return ErrorReply(401, QStringLiteral("Unauthorized"));

        // Sign-out: the token of the request is refused from now on.
        if (path == QStringList{QStringLiteral("authentication")} &&
            method == QLatin1String("DELETE")) {
            Tokens.remove(token);
            return JsonReply(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}});
        }

        if (path.value(0) == QLatin1String("users")) {
            if (path.size() < 2 || path.size() > 3 || method != QLatin1String("GET"))
                return ErrorReply(404, QStringLiteral("Unknown endpoint"));
            int userId = 0;
            // Only this form needs a token, as it names nobody by itself; a numeric id is answered
            // without one.
            if (path[1] == QLatin1String("me")) {
                if (!user)
                    return ErrorReply(401, QStringLiteral("Unauthorized"));
                userId = *user;
            } else {
                userId = path[1].toInt();
            }
            const User* found = nullptr;
            for (const User& candidate : Users)
                if (candidate.Id == userId)
                    found = &candidate;
            if (!found)
                return ErrorReply(404, QStringLiteral("User not found"));
            if (path.size() == 2)
                return JsonReply(QJsonObject{{QStringLiteral("id"), IdOut(found->Id, version)},
                                             {QStringLiteral("name"), found->Name},
                                             {QStringLiteral("displayName"), found->Name}});
            if (path[2] != QLatin1String("sites"))
                return ErrorReply(404, QStringLiteral("Unknown endpoint"));
            // All sites are listed, whoever the user is.
            QJsonArray items;
            for (const Site& site : Sites)
                items.append(SiteOut(site, version));
            return ListReply(items, request);
        }
        if (path.value(0) != QLatin1String("sites") || path.size() < 2)
            return ErrorReply(404, QStringLiteral("Unknown endpoint"));
        const int siteId = path[1].toInt();
        const Site* site = nullptr;
        // toInt() would also take 01 as 1, so the text has to be exactly what the number prints
        // as. The pointer stays good for the rest of the answer, as the lock keeps the list
        // unchanged.
        for (const Site& candidate : Sites)
            if (candidate.Id == siteId && QString::number(siteId) == path[1])
                site = &candidate;
        if (!site)
            return ErrorReply(404, QStringLiteral("Site not found"));
        if (path.size() == 2) {
            if (method != QLatin1String("GET"))
                return ErrorReply(404, QStringLiteral("Unknown endpoint"));
            return JsonReply(SiteOut(*site, version));
        }
        const QString collection = path[2];
        if (collection == QLatin1String("categories") && path.size() == 3 &&
            method == QLatin1String("GET")) {
            QJsonArray items;
            for (const Category& category : Categories)
                if (category.Site == siteId)
                    items.append(CategoryOut(category, version));
            return ListReply(items, request);
        }
        if (collection == QLatin1String("entries"))
            return EntryEndpoint(request, method, *site, path, version, user);
        if (collection == QLatin1String("assets")) {
            // Version 1 knows only the upload, whose path has four pieces: sites, the id, assets,
            // upload.
            if (version < 2 && !(path.size() == 4 && path[3] == QLatin1String("upload")))
                return ErrorReply(404, QStringLiteral("Unknown endpoint"));
            return AssetEndpoint(request, method, *site, path, version, user);
        }
        return ErrorReply(404, QStringLiteral("Unknown endpoint"));
    }

    // The method of the request line, or the "__method" override of a POST.
    static QString EffectiveMethod(const Request& request) {
        // Lets a form POST act as a PUT or DELETE. The override is looked for in the decoded form
        // only, so a multipart POST stays a POST.
        if (request.Method == "POST" && request.HasField(QStringLiteral("__method")))
            return request.Field(QStringLiteral("__method")).toUpper();
        return QString::fromLatin1(request.Method);
    }

    // Checks the name with the password that the API version calls for and issues a token. Earlier
    // tokens stay valid, so one user can hold several.
    Reply SignIn(const Request& request, int version) {
        const QString name = request.Field(QStringLiteral("username"));
        const QString password = request.Field(QStringLiteral("password"));
        for (const User& user : Users) {
            if (user.Name == name &&
                (version <= 2 ? user.Password : user.ApiPassword) == password) {
                const QString token =
                    QString::number(QRandomGenerator::global()->generate64(), 16) +
                    QString::number(NextId++);
                // Any lifetime may be sent; the stand-in's own clock keeps
                // within some ten thousand years.
                const qint64 lifetime = OutsideNumbers::Clamped<qint64>(
                    TokenLifetime, -(qint64(1) << 40), qint64(1) << 40);
                Tokens.insert(token, Token{user.Id, QDateTime::currentSecsSinceEpoch() + lifetime});
                // The client is told the lifetime as the test set it, while the stored expiry uses
                // the clamped one.
                return JsonReply(QJsonObject{{QStringLiteral("accessToken"), token},
                                             {QStringLiteral("expiresIn"), TokenLifetime},
                                             {QStringLiteral("sessionId"), token + "s"}});
            }
        }
        return ErrorReply(401, QStringLiteral("Invalid login"));
    }

    // Ids of users, sites and assets are text up to version 4 and numbers from 5 on: 12 goes out
    // as "12" or as 12. The ids of entries and categories do not pass through here and stay
    // numbers.
    static QJsonValue IdOut(int id, int version) {
        return version <= 4 ? QJsonValue(QString::number(id)) : QJsonValue(id);
    }

    QJsonObject SiteOut(const Site& site, int version) const {
        QJsonObject out{{QStringLiteral("id"), IdOut(site.Id, version)},
                        {QStringLiteral("name"), site.Name},
                        {QStringLiteral("class"), QStringLiteral("website")},
                        {QStringLiteral("url"), SiteUrl(site.Id)}};
        // As the server: from version 2 on, in its "+09:00" form.
        if (version >= 2)
            out.insert(QStringLiteral("timezone"), ZoneText(site.Clock));
        return out;
    }

    static QString ZoneText(int clock) {
        // The sign is written separately, so the digits come from the absolute value: -12,600
        // seconds are 210 minutes and give -03:30.
        const int minutes = std::abs(clock) / 60;
        return QStringLiteral("%1%2:%3")
            .arg(clock < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }

    int ClockOf(int siteId) const {
        for (const Site& site : Sites)
            if (site.Id == siteId)
                return site.Clock;
        // A site that was not added gets the same nine hours east that a new Site starts with.
        return 9 * 3600;
    }

    // A date as the server stores and sends it: read as its ISO reader reads
    // it (four digits of year, then what follows while it has the form; an
    // offset moves the moment into the site's clock) and written in the
    // site's clock. A text it cannot read stays as it came.
    static QString ServerDate(const QString& text, int clock) {
        // Each group needs the one before it, and nothing ties the pattern to the end of the text:
        // a bare year means the first of January at midnight, and what follows the readable part
        // is ignored.
        static const QRegularExpression iso(QStringLiteral(
            "^(\\d{4})(?:-?(\\d{2})(?:-?(\\d\\d?)(?:T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.\\d+)?"
            "(Z|[+-]\\d{2}:\\d{2})?)?)?)?"));
        const QRegularExpressionMatch m = iso.match(text);
        if (!m.hasMatch())
            return text;
        auto part = [&](int i, int none) {
            return m.captured(i).isEmpty() ? none : m.captured(i).toInt();
        };
        // Month and day are added to the first of January, so a day that the month lacks rolls
        // over instead of making the date invalid: 31 February of a leap year becomes 2 March.
        QDateTime wall(QDate(part(1, 1), 1, 1).addMonths(part(2, 1) - 1).addDays(part(3, 1) - 1),
                       QTime(0, 0), Qt::OffsetFromUTC, clock);
        wall = wall.addSecs(part(4, 0) * 3600 + part(5, 0) * 60 + part(6, 0));
        // Without an offset the time already counts as the site's own.
        const QString zone = m.captured(7);
        if (!zone.isEmpty()) {
            int offset = 0;
            if (zone != QLatin1String("Z")) {
                // Hours from places 1 and 2, minutes from places 4 and 5: +05:30 gives 19,800
                // seconds.
                offset = zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60;
                if (zone.startsWith(QLatin1Char('-')))
                    offset = -offset;
            }
            // The clock reading is taken in the text's own offset and then moved: 10:00 marked Z,
            // on a site nine hours ahead, is stored as 19:00 with +09:00 behind it.
            const QDateTime moment(wall.date(), wall.time(), Qt::OffsetFromUTC, offset);
            wall = moment.toOffsetFromUtc(clock);
        }
        return wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + ZoneText(clock);
    }

    // A category of the list, or (inEntry) as an entry names it. The parent
    // id is text up to v4; the site id is always text.
    QJsonObject CategoryOut(const Category& category, int version, bool inEntry = false) const {
        QJsonObject out{
            {QStringLiteral("id"), category.Id},
            {QStringLiteral("label"), category.Label},
            {QStringLiteral("parent"), version <= 4 ? QJsonValue(QString::number(category.Parent))
                                                    : QJsonValue(category.Parent)}};
        if (!inEntry) {
            out.insert(QStringLiteral("basename"), category.Label.toLower());
            out.insert(QStringLiteral("blog"),
                       QJsonObject{{QStringLiteral("id"), QString::number(category.Site)}});
        }
        return out;
    }

    // The site has to match too, so an entry cannot take or show a category of another site. Null
    // for an unknown id.
    const Category* FindCategory(int site, int id) const {
        for (const Category& category : Categories)
            if (category.Id == id && category.Site == site)
                return &category;
        return nullptr;
    }

    // The label with its parents' labels in front, as version 1 names a category: Asia under
    // Travel gives Travel/Asia. Going up stops after 16 parents, so categories that are each
    // other's parent do not make an endless loop.
    QString LabelPath(const Category& category) const {
        QString label = category.Label;
        const Category* parent = FindCategory(category.Site, category.Parent);
        for (int depth = 0; parent && depth < 16; ++depth) {
            label = parent->Label + QLatin1Char('/') + label;
            parent = FindCategory(parent->Site, parent->Parent);
        }
        return label;
    }

    // Cuts an object down to the names in the `fields` query, compared as they stand between the
    // commas. Names the object lacks are skipped without an error.
    static QJsonObject Filtered(const QJsonObject& object, const Request& request) {
        if (!request.HasQuery(QStringLiteral("fields")))
            return object;
        QJsonObject out;
        for (const QString& field : request.Query(QStringLiteral("fields")).split(QLatin1Char(',')))
            if (object.contains(field))
                out.insert(field, object.value(field));
        return out;
    }

    static Reply ListReply(const QJsonArray& all, const Request& request) {
        return PagedReply(
            int(all.size()), [&all](int i) { return all.at(i).toObject(); }, request);
    }

    // One page of `total` items; `at` makes the item of an index, and is
    // called only for the items of the page.
    static Reply PagedReply(int total, const std::function<QJsonObject(int)>& at,
                            const Request& request) {
        // Without a limit 10 items go out; a limit of 0, or one that is no number, means all.
        // totalResults counts everything, whatever the page: 25 items with offset 20 and limit 10
        // give 5 items and a total of 25.
        const int limit = request.HasQuery(QStringLiteral("limit"))
                              ? request.Query(QStringLiteral("limit")).toInt()
                              : 10;
        const int shown = limit == 0 ? total : limit;
        const int offset = request.Query(QStringLiteral("offset")).toInt();
        QJsonArray items;
        for (int i = offset; i < total && items.size() < shown; ++i)
            items.append(Filtered(at(i), request));
        return JsonReply(
            QJsonObject{{QStringLiteral("totalResults"), total}, {QStringLiteral("items"), items}});
    }

    // ------------------------------------------------------------ entries

    static QString Render(const QString& text, const QString& format) {
        // Handles just headings, paragraphs and text between single asterisks, which is enough to
        // tell rendered text from its source. Blank lines part the blocks; a block "## Plan" is
        // counted to level 2 and gives a second-level heading with the text Plan.
        if (format.startsWith(QLatin1String("markdown"))) {
            QStringList out;
            static const QRegularExpression emphasis(QStringLiteral("\\*([^*]+)\\*"));
            for (const QString& block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
                QString html = block;
                html.replace(emphasis, QStringLiteral("<em>\\1</em>"));
                int level = 0;
                while (level < html.size() && html.at(level) == QLatin1Char('#'))
                    ++level;
                if (level > 0)
                    out.append(
                        QStringLiteral("<h%1>%2</h%1>").arg(level).arg(html.mid(level).trimmed()));
                else
                    out.append(QStringLiteral("<p>%1</p>").arg(html));
            }
            return out.join(QLatin1Char('\n'));
        }
        // Here a single line break inside a paragraph becomes a break element, which the Markdown
        // branch does not do.
        if (format == QLatin1String("__default__")) {
            QStringList out;
            for (const QString& block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
                out.append(QStringLiteral("<p>%1</p>")
                               .arg(QString(block).replace(QLatin1Char('\n'),
                                                           QStringLiteral("<br />\n"))));
            return out.join(QLatin1Char('\n'));
        }
        // Other formats, richtext among them, go out as they were stored.
        return text;
    }

    // Makes a version's view of an entry on a copy, so the stored form stays as it is. `render`
    // asks for HTML in body and more; version 1 gets the stored text in any case.
    QJsonObject EntryOut(const QJsonObject& stored, int version, bool render) const {
        QJsonObject out = stored;
        const int site = SiteOf(stored);
        out.insert(QStringLiteral("blog"),
                   QJsonObject{{QStringLiteral("id"), QString::number(site)}});
        const int author =
            stored.value(QStringLiteral("author")).toObject().value(QStringLiteral("id")).toInt();
        out.insert(QStringLiteral("author"),
                   QJsonObject{{QStringLiteral("id"), IdOut(author, version)}});
        QJsonArray categories;
        for (const QJsonValue& id : stored.value(QStringLiteral("categories")).toArray()) {
            const Category* category = FindCategory(site, id.toInt());
            // An id without a category is left out; AddEntry takes such ids unchecked.
            if (!category)
                continue;
            if (version >= 2)
                categories.append(CategoryOut(*category, version, true));
            else
                categories.append(LabelPath(*category));
        }
        out.insert(QStringLiteral("categories"), categories);
        const QString format = stored.value(QStringLiteral("format")).toString();
        out.insert(QStringLiteral("tags"), SortedTags(stored.value(QStringLiteral("tags"))));
        out.insert(QStringLiteral("permalink"), Permalink(stored));
        // Only the copy gets the generated excerpt, so the stored one stays empty and the text
        // follows later changes of the body.
        if (stored.value(QStringLiteral("excerpt")).toString().isEmpty())
            out.insert(QStringLiteral("excerpt"),
                       AutoExcerpt(stored.value(QStringLiteral("body")).toString(), format));
        if (version < 2)
            out.remove(QStringLiteral("format"));
        if (render && version >= 2) {
            for (const char* key : {"body", "more"})
                out.insert(QString::fromLatin1(key),
                           Render(stored.value(QString::fromLatin1(key)).toString(), format));
        }
        return out;
    }

    // Tags as the server lists them: sorted.
    static QJsonArray SortedTags(const QJsonValue& tags) {
        QStringList names;
        for (const QJsonValue& tag : tags.toArray())
            names.append(tag.toString());
        names.sort();
        return QJsonArray::fromStringList(names);
    }

    // What the server shows as the excerpt of an entry without one: the first
    // 40 words of the rendered body without its tags, and "...".
    static QString AutoExcerpt(const QString& body, const QString& format) {
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words =
            Render(body, format).remove(tag).split(blanks, Qt::SkipEmptyParts);
        // The dots are added whatever the length, so a body of the two words Hi there gives "Hi
        // there...", and an empty body just the dots.
        return words.mid(0, 40).join(QLatin1Char(' ')) + QStringLiteral("...");
    }

    // The address of an entry's page: the year of its date, then its basename
    // with dashes for underscores.
    QString Permalink(const QJsonObject& stored) const {
        return SiteUrl(SiteOf(stored)) + stored.value(QStringLiteral("date")).toString().left(4) +
               QLatin1Char('/') +
               stored.value(QStringLiteral("basename"))
                   .toString()
                   .replace(QLatin1Char('_'), QLatin1Char('-')) +
               QStringLiteral(".html");
    }

    // The basename the server makes from a title: lower case letters, digits
    // and underscores for blanks, unique within the site.
    QString BasenameFor(const QString& title, int site, int id) const {
        QString base;
        // Decomposition parts a letter from its accent, and the accent then fits neither branch
        // and drops out: "Café au lait" gives cafe_au_lait. A run of blanks makes one underscore.
        for (const QChar c : title.normalized(QString::NormalizationForm_KD).toLower()) {
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() ||
                c == QLatin1Char('_'))
                base += c;
            else if (c.isSpace() && !base.endsWith(QLatin1Char('_')))
                base += QLatin1Char('_');
        }
        base = base.left(100);
        // A title without usable characters, such as an empty one or one written in kana, falls
        // back on the id.
        if (base.isEmpty())
            base = QStringLiteral("entry_%1").arg(id);
        QString unique = base;
        // A second my_post on the site gets my_post_1, a third my_post_2. Entries of other sites
        // do not count.
        for (int n = 1;; ++n) {
            bool taken = false;
            for (const QJsonObject& entry : Entries)
                taken = taken || (SiteOf(entry) == site &&
                                  entry.value(QStringLiteral("basename")).toString() == unique);
            if (!taken)
                return unique;
            unique = base + QStringLiteral("_%1").arg(n);
        }
    }

    // As a server without those fields (the open-source build has none): the
    // custom fields of an unknown basename are dropped without a word.
    QJsonArray KnownCustomFields(const QJsonValue& fields) const {
        QJsonArray known;
        for (const QJsonValue& field : fields.toArray())
            if (CustomFieldBasenames.contains(
                    field.toObject().value(QStringLiteral("basename")).toString()))
                known.append(field);
        return known;
    }

    // Carries the known fields of a write into the stored entry. A field that the input lacks
    // keeps its value, so a PUT may hold just what changes; other names are ignored.
    void ApplyEntryFields(QJsonObject& stored, const QJsonObject& input, int version, int site) {
        for (const char* key : {"title", "body", "more", "excerpt", "keywords", "basename",
                                "status", "date", "tags", "customFields"}) {
            const QString name = QString::fromLatin1(key);
            // As the server: "tags" as an object (`{}`) keeps the tags, a list sets them.
            if (name == QLatin1String("tags") && !input.value(name).isArray())
                continue;
            if (name == QLatin1String("customFields") && input.contains(name)) {
                stored.insert(name, KnownCustomFields(input.value(name)));
                continue;
            }
            // Brought into the site's clock before it is stored, so the year in the permalink is
            // the one on the site's calendar.
            if (name == QLatin1String("date") && input.contains(name)) {
                stored.insert(name,
                              ServerDate(input.value(name).toVariant().toString(), ClockOf(site)));
                continue;
            }
            if (input.contains(name))
                stored.insert(name, input.value(name));
        }
        // Version 1 is not sent the format either, so one in its input is ignored.
        if (version >= 2 && input.contains(QStringLiteral("format")))
            stored.insert(QStringLiteral("format"),
                          input.value(QStringLiteral("format")).toVariant().toString());
        // Takes ids as numbers or texts, bare or inside objects, and drops unknown and repeated
        // ones: 3, an object with the id "3" and an unknown 99 leave just 3. An empty list clears
        // the categories; without a list they stay.
        if (input.value(QStringLiteral("categories")).isArray()) {
            QJsonArray ids;
            for (const QJsonValue& value : input.value(QStringLiteral("categories")).toArray()) {
                const int id =
                    value.isObject()
                        ? value.toObject().value(QStringLiteral("id")).toVariant().toInt()
                        : value.toVariant().toInt();
                if (FindCategory(site, id) && !ids.contains(id))
                    ids.append(id);
            }
            stored.insert(QStringLiteral("categories"), ids);
        }
    }

    // The "entry" field of a write, when it holds a JSON object.
    static std::optional<QJsonObject> EntryInput(const Request& request) {
        QJsonParseError error{};
        const QJsonDocument input =
            QJsonDocument::fromJson(request.Field(QStringLiteral("entry")).toUtf8(), &error);
        // An absent field reads as empty text, which is no JSON either, so it too ends in the
        // caller's 400.
        if (error.error != QJsonParseError::NoError || !input.isObject())
            return std::nullopt;
        return input.object();
    }

    // Reads the stored form, where the id is a number; toInt() gives 0 for an id held as text.
    static int SiteOf(const QJsonObject& entry) {
        return entry.value(QStringLiteral("blog")).toObject().value(QStringLiteral("id")).toInt();
    }

    // Serves the entries of one site: a path of three pieces lists or creates, one of four reads,
    // changes or deletes. Texts are rendered unless a true noTextFilter asks for them as they were
    // stored.
    Reply EntryEndpoint(const Request& request, const QString& method, const Site& site,
                        const QStringList& path, int version, std::optional<int> user) {
        const bool render = !Truthy(request.Query(QStringLiteral("noTextFilter")));
        // A write takes its parameters from the form, as CGI reads a POST.
        const bool renderWrite = !Truthy(request.Field(QStringLiteral("noTextFilter")));
        if (path.size() == 3) {
            if (method == QLatin1String("GET")) {
                const QString search = request.Query(QStringLiteral("search"));
                const QString status = request.Query(QStringLiteral("status"));
                // The fields a search looks in: the server's own set unless named.
                QStringList searchFields =
                    request.Query(QStringLiteral("searchFields")).split(QLatin1Char(','));
                // Splitting an absent query leaves one empty name, which has to go for the default
                // set to apply.
                searchFields.removeAll(QString());
                if (searchFields.isEmpty())
                    searchFields = {QStringLiteral("title"),   QStringLiteral("body"),
                                    QStringLiteral("more"),    QStringLiteral("keywords"),
                                    QStringLiteral("excerpt"), QStringLiteral("basename")};
                // Newest date first, as the server lists them; the later entry
                // first within one date.
                struct Listed {
                    qint64 Date;
                    int Id;
                    // Points into Entries, which nothing changes before the reply is built under
                    // the same lock.
                    const QJsonObject* Entry;
                };
                QList<Listed> listed;
                for (auto it = Entries.constBegin(); it != Entries.constEnd(); ++it) {
                    const QJsonObject& entry = it.value();
                    if (SiteOf(entry) != site.Id)
                        continue;
                    if (!status.isEmpty() &&
                        entry.value(QStringLiteral("status")).toString() != status)
                        continue;
                    if (!search.isEmpty()) {
                        bool found = false;
                        // One field that holds the text is enough. The search goes over the stored
                        // text, not the rendered HTML.
                        for (const QString& field : searchFields)
                            found = found || entry.value(field).toString().contains(
                                                 search, Qt::CaseInsensitive);
                        if (!found)
                            continue;
                    }
                    listed.append({QDateTime::fromString(
                                       entry.value(QStringLiteral("date")).toString(), Qt::ISODate)
                                       .toMSecsSinceEpoch(),
                                   it.key(), &entry});
                }
                // No two ids are equal, so the order is complete and pages fetched one after
                // another do not overlap.
                std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
                    return a.Date != b.Date ? a.Date > b.Date : a.Id > b.Id;
                });
                // Only the page asked for is put in the server's form.
                return PagedReply(
                    int(listed.size()),
                    [&](int i) { return EntryOut(*listed.at(i).Entry, version, render); }, request);
            }
            if (method != QLatin1String("POST"))
                return ErrorReply(404, QStringLiteral("Unknown endpoint"));
            const std::optional<QJsonObject> input = EntryInput(request);
            if (!input)
                return ErrorReply(400, QStringLiteral("A resource \"entry\" is required."));
            const int id = NextId++;
            QJsonObject stored = NewEntryObject(id, site, *user);
            ApplyEntryFields(stored, *input, version, site.Id);
            // Only when the client names none. This has to come before the insert: the new object
            // already carries entry_ and its id as its basename, and with an empty title
            // BasenameFor would find that name taken by the entry itself.
            if (!input->contains(QStringLiteral("basename")))
                stored.insert(
                    QStringLiteral("basename"),
                    BasenameFor(stored.value(QStringLiteral("title")).toString(), site.Id, id));
            Entries.insert(id, stored);
            RecordNote(id, request);
            return JsonReply(EntryOut(stored, version, renderWrite));
        }
        if (path.size() != 4)
            return ErrorReply(404, QStringLiteral("Unknown endpoint"));
        const int id = path[3].toInt();
        auto it = Entries.find(id);
        // The end is tested first, since *it may be read only after that. An entry of another site
        // gets the same 404 as none at all.
        if (it == Entries.end() || QString::number(id) != path[3] || SiteOf(*it) != site.Id)
            return ErrorReply(404, QStringLiteral("Entry not found"));
        if (method == QLatin1String("GET"))
            return JsonReply(Filtered(EntryOut(*it, version, render), request));
        if (method == QLatin1String("PUT")) {
            const std::optional<QJsonObject> input = EntryInput(request);
            if (!input)
                return ErrorReply(400, QStringLiteral("A resource \"entry\" is required."));
            // Changes the stored entry in place. A basename in the input is taken as it comes;
            // BasenameFor runs only on creation.
            ApplyEntryFields(*it, *input, version, site.Id);
            it->insert(QStringLiteral("modifiedDate"), Now(site.Clock));
            RecordNote(id, request);
            return JsonReply(EntryOut(*it, version, renderWrite));
        }
        if (method == QLatin1String("DELETE")) {
            // Written out before erase(), which ends the iterator, so the client gets the entry as
            // it was.
            const QJsonObject out = EntryOut(*it, version, renderWrite);
            Entries.erase(it);
            return JsonReply(out);
        }
        return ErrorReply(404, QStringLiteral("Unknown endpoint"));
    }

    QString Now(int clock) const {
        // Starts from UTC and ends in the site's offset, so the machine's own time zone has no
        // influence.
        return QDateTime::currentDateTimeUtc()
                   .addSecs(ClockAhead)
                   .toOffsetFromUtc(clock)
                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
               ZoneText(clock);
    }

    QJsonObject NewEntryObject(int id, const Site& site, int author) const {
        // One reading of the clock for all three dates, so they are equal in a new entry.
        const QString now = Now(site.Clock);
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("blog"), QJsonObject{{QStringLiteral("id"), site.Id}}},
                           {QStringLiteral("author"), QJsonObject{{QStringLiteral("id"), author}}},
                           {QStringLiteral("title"), QString()},
                           {QStringLiteral("body"), QString()},
                           {QStringLiteral("more"), QString()},
                           {QStringLiteral("excerpt"), QString()},
                           {QStringLiteral("keywords"), QString()},
                           {QStringLiteral("basename"), QStringLiteral("entry_%1").arg(id)},
                           {QStringLiteral("status"), QStringLiteral("Draft")},
                           {QStringLiteral("date"), now},
                           {QStringLiteral("createdDate"), now},
                           {QStringLiteral("modifiedDate"), now},
                           {QStringLiteral("format"), site.TextFormat},
                           {QStringLiteral("tags"), QJsonArray()},
                           {QStringLiteral("categories"), QJsonArray()},
                           {QStringLiteral("customFields"), QJsonArray()},
                           {QStringLiteral("updatable"), true}};
    }

    void RecordNote(int id, const Request& request) {
        // A note is kept only when the write also asks for a revision. An empty note is kept as
        // well, so the number of notes is the number of revisions asked for.
        if (Truthy(request.Field(QStringLiteral("save_revision"))))
            Notes[id].append(request.Field(QStringLiteral("revision-note")));
    }

    // ------------------------------------------------------------ assets

    // The asset as the server sends it. The reply to a new upload has a
    // numeric id whatever the version; a deleted asset's file has no size.
    QJsonObject AssetOut(const Asset& asset, int version, bool uploaded = false,
                         bool deleted = false, bool updatable = true) const {
        // The width below decides for the height too, since StoreFile sets both to 0 when it finds
        // no picture size.
        const QJsonValue none(QJsonValue::Null);
        QJsonObject meta{
            {QStringLiteral("fileSize"), deleted ? none : QJsonValue(asset.Bytes.size())},
            {QStringLiteral("width"), asset.Width > 0 ? QJsonValue(asset.Width) : none},
            {QStringLiteral("height"), asset.Width > 0 ? QJsonValue(asset.Height) : none}};
        // A copy is sorted, so the stored tags keep the order in which they were given.
        QStringList tags = asset.Tags;
        tags.sort();
        QJsonObject out{
            {QStringLiteral("id"), uploaded ? QJsonValue(asset.Id) : IdOut(asset.Id, version)},
            {QStringLiteral("blog"),
             QJsonObject{{QStringLiteral("id"), QString::number(asset.Site)}}},
            {QStringLiteral("class"), asset.MimeType.startsWith(QLatin1String("image/"))
                                          ? QStringLiteral("image")
                                          : QStringLiteral("file")},
            {QStringLiteral("label"), asset.Label},
            {QStringLiteral("description"), asset.Description.isEmpty()
                                                ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(asset.Description)},
            {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
            {QStringLiteral("url"), asset.Url},
            {QStringLiteral("filename"), asset.FileName},
            {QStringLiteral("mimeType"), asset.MimeType},
            {QStringLiteral("meta"), meta},
            {QStringLiteral("createdDate"),
             asset.CreatedDate.isEmpty() ? none : QJsonValue(asset.CreatedDate)},
            {QStringLiteral("updatable"), updatable}};
        // Version 1 names no creator.
        if (asset.CreatedBy > 0 && version >= 2)
            out.insert(QStringLiteral("createdBy"),
                       QJsonObject{{QStringLiteral("id"), IdOut(asset.CreatedBy, version)}});
        return out;
    }

    // The file's address and its upright size; a normalized JPEG with an
    // orientation tag is stored turned upright, without the tag.
    void StoreFile(Asset& asset, bool measure = true) {
        // Needs the asset's id, site, folder and name, so callers fill those first. The address
        // keeps the folder's slashes and encodes the rest: "my photo.png" ends in my%20photo.png,
        // while ServedPaths holds the path with the blank, the form that TryHandle gives
        // Request::Path.
        QString url = SiteUrl(asset.Site);
        if (!asset.Folder.isEmpty())
            url += QString::fromUtf8(QUrl::toPercentEncoding(asset.Folder, "/")) + QLatin1Char('/');
        asset.Url = url + QString::fromUtf8(QUrl::toPercentEncoding(asset.FileName));
        ServedPaths.insert(asset.Id, QUrl(asset.Url).path(QUrl::FullyDecoded));
        // AddAssets has measured the bytes once for all its copies and skips the rest.
        if (!measure)
            return;
        QBuffer buffer(&asset.Bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // size() tells the size as stored in the file, before any turning, hence the swap below: a
        // 400 by 300 picture tagged for a quarter turn becomes 300 by 400.
        QSize size = reader.size();
        // This bit is part of each transformation that holds a quarter turn, the one by 270
        // degrees included.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        if (size.isValid() && turned)
            size.transpose();
        asset.Width = size.isValid() ? size.width() : 0;
        asset.Height = size.isValid() ? size.height() : 0;
        // Anything else keeps its bytes as uploaded, even a tagged JPEG when the client asked for
        // no normalizing.
        if (!asset.OrientationNormalized ||
            reader.transformation() == QImageIOHandler::TransformationNone ||
            reader.format() != "jpeg")
            return;
        // Comes out upright because of setAutoTransform above; a file whose pixels cannot be read
        // keeps its bytes.
        const QImage upright = reader.read();
        if (upright.isNull())
            return;
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        if (upright.save(&out, "JPEG", 90))
            asset.Bytes = bytes;
    }

    // Site, folder and name together are a file's place. The pointer goes into AssetStore and is
    // good until an asset is added or removed.
    Asset* FindByPlace(int site, const QString& folder, const QString& name) {
        for (Asset& asset : AssetStore)
            if (asset.Site == site && asset.Folder == folder && asset.FileName == name)
                return &asset;
        return nullptr;
    }

    bool IsAuthor(const std::optional<int>& user) const {
        // A read without a token counts as no author, so its assets are sent as updatable.
        if (!user)
            return false;
        for (const User& candidate : Users)
            if (candidate.Id == *user)
                return candidate.Author;
        return false;
    }

    Reply AssetEndpoint(const Request& request, const QString& method, const Site& site,
                        const QStringList& path, int version, const std::optional<int>& user) {
        const bool author = IsAuthor(user);
        if (path.size() == 3 && method == QLatin1String("GET")) {
            // Newest first; the search looks at the label only. Only the page
            // asked for is written out, so a blog of thousands answers fast.
            const QString kind = request.Query(QStringLiteral("class"));
            const QString search = request.Query(QStringLiteral("search"));
            QList<const Asset*> matching;
            // Starts behind the last asset, so the step back has to come before the item is read.
            for (auto it = AssetStore.constEnd(); it != AssetStore.constBegin();) {
                --it;
                if (it->Site != site.Id)
                    continue;
                const QString assetClass = it->MimeType.startsWith(QLatin1String("image/"))
                                               ? QStringLiteral("image")
                                               : QStringLiteral("file");
                if (!kind.isEmpty() && assetClass != kind)
                    continue;
                if (!search.isEmpty() && !it->Label.contains(search, Qt::CaseInsensitive))
                    continue;
                matching.append(&*it);
            }
            const int limit = request.HasQuery(QStringLiteral("limit"))
                                  ? request.Query(QStringLiteral("limit")).toInt()
                                  : 10;
            // Limits mean the same as in PagedReply; a negative offset starts at 0.
            const int shown = limit == 0 ? int(matching.size()) : limit;
            const int offset = request.Query(QStringLiteral("offset")).toInt();
            QJsonArray items;
            for (int i = qMax(0, offset); i < matching.size() && items.size() < shown; ++i)
                items.append(
                    Filtered(AssetOut(*matching.at(i), version, false, false, !author), request));
            return JsonReply(QJsonObject{{QStringLiteral("totalResults"), int(matching.size())},
                                         {QStringLiteral("items"), items}});
        }
        if (path.size() != 4)
            return ErrorReply(404, QStringLiteral("Unknown endpoint"));
        // Tested before the id, because "upload" is no number and would end in the 404 below.
        if (path[3] == QLatin1String("upload") && method == QLatin1String("POST"))
            return UploadEndpoint(request, site, version, user.value_or(0));
        const int id = path[3].toInt();
        auto it = AssetStore.find(id);
        if (QString::number(id) != path[3])
            return ErrorReply(404, QStringLiteral("Unknown endpoint"));
        if (it == AssetStore.end() || it->Site != site.Id)
            return ErrorReply(404, QStringLiteral("Asset not found"));
        if (method == QLatin1String("GET"))
            return JsonReply(AssetOut(*it, version, false, false, !author));
        // CreatedBy is not looked at: an author gets the 403 for an asset of their own as well.
        if (author && method == QLatin1String("PUT"))
            return ErrorReply(403, QStringLiteral("Do not have permission to update an asset."));
        if (author && method == QLatin1String("DELETE"))
            return ErrorReply(403, QStringLiteral("Do not have permission to delete an asset."));
        if (method == QLatin1String("PUT")) {
            const QJsonObject input = request.Json(QStringLiteral("asset"));
            // Being there is what counts, not the value: an empty label or description clears the
            // old one, while a missing one leaves it.
            if (input.contains(QStringLiteral("label")))
                it->Label = input.value(QStringLiteral("label")).toString();
            if (input.contains(QStringLiteral("description")))
                it->Description = input.value(QStringLiteral("description")).toString();
            // A list replaces all tags, and an empty list clears them; anything but a list leaves
            // them.
            if (input.value(QStringLiteral("tags")).isArray()) {
                it->Tags.clear();
                for (const QJsonValue& tag : input.value(QStringLiteral("tags")).toArray())
                    if (!tag.toString().isEmpty()) // the server drops empty tags
                        it->Tags.append(tag.toString());
            }
            return JsonReply(AssetOut(*it, version));
        }
        if (method == QLatin1String("DELETE")) {
            // Written out while the iterator still holds, as for a deleted entry.
            const QJsonObject out = AssetOut(*it, version, false, true);
            AssetStore.erase(it);
            return JsonReply(out);
        }
        // A multipart POST to an asset is no endpoint of the server.
        return ErrorReply(404, QStringLiteral("Unknown endpoint"));
    }

    Reply UploadEndpoint(const Request& request, const Site& site, int version, int user) {
        // The server's own refusals: the size of the whole request, a missing
        // file part, and the extensions its system settings deny.
        if (request.Body.size() > kUploadLimit)
            return ErrorReply(500, QStringLiteral("The file you uploaded is too large."));
        const Part* file = request.FindPart(QStringLiteral("file"));
        if (!file || file->FileName.isEmpty())
            return ErrorReply(500, QStringLiteral("Please select a file to upload.\n"));
        // section() gives the whole name when it has no dot, so the check below asks for a dot
        // first: a file named just php is accepted, A.PHP is not.
        const QString extension = file->FileName.section(QLatin1Char('.'), -1).toLower();
        if (file->FileName.contains(QLatin1Char('.')) &&
            QStringList{"php", "exe", "html"}.contains(extension))
            return ErrorReply(
                500, QStringLiteral("'.%1' is not allowed to upload by system settings.: %2")
                         .arg(extension, file->FileName));
        // The options of an upload are parts of the multipart body, not form fields; an absent one
        // reads as empty and so as false.
        auto text = [&](const QString& name) {
            const Part* part = request.FindPart(name);
            return part ? QString::fromUtf8(part->Content) : QString();
        };
        // Absent is not false for this option: without the part the picture is normalized, and
        // only an empty or 0 value turns that off.
        const bool hasOrientation = request.FindPart(QStringLiteral("normalizeOrientation"));
        QString folder = text(QStringLiteral("path"));
        // /a/b/ becomes a/b, the form that FindByPlace compares and StoreFile builds the address
        // from.
        while (folder.startsWith(QLatin1Char('/')))
            folder.remove(0, 1);
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        QString name = file->FileName;
        Asset* existing = FindByPlace(site.Id, folder, name);
        // Overwriting goes before renaming and needs version 2. The asset keeps its id, label,
        // tags and creation date; the file, its type, size and orientation are the new upload's.
        if (existing && version >= 2 && Truthy(text(QStringLiteral("overwrite_once")))) {
            existing->Bytes = file->Content;
            existing->MimeType = QString::fromUtf8(file->Header("Content-Type"));
            existing->OrientationNormalized =
                !hasOrientation || Truthy(text(QStringLiteral("normalizeOrientation")));
            StoreFile(*existing);
            return JsonReply(AssetOut(*existing, version));
        }
        if (existing) {
            // With neither option the upload is refused, the reply names the file and folder that
            // clash, and nothing is stored.
            if (!Truthy(text(QStringLiteral("autoRenameIfExists"))))
                return ErrorReply(
                    409, QStringLiteral("A file named '%1' already exists.").arg(name),
                    QJsonObject{{QStringLiteral("fileName"), name},
                                {QStringLiteral("path"), folder},
                                {QStringLiteral("temp"), QStringLiteral("t%1").arg(NextId++)}});
            // The server names the new file by a hash and keeps the extension.
            const QString extension =
                name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1) : QString();
            // The counter goes into the hash, so each round hashes another text until a name is
            // free in the folder. The result is 40 hex digits and the old extension.
            do {
                const QByteArray hash = QCryptographicHash::hash(
                    name.toUtf8() + QByteArray::number(NextId++), QCryptographicHash::Sha1);
                name = QString::fromLatin1(hash.toHex()) +
                       (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
            } while (FindByPlace(site.Id, folder, name));
        }
        Asset asset;
        asset.Id = NextId++;
        asset.Site = site.Id;
        asset.FileName = name;
        asset.Folder = folder;
        // After a rename the label is the hash name too, not the one that was sent.
        asset.Label = name;
        asset.CreatedDate = Now(site.Clock);
        asset.CreatedBy = user;
        asset.MimeType = QString::fromUtf8(file->Header("Content-Type"));
        asset.Bytes = file->Content;
        asset.OrientationNormalized =
            !hasOrientation || Truthy(text(QStringLiteral("normalizeOrientation")));
        // Comes before the insert, which copies the asset: the stored one would otherwise lack its
        // address and size.
        StoreFile(asset);
        AssetStore.insert(asset.Id, asset);
        return JsonReply(AssetOut(asset, version, true));
    }

    // The administration script's preview mode, as the real one answers it:
    // the sign-in password (never the Web Services one) or its "Invalid
    // login." page; then a redirect to the preview page, or (preview in the
    // same window) a page that frames it.
    Reply AdminScriptAnswer(const Request& request) {
        const QString name = request.Field(QStringLiteral("username"));
        const QString password = request.Field(QStringLiteral("password"));
        bool known = false;
        for (const User& user : Users)
            known = known || (user.Name == name && user.Password == password);
        if (!known)
            return {200, "text/html; charset=utf-8",
                    "<html><body><form method=\"post\"><p class=\"alert\">Invalid login."
                    "</p><input name=\"username\"></form></body></html>"};
        if (request.Field(QStringLiteral("__mode")) != QLatin1String("preview_entry"))
            return {200, "text/html; charset=utf-8", "<html><body>Dashboard</body></html>"};
        const int site = request.Field(QStringLiteral("blog_id")).toInt();
        // Numbered by the previews so far. None is removed, so the third is mt-preview-3.html and
        // no address comes twice.
        const QString path =
            QStringLiteral("/site%1/mt-preview-%2.html").arg(site).arg(Previews.size() + 1);
        // The title is text and gets escaped; the two bodies go in as rendered. All three are
        // filled in by one arg() call, so a %2 in the title is not taken for a placeholder.
        const QString title = request.Field(QStringLiteral("title")).toHtmlEscaped();
        Previews.insert(path, QStringLiteral("<!DOCTYPE html>\n<html><head><title>%1</title>"
                                             "</head><body><h1>%1</h1>\n%2\n%3\n</body></html>\n")
                                  .arg(title,
                                       Render(request.Field(QStringLiteral("text")),
                                              request.Field(QStringLiteral("convert_breaks"))),
                                       Render(request.Field(QStringLiteral("text_more")),
                                              request.Field(QStringLiteral("convert_breaks"))))
                                  .toUtf8());
        const QString address = Origin() + path;
        if (PreviewInNewWindow) {
            Reply redirect{302, "text/html", {}};
            redirect.Location = address.toUtf8();
            return redirect;
        }
        return {200, "text/html; charset=utf-8",
                QStringLiteral("<html><body><div id=\"preview\"><iframe id=\"frame\" "
                               "src=\"%1\" width=\"100%\"></iframe></div></body></html>")
                    .arg(address)
                    .toUtf8()};
    }

    // Answers paths outside the API, without a sign-in. Redirects come first, then previews,
    // published entries and asset files, and the first match wins; pages that a test added were
    // looked up in TryHandle before this. Methods other than GET end in the 404.
    Reply ServeFile(const Request& request) {
        if (request.Method == "GET" && Redirects.contains(request.Path)) {
            Reply moved{301, "text/html", "<html><body>Moved</body></html>"};
            moved.Location = Redirects.value(request.Path).toUtf8();
            return moved;
        }
        if (request.Method == "GET" && Previews.contains(request.Path))
            return {200, "text/html; charset=utf-8", Previews.value(request.Path)};
        if (request.Method == "GET") {
            // The pages of published entries.
            for (const QJsonObject& entry : Entries) {
                // Drafts have a permalink but no page. Both sides are decoded paths, so it does
                // not matter how the client encoded its request.
                if (entry.value(QStringLiteral("status")).toString() != QLatin1String("Publish") ||
                    QUrl(Permalink(entry)).path(QUrl::FullyDecoded) != request.Path)
                    continue;
                const QString title =
                    entry.value(QStringLiteral("title")).toString().toHtmlEscaped();
                return {200, "text/html; charset=utf-8",
                        QStringLiteral("<!DOCTYPE html>\n<html><head><title>%1</title></head>"
                                       "<body><h1>%1</h1>\n%2\n</body></html>\n")
                            .arg(title, Render(entry.value(QStringLiteral("body")).toString(),
                                               entry.value(QStringLiteral("format")).toString()))
                            .toUtf8()};
            }
            for (const Asset& asset : AssetStore) {
                if (ServedPaths.value(asset.Id) != request.Path)
                    continue;
                // Counts only fetches of files that exist: with 2 set, the first two get the 404
                // below and the third gets the file.
                if (FileFetchFailures > 0) {
                    --FileFetchFailures;
                    break;
                }
                Reply file{200, asset.MimeType.toUtf8(), asset.Bytes};
                file.DelayMs = FileDelayMs;
                return file;
            }
        }
        return {404, "text/html", "<html><body><h1>Not Found</h1></body></html>"};
    }
};

// ---------------------------------------------------------------- the facade

StandInServer::StandInServer() : mWorker(std::make_unique<Worker>()) {
    // The move comes before Listen(), so that the server socket is made in the thread whose event
    // loop serves it.
    mWorker->moveToThread(&mWorker->Thread);
    mWorker->Thread.start();
    // Waits until the port is open, so Port() and the addresses are good when the constructor
    // returns. Such a blocking call would deadlock if it were made from the worker's own thread.
    QMetaObject::invokeMethod(
        mWorker.get(), [this] { mWorker->Listen(); }, Qt::BlockingQueuedConnection);
}

StandInServer::~StandInServer() {
    // The server and its sockets may be touched only from their own thread, so the teardown runs
    // there while this thread waits.
    QMetaObject::invokeMethod(
        mWorker.get(), [this] { mWorker->Stop(); }, Qt::BlockingQueuedConnection);
    // Delete the worker's children on its own thread, then stop the thread.
    QMetaObject::invokeMethod(
        mWorker.get(),
        [this] {
            qDeleteAll(mWorker->children());
            // Without a thread the worker gets no more events and can be deleted from this one. Qt
            // lets an object be moved only from the thread it is in, so this has to happen before
            // that thread ends.
            mWorker->moveToThread(nullptr);
        },
        Qt::BlockingQueuedConnection);
    // The QThread is a member of the worker, and destroying one that still runs is fatal, so it
    // has to have ended before mWorker goes.
    mWorker->Thread.quit();
    mWorker->Thread.wait();
}

quint16 StandInServer::Port() const {
    return mWorker->ListenPort;
}
QString StandInServer::Origin() const {
    return mWorker->Origin();
}
QString StandInServer::CGIPath() const {
    return Origin() + QStringLiteral("/cgi-bin/mt/");
}

int StandInServer::AddUser(const QString& name, const QString& password,
                           const QString& apiPassword) {
    QMutexLocker locker(&mWorker->Lock);
    const int id = mWorker->NextId++;
    // An empty API password means that the sign-in password serves for both.
    mWorker->Users.append({id, name, password, apiPassword.isEmpty() ? password : apiPassword});
    return id;
}

int StandInServer::AddAuthor(const QString& name, const QString& password,
                             const QString& apiPassword) {
    const int id = AddUser(name, password, apiPassword);
    // AddUser has let go of the lock by now; holding it across that call would deadlock. The new
    // user is the last of the list as long as no other thread adds one in between.
    QMutexLocker locker(&mWorker->Lock);
    mWorker->Users.last().Author = true;
    return id;
}

int StandInServer::AddSite(const QString& name, const QString& textFormat) {
    QMutexLocker locker(&mWorker->Lock);
    const int id = mWorker->NextId++;
    mWorker->Sites.append({id, name, textFormat});
    return id;
}

void StandInServer::AdvanceClock(int seconds) {
    QMutexLocker locker(&mWorker->Lock);
    // Adds up over calls: 60 and then 30 put the clock 90 seconds ahead.
    mWorker->ClockAhead += seconds;
}

// Counts for dates written from now on; stored ones keep the offset they were written with. An
// unknown site changes nothing.
void StandInServer::SetSiteClock(int site, int offset) {
    QMutexLocker locker(&mWorker->Lock);
    for (auto& candidate : mWorker->Sites)
        if (candidate.Id == site)
            candidate.Clock = offset;
}

int StandInServer::AddCategory(int site, const QString& label, int parent) {
    QMutexLocker locker(&mWorker->Lock);
    const int id = mWorker->NextId++;
    mWorker->Categories.append({id, site, label, parent});
    return id;
}

int StandInServer::AddEntry(int site, const QJsonObject& fields) {
    QMutexLocker locker(&mWorker->Lock);
    const int id = mWorker->NextId++;
    // Used when the site was not added, so that an entry can be stored for it all the same.
    Worker::Site found{site, {}, QStringLiteral("richtext")};
    for (const auto& candidate : mWorker->Sites)
        if (candidate.Id == site)
            found = candidate;
    QJsonObject stored = mWorker->NewEntryObject(id, found, 0);
    // The fields go over the defaults as given, without the checks and conversions of an API
    // write: ids have to be numbers, categories a list of such ids, and a date keeps its text.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        stored.insert(it.key(), it.value());
    mWorker->Entries.insert(id, stored);
    return id;
}

// Puts a file into the store directly, past the size limit, the denied extensions and the check
// for a taken name that UploadEndpoint makes. The type follows from the extension unless one is
// given.
int StandInServer::AddAsset(int site, const QString& fileName, const QByteArray& bytes,
                            const QString& folder, const QString& label, const QString& mimeType) {
    QMutexLocker locker(&mWorker->Lock);
    Asset asset;
    asset.Id = mWorker->NextId++;
    asset.Site = site;
    asset.FileName = fileName;
    asset.Folder = folder;
    asset.Label = label.isEmpty() ? fileName : label;
    asset.CreatedDate = mWorker->Now(mWorker->ClockOf(site));
    const QString extension = fileName.section(QLatin1Char('.'), -1).toLower();
    asset.MimeType = extension == QLatin1String("png")   ? QStringLiteral("image/png")
                     : extension == QLatin1String("gif") ? QStringLiteral("image/gif")
                     : extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")
                         ? QStringLiteral("image/jpeg")
                         : QStringLiteral("application/octet-stream");
    if (!mimeType.isEmpty())
        asset.MimeType = mimeType;
    asset.Bytes = bytes;
    mWorker->StoreFile(asset);
    mWorker->AssetStore.insert(asset.Id, asset);
    return asset.Id;
}

// Adds many assets with one content: the picture is measured once, and StoreFile is told not to
// measure again. The lock is held throughout, so the ids run without a gap: 3 assets when the next
// id is 10 get 10, 11 and 12, and 10 is returned.
int StandInServer::AddAssets(int site, int count, const QString& stem, const QString& extension,
                             const QByteArray& bytes) {
    QMutexLocker locker(&mWorker->Lock);
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    const QString type = extension == QLatin1String("png")   ? QStringLiteral("image/png")
                         : extension == QLatin1String("gif") ? QStringLiteral("image/gif")
                                                             : QStringLiteral("image/jpeg");
    const int first = mWorker->NextId;
    for (int i = 1; i <= count; ++i) {
        Asset asset;
        asset.Id = mWorker->NextId++;
        asset.Site = site;
        asset.FileName = QStringLiteral("%1-%2.%3").arg(stem).arg(i).arg(extension);
        asset.Label = QStringLiteral("%1 %2").arg(stem).arg(i);
        asset.MimeType = type;
        asset.Bytes = bytes; // shared, not copied
        asset.Width = size.isValid() ? size.width() : 0;
        asset.Height = size.isValid() ? size.height() : 0;
        mWorker->StoreFile(asset, false);
        mWorker->AssetStore.insert(asset.Id, asset);
    }
    return first;
}

void StandInServer::SetFileDelay(int milliseconds) {
    QMutexLocker locker(&mWorker->Lock);
    mWorker->FileDelayMs = milliseconds;
}

void StandInServer::AddPage(const QString& path, const Page& page) {
    QMutexLocker locker(&mWorker->Lock);
    // Replaces an earlier page of the same path. The path is compared with a request's decoded
    // path, without its query, and goes before the files and previews at that path.
    mWorker->Pages.insert(path, page);
}

void StandInServer::SetTokenLifetime(double seconds) {
    QMutexLocker locker(&mWorker->Lock);
    // Counts for tokens issued from now on; those already out keep their expiry.
    mWorker->TokenLifetime = seconds;
}

QString StandInServer::AdminCGI() const {
    return CGIPath() + AdminScript();
}

void StandInServer::SetPreviewInNewWindow(bool newWindow) {
    QMutexLocker locker(&mWorker->Lock);
    mWorker->PreviewInNewWindow = newWindow;
}

void StandInServer::RevokeTokens() {
    QMutexLocker locker(&mWorker->Lock);
    // Signed-in clients get a 401 on their next request and can sign in again.
    mWorker->Tokens.clear();
}

void StandInServer::SetFault(Fault fault, int count, const QString& match) {
    QMutexLocker locker(&mWorker->Lock);
    // Goes behind the rules already set, which take their requests first.
    mWorker->Faults.append({fault, count, match, QString(), 0});
}

void StandInServer::SetErrorReply(const QString& message, int count, const QString& match) {
    QMutexLocker locker(&mWorker->Lock);
    mWorker->Faults.append({Fault::ErrorMessage, count, match, message, 0});
}

void StandInServer::SetReplyBody(const QByteArray& json, int count, const QString& match) {
    QMutexLocker locker(&mWorker->Lock);
    // Kept as text until it is sent, so the bytes have to be UTF-8 to come out unchanged.
    mWorker->Faults.append({Fault::GivenBody, count, match, QString::fromUtf8(json), 0});
}

void StandInServer::SetReplyDelay(int milliseconds, int count, const QString& match) {
    QMutexLocker locker(&mWorker->Lock);
    mWorker->Faults.append({Fault::Delay, count, match, QString(), milliseconds});
}

void StandInServer::FailFileFetches(int count) {
    QMutexLocker locker(&mWorker->Lock);
    // Sets the number anew rather than adding to it.
    mWorker->FileFetchFailures = count;
}

void StandInServer::AddRedirect(const QString& path, const QString& address) {
    QMutexLocker locker(&mWorker->Lock);
    mWorker->Redirects.insert(path, address);
}

void StandInServer::SetCustomFields(const QStringList& basenames) {
    QMutexLocker locker(&mWorker->Lock);
    // Filters later writes only; custom fields already stored stay.
    mWorker->CustomFieldBasenames = basenames;
}

void StandInServer::SetReadRate(qint64 bytesPerSecond) {
    QMutexLocker locker(&mWorker->Lock);
    mWorker->ReadRate = bytesPerSecond;
}

QList<StandInServer::Request> StandInServer::Requests() const {
    QMutexLocker locker(&mWorker->Lock);
    // A copy, so a test can walk it while more requests come in.
    return mWorker->Received;
}

void StandInServer::ClearRequests() {
    QMutexLocker locker(&mWorker->Lock);
    mWorker->Received.clear();
}

int StandInServer::Count(const QByteArray& method, const QString& endpoint) const {
    QMutexLocker locker(&mWorker->Lock);
    int count = 0;
    // Goes by the effective method, so a POST with a PUT override counts as a PUT, and by the
    // whole endpoint without version or query.
    for (const Request& request : mWorker->Received)
        if (Worker::EffectiveMethod(request) == QLatin1String(method) &&
            request.Endpoint == endpoint)
            ++count;
    return count;
}

std::optional<QJsonObject> StandInServer::Entry(int id) const {
    QMutexLocker locker(&mWorker->Lock);
    const auto it = mWorker->Entries.constFind(id);
    if (it == mWorker->Entries.constEnd())
        return std::nullopt;
    // The stored form and not what a client is sent: unrendered text, categories as ids, and no
    // generated excerpt.
    return *it;
}

QStringList StandInServer::RevisionNotes(int entryId) const {
    QMutexLocker locker(&mWorker->Lock);
    return mWorker->Notes.value(entryId);
}

std::optional<StandInServer::Asset> StandInServer::FindAsset(int id) const {
    QMutexLocker locker(&mWorker->Lock);
    const auto it = mWorker->AssetStore.constFind(id);
    if (it == mWorker->AssetStore.constEnd())
        return std::nullopt;
    // A copy taken under the lock; later changes on the server do not show in it.
    return *it;
}

void StandInServer::SetAssetCreator(int asset, int user) {
    QMutexLocker locker(&mWorker->Lock);
    const auto it = mWorker->AssetStore.find(asset);
    // An unknown asset is passed over. With a creator of 0, AssetOut leaves the creator out.
    if (it != mWorker->AssetStore.end())
        it->CreatedBy = user;
}

QList<StandInServer::Asset> StandInServer::Assets() const {
    QMutexLocker locker(&mWorker->Lock);
    // In the order of the ids, and so of their making.
    return mWorker->AssetStore.values();
}
