// The client's exchanges with a Movable Type server, as one table of cases run
// against the real server (RealServer.h) and against the stand-in seeded the
// same way. Each case checks what the client must get from a server and
// returns the facts it saw, with ids and addresses reduced to what does not
// depend on the server (types, labels, paths below the site). On the real
// server the stand-in runs the same case, and its facts must be the real
// server's: a difference is a fault of the stand-in.
//
// Requests run one after another; the real server costs about a quarter of a
// second per request, so the table stays small. Wrong passwords are tried on
// v4 only: wrong v1/v2 passwords lock the account.

#include "tests/realserver/RealServer.h"

#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"
#include "editor/Deploy.h"
#include "entrylist/EntryListModel.h"
#include "platform/UnansweredWrites.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "uploads/UploadLoop.h"
#include "uploads/UploadMarkup.h"
#include "uploads/UploadPrepare.h"
#include "uploads/UploadRecords.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kSignInPassword = QStringLiteral("Passw0rd-vorn");
const QString kApiPassword = QStringLiteral("Passw0rd-vorn-api");

std::string Text(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

QString TypeOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("missing");
}

QJsonValue At(const QJsonObject& object, const QString& path) {
    QJsonValue value = object;
    for (const QString& key : path.split(QLatin1Char('.')))
        value = value.toObject().value(key);
    return value;
}

// One server of the table and what the cases need to know of its seed.
struct Server {
    QString Name;
    QString CGIPath;
    QString Origin;
    bool Real = false;
    int First = 0; // "First", +09:00, categories News and Notes
    int Second = 0;
    QMap<QString, int> Category; // of site First, by label

    QString SiteUrl(int site) const { return Origin + QStringLiteral("/site%1/").arg(site); }
    // An address below the site's folder, or the whole address when elsewhere.
    QString BelowSite(const QString& url) const {
        const QString base = SiteUrl(First);
        return url.startsWith(base) ? url.mid(base.size()) : url;
    }
    QString LabelOf(const QJsonValue& id) const {
        const int number = id.toVariant().toInt();
        for (auto it = Category.begin(); it != Category.end(); ++it)
            if (it.value() == number)
                return it.key();
        return QStringLiteral("?") + id.toVariant().toString();
    }
    // The real server may leave a published page as it was when the entry is
    // written again within about a second of its previous write.
    void Settle() const {
        if (Real)
            QThread::msleep(1200);
    }

    std::unique_ptr<DataApiClient> Client(const QString& version,
                                          const QString& password = QString()) const {
        auto client = std::make_unique<DataApiClient>();
        client->CGIPath = CGIPath;
        client->APIVersion = version;
        client->UserName = kUser;
        // v1 and v2 take the sign-in password, v3 and later the Web Services one.
        const bool early = version == QLatin1String("v1") || version == QLatin1String("v2");
        client->Password = !password.isEmpty() ? password : early ? kSignInPassword : kApiPassword;
        return client;
    }
};

// The stand-in, seeded as the real server is.
struct SeededStandIn {
    StandInServer Server;
    ::Server Describe() {
        ::Server out;
        out.Name = QStringLiteral("stand-in");
        out.CGIPath = Server.CGIPath();
        out.Origin = Server.Origin();
        Server.AddUser(kUser, kSignInPassword, kApiPassword);
        Server.AddAuthor(QStringLiteral("writer"), QStringLiteral("Passw0rd-vorn-w"),
                         QStringLiteral("Passw0rd-vorn-w-api"));
        out.First = Server.AddSite(QStringLiteral("First"));
        out.Second = Server.AddSite(QStringLiteral("Second"));
        Server.SetSiteClock(out.Second, -5 * 3600); // as the real server's site 2
        out.Category.insert(QStringLiteral("News"),
                            Server.AddCategory(out.First, QStringLiteral("News")));
        out.Category.insert(QStringLiteral("Notes"),
                            Server.AddCategory(out.First, QStringLiteral("Notes")));
        return out;
    }
};

// The real server: sites 1 and 2 as up.sh seeds them, category ids read once.
std::optional<Server> RealServerDescription() {
    static std::optional<Server> described;
    if (described)
        return described;
    Server out;
    out.Name = QStringLiteral("real server");
    out.CGIPath = RealServer::CGIPath();
    out.Origin = RealServer::Origin();
    out.Real = true;
    out.First = 1;
    out.Second = 2;
    const QJsonObject categories = out.Client(QStringLiteral("v4"))->GetCategories(1, {}, true);
    for (const QJsonValue& item : categories.value(QStringLiteral("items")).toArray())
        out.Category.insert(item[QStringLiteral("label")].toString(),
                            item[QStringLiteral("id")].toVariant().toInt());
    if (out.Category.size() != 2)
        return std::nullopt;
    return described = out;
}

HttpExchangeResult Fetch(const QString& url) {
    HttpExchangeRequest request;
    request.Url = QUrl(url);
    return HttpExchange(std::move(request));
}

// Files to upload, in a folder of the case's own.
struct Files {
    QTemporaryDir Dir;
    QString Image(const QString& name, int width) {
        QImage image(width, 1, QImage::Format_RGB32);
        image.fill(QColor(20, 80, 200));
        const QString path = Dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    QString Plain(const QString& name, const QByteArray& content) {
        const QString path = Dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }
};

QJsonObject Upload(const Server& s, DataApiClient& api, const QString& file, const QString& folder,
                   bool autoRename = false) {
    return api.UploadAsset(s.First, file, folder, autoRename, true, QString(), false, 0, {})
        .value_or(QJsonObject{{QStringLiteral("unreadable"), true}});
}

QJsonObject ErrorFacts(const QJsonObject& reply) {
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    return QJsonObject{{QStringLiteral("code"), error.value(QStringLiteral("code"))},
                       {QStringLiteral("message"), error.value(QStringLiteral("message"))}};
}

QJsonArray Labels(const Server& s, const QJsonValue& ids) {
    QJsonArray out;
    for (const QJsonValue& id : ids.toArray())
        out.append(s.LabelOf(id.isObject() ? id.toObject().value(QStringLiteral("id")) : id));
    return out;
}

// What the client reads of an entry, independent of the server.
QJsonObject EntryFacts(const Server& s, const QJsonObject& entry) {
    QJsonObject out;
    for (const char* key : {"title", "body", "more", "excerpt", "keywords", "basename", "status",
                            "date", "tags", "format", "convertBreaks"})
        out.insert(QString::fromLatin1(key), entry.value(QString::fromLatin1(key)));
    for (const char* key : {"id", "blog.id", "author.id", "modifiedDate", "createdDate"})
        out.insert(QStringLiteral("type of ") + QString::fromLatin1(key),
                   TypeOf(At(entry, QString::fromLatin1(key))));
    out.insert(QStringLiteral("categoryId"), s.LabelOf(entry.value(QStringLiteral("categoryId"))));
    out.insert(QStringLiteral("categoryIds"),
               Labels(s, entry.value(QStringLiteral("categoryIds"))));
    QJsonArray categories;
    for (const QJsonValue& category : entry.value(QStringLiteral("categories")).toArray())
        categories.append(
            QJsonObject{{QStringLiteral("label"), category[QStringLiteral("label")]},
                        {QStringLiteral("parent"), category[QStringLiteral("parent")]},
                        {QStringLiteral("type of id"), TypeOf(category[QStringLiteral("id")])}});
    out.insert(QStringLiteral("categories"), categories);
    out.insert(QStringLiteral("permalink"),
               s.BelowSite(entry.value(QStringLiteral("permalink")).toString()));
    return out;
}

// What the client reads of an asset, independent of the server.
QJsonObject AssetFacts(const Server& s, const QJsonObject& asset) {
    QJsonObject out;
    for (const char* key : {"class", "filename", "file_name", "label", "description", "tags",
                            "mimeType", "image_width", "image_height"})
        out.insert(QString::fromLatin1(key), asset.value(QString::fromLatin1(key)));
    for (const char* key : {"id", "blog.id", "meta.fileSize", "meta.width", "meta.height"})
        out.insert(QStringLiteral("type of ") + QString::fromLatin1(key),
                   TypeOf(At(asset, QString::fromLatin1(key))));
    out.insert(QStringLiteral("url"), s.BelowSite(asset.value(QStringLiteral("url")).toString()));
    return out;
}

QString AssetId(const QJsonObject& asset) {
    return asset.value(QStringLiteral("id")).toVariant().toString();
}

// ---------------------------------------------------------------- the cases

QJsonObject SignIn(const Server& s, const QString& version) {
    auto api = s.Client(version);
    const qint32 before = DataApiClient::GetEpoc();
    const QString token = api->Authentication();
    EXPECT_FALSE(token.isEmpty()) << Text(api->LastErrorCode().value_or(QJsonObject()));
    const qint32 lifetime = api->TokenExpires() - before;
    EXPECT_NEAR(lifetime, 3600, 30);
    const QJsonObject me = api->GetUser(0, {});
    EXPECT_EQ(me.value(QStringLiteral("name")), kUser) << Text(me);
    return QJsonObject{{QStringLiteral("signed in"), !token.isEmpty()},
                       {QStringLiteral("lifetime about an hour"), qAbs(lifetime - 3600) <= 30},
                       {QStringLiteral("me.name"), me.value(QStringLiteral("name"))},
                       {QStringLiteral("type of me.id"), TypeOf(me.value(QStringLiteral("id")))}};
}

QJsonObject SignInV2WithTheSignInPassword(const Server& s) {
    return SignIn(s, QStringLiteral("v2"));
}

QJsonObject SignInV4WithTheWebServicesPassword(const Server& s) {
    return SignIn(s, QStringLiteral("v4"));
}

QJsonObject WrongPasswordsOnV4(const Server& s) {
    QJsonObject facts;
    for (const QString& password : {QStringLiteral("Passw0rd-vorn-wrong"), kSignInPassword}) {
        auto api = s.Client(QStringLiteral("v4"), password);
        EXPECT_TRUE(api->Authentication().isEmpty()) << password;
        const QJsonObject error = api->LastErrorCode().value_or(QJsonObject());
        EXPECT_EQ(At(error, QStringLiteral("error.code")).toInt(), 401) << Text(error);
        facts.insert(password == kSignInPassword ? QStringLiteral("sign-in password")
                                                 : QStringLiteral("wrong password"),
                     ErrorFacts(error));
    }
    return facts;
}

QJsonObject BlogListWithPaging(const Server& s) {
    QJsonObject facts;
    for (const QString& version : {QStringLiteral("v4"), QStringLiteral("v5")}) {
        auto api = s.Client(version);
        QJsonArray pages;
        for (const QString& query :
             {QStringLiteral("limit=1"), QStringLiteral("limit=1&offset=1")}) {
            const QJsonObject reply = api->GetBlogs(0, query, true);
            const QJsonArray items = reply.value(QStringLiteral("items")).toArray();
            EXPECT_EQ(reply.value(QStringLiteral("totalResults")).toInt(), 2) << Text(reply);
            EXPECT_EQ(items.size(), 1) << Text(reply);
            const QJsonObject site = items.at(0).toObject();
            static const QRegularExpression siteFolder(
                QStringLiteral("^http://127\\.0\\.0\\.1:\\d+/site\\d+/$"));
            pages.append(QJsonObject{
                {QStringLiteral("totalResults"), reply.value(QStringLiteral("totalResults"))},
                {QStringLiteral("count"), items.size()},
                {QStringLiteral("name"), site.value(QStringLiteral("name"))},
                {QStringLiteral("class"), site.value(QStringLiteral("class"))},
                {QStringLiteral("type of id"), TypeOf(site.value(QStringLiteral("id")))},
                {QStringLiteral("url is a site folder"),
                 siteFolder.match(site.value(QStringLiteral("url")).toString()).hasMatch()}});
        }
        EXPECT_EQ(pages.at(0)[QStringLiteral("name")], QStringLiteral("First"));
        EXPECT_EQ(pages.at(1)[QStringLiteral("name")], QStringLiteral("Second"));
        facts.insert(version, pages);
    }
    return facts;
}

QJsonObject CategoriesOfASite(const Server& s) {
    QJsonObject facts;
    for (const QString& version : {QStringLiteral("v2"), QStringLiteral("v5")}) {
        const QJsonObject reply = s.Client(version)->GetCategories(s.First, {}, true);
        // By label: the real server's order of categories made in the same
        // second changes from one request to the next.
        QMap<QString, QJsonObject> byLabel;
        for (const QJsonValue& item : reply.value(QStringLiteral("items")).toArray())
            byLabel.insert(
                item[QStringLiteral("label")].toString(),
                QJsonObject{{QStringLiteral("label"), item[QStringLiteral("label")]},
                            {QStringLiteral("basename"), item[QStringLiteral("basename")]},
                            {QStringLiteral("parent"), item[QStringLiteral("parent")]},
                            {QStringLiteral("type of id"), TypeOf(item[QStringLiteral("id")])},
                            {QStringLiteral("type of blog.id"),
                             TypeOf(At(item.toObject(), QStringLiteral("blog.id")))}});
        QJsonArray items;
        for (const QJsonObject& item : byLabel)
            items.append(item);
        EXPECT_EQ(items.size(), 2) << Text(reply);
        EXPECT_EQ(items.at(0)[QStringLiteral("label")], QStringLiteral("News"));
        facts.insert(version, QJsonObject{{QStringLiteral("totalResults"),
                                           reply.value(QStringLiteral("totalResults"))},
                                          {QStringLiteral("items"), items}});
    }
    return facts;
}

QJsonObject MarkdownEntry(const Server& s, const QString& title, const QString& status,
                          const QString& category) {
    const QString id = QString::number(s.Category.value(category));
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("body"),
                        QStringLiteral("# Heading\n\nSome *emphasis*, a [link](http://127.0.0.1/) "
                                       "and `code`.\n\n- one\n- two")},
                       {QStringLiteral("more"), QStringLiteral("More **text** é.")},
                       {QStringLiteral("convertBreaks"), QStringLiteral("markdown")},
                       {QStringLiteral("categoryId"), id},
                       {QStringLiteral("categoryIds"), QJsonArray{id}},
                       {QStringLiteral("date"), QStringLiteral("2024-05-06T07:08:09+09:00")},
                       {QStringLiteral("status"), status}};
}

QJsonObject CreateMarkdownEntryAndReadItsSource(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    QJsonObject entry = MarkdownEntry(s, QStringLiteral("Markdown entry é"),
                                      QStringLiteral("Draft"), QStringLiteral("News"));
    entry.insert(QStringLiteral("tags"),
                 QJsonArray{QStringLiteral("zeta"), QStringLiteral("blue sky")});
    entry.insert(QStringLiteral("excerpt"), QStringLiteral("The excerpt"));
    entry.insert(QStringLiteral("keywords"), QStringLiteral("one, two"));
    entry.insert(QStringLiteral("basename"), QStringLiteral("markdown_entry"));
    entry.insert(QStringLiteral("date"), QStringLiteral("2025-03-07T09:05:03+09:00"));
    const QJsonObject sent = entry;
    const QJsonObject created = api->NewEntry(s.First, &entry);
    const int id = created.value(QStringLiteral("id")).toVariant().toInt();
    EXPECT_GT(id, 0) << Text(created);
    const QJsonObject read = api->GetEntry(s.First, id, true);
    EXPECT_EQ(read.value(QStringLiteral("body")), sent.value(QStringLiteral("body")));
    EXPECT_EQ(read.value(QStringLiteral("more")), sent.value(QStringLiteral("more")));
    EXPECT_EQ(read.value(QStringLiteral("convertBreaks")), QStringLiteral("markdown"));
    EXPECT_EQ(read.value(QStringLiteral("date")), sent.value(QStringLiteral("date")));
    EXPECT_EQ(s.LabelOf(read.value(QStringLiteral("categoryId"))), QStringLiteral("News"));
    EXPECT_EQ(created.value(QStringLiteral("body")), sent.value(QStringLiteral("body")));
    return QJsonObject{{QStringLiteral("created"), EntryFacts(s, created)},
                       {QStringLiteral("read"), EntryFacts(s, read)}};
}

QJsonObject UpdateClearsTagsAndMovesCategory(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    QJsonObject entry = MarkdownEntry(s, QStringLiteral("Tagged entry"), QStringLiteral("Draft"),
                                      QStringLiteral("News"));
    entry.insert(QStringLiteral("tags"),
                 QJsonArray{QStringLiteral("red"), QStringLiteral("green")});
    // No excerpt: the server makes one from the body, which stays plain here.
    entry.insert(QStringLiteral("body"), QStringLiteral("Tagged *entry* body."));
    const int id = api->NewEntry(s.First, &entry).value(QStringLiteral("id")).toVariant().toInt();
    EXPECT_GT(id, 0);
    const QString notes = QString::number(s.Category.value(QStringLiteral("Notes")));
    QJsonObject change{{QStringLiteral("tags"), QJsonArray()},
                       {QStringLiteral("convertBreaks"), QStringLiteral("markdown")},
                       {QStringLiteral("categoryId"), notes},
                       {QStringLiteral("categoryIds"), QJsonArray{notes}}};
    const QJsonObject updated = api->UpdateEntry(s.First, &change, id);
    const QJsonObject read = api->GetEntry(s.First, id, true);
    EXPECT_EQ(read.value(QStringLiteral("tags")), QJsonArray()) << Text(read);
    EXPECT_EQ(Labels(s, read.value(QStringLiteral("categoryIds"))),
              QJsonArray{QStringLiteral("Notes")});
    return QJsonObject{{QStringLiteral("updated"), EntryFacts(s, updated)},
                       {QStringLiteral("read"), EntryFacts(s, read)}};
}

QJsonObject PageFacts(const QString& url, const QString& title) {
    const HttpExchangeResult page = Fetch(url);
    return QJsonObject{{QStringLiteral("status"), page.Status},
                       {QStringLiteral("holds the title"), page.Body.contains(title.toUtf8())}};
}

QJsonObject StatusChangesWriteAndRemoveThePage(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    const QString title = QStringLiteral("Published page");
    QJsonObject entry = MarkdownEntry(s, title, QStringLiteral("Publish"), QStringLiteral("News"));
    entry.insert(QStringLiteral("basename"), QStringLiteral("published_page"));
    entry.insert(QStringLiteral("date"), QStringLiteral("2024-11-02T18:30:00+09:00"));
    const QJsonObject created = api->NewEntry(s.First, &entry);
    const int id = created.value(QStringLiteral("id")).toVariant().toInt();
    const QString permalink = created.value(QStringLiteral("permalink")).toString();
    QJsonArray pages{PageFacts(permalink, title)};
    for (const QString& status : {QStringLiteral("Draft"), QStringLiteral("Publish")}) {
        s.Settle();
        QJsonObject change{{QStringLiteral("status"), status}};
        const QJsonObject updated = api->UpdateEntry(s.First, &change, id);
        EXPECT_EQ(updated.value(QStringLiteral("status")), status) << Text(updated);
        pages.append(PageFacts(permalink, title));
    }
    EXPECT_EQ(pages.at(0)[QStringLiteral("status")], 200) << permalink;
    EXPECT_EQ(pages.at(1)[QStringLiteral("status")], 404) << permalink;
    EXPECT_EQ(pages.at(2)[QStringLiteral("status")], 200) << permalink;
    return QJsonObject{{QStringLiteral("permalink"), s.BelowSite(permalink)},
                       {QStringLiteral("pages"), pages}};
}

QJsonObject DeleteAnEntry(const Server& s) {
    auto api = s.Client(QStringLiteral("v2"));
    const QString title = QStringLiteral("Entry to delete");
    QJsonObject entry = MarkdownEntry(s, title, QStringLiteral("Publish"), QStringLiteral("Notes"));
    entry.insert(QStringLiteral("basename"), QStringLiteral("entry_to_delete"));
    const QJsonObject created = api->NewEntry(s.First, &entry);
    const int id = created.value(QStringLiteral("id")).toVariant().toInt();
    const QString permalink = created.value(QStringLiteral("permalink")).toString();
    const QJsonObject before = PageFacts(permalink, title);
    s.Settle();
    const QJsonObject deleted = api->UpdateEntry(s.First, nullptr, id);
    EXPECT_EQ(deleted.value(QStringLiteral("id")).toVariant().toInt(), id) << Text(deleted);
    const QJsonObject again = api->GetEntry(s.First, id, true);
    EXPECT_EQ(At(again, QStringLiteral("error.code")).toInt(), 404) << Text(again);
    const QJsonObject twice = api->UpdateEntry(s.First, nullptr, id);
    return QJsonObject{
        {QStringLiteral("page before"), before},
        {QStringLiteral("page after"), PageFacts(permalink, title)},
        {QStringLiteral("type of deleted id"), TypeOf(deleted.value(QStringLiteral("id")))},
        {QStringLiteral("deleted status"), deleted.value(QStringLiteral("status"))},
        {QStringLiteral("read after"), ErrorFacts(again)},
        {QStringLiteral("deleted again"), ErrorFacts(twice)}};
}

// The entry object a deploy of the editor sends: its keys as Deploy builds
// them from the editor's texts, an og:image custom field included (the
// open-source server has no custom fields and drops it), tags from an older
// object held as `{}`.
QJsonObject DeployedEntry(const QJsonObject& base, const QString& title, const QString& body) {
    Deploy::Pieces pieces;
    pieces.Title = title;
    pieces.Body = body;
    pieces.More = QStringLiteral("More **text**.");
    pieces.Date = QStringLiteral("2024-05-06T07:08:09+09:00");
    pieces.Status = QStringLiteral("Publish");
    pieces.OGImageCF = QStringLiteral("og_image");
    pieces.OGImageID = QStringLiteral("1");
    pieces.OGImageURL = QStringLiteral("http://127.0.0.1/og.png");
    return Deploy::BuildEntry(base, pieces);
}

QJsonObject DeployCreatesThenUpdatesWithItsNotes(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    const QString title = QStringLiteral("Deployed entry");
    QJsonObject sent = DeployedEntry(QJsonObject{{QStringLiteral("tags"), QJsonObject()}}, title,
                                     QStringLiteral("First *body*."));
    Deploy::AddRevisionFields(&sent, true, QStringLiteral("First Commit."));
    const QJsonObject created = api->NewEntry(s.First, &sent);
    EXPECT_TRUE(Deploy::Succeeded(created)) << Text(created);
    EXPECT_FALSE(sent.contains(QStringLiteral("revision-note"))); // one request only
    const int id = created.value(QStringLiteral("id")).toVariant().toInt();
    // What the editor keeps: the user's text, the server's facts.
    QJsonObject kept = Deploy::TakeReply(sent, created, false);
    EXPECT_EQ(kept.value(QStringLiteral("body")), QStringLiteral("First *body*."));
    const QString permalink = kept.value(QStringLiteral("permalink")).toString();

    s.Settle();
    QJsonObject update = DeployedEntry(kept, title, QStringLiteral("Second *body*."));
    update.insert(QStringLiteral("revision-note"), QStringLiteral("Second"));
    Deploy::AddRevisionFields(&update, false, QStringLiteral("First Commit."));
    const QJsonObject updated = api->UpdateEntry(s.First, &update, id);
    EXPECT_EQ(updated.value(QStringLiteral("id")).toVariant().toInt(), id) << Text(updated);
    kept = Deploy::TakeReply(kept, updated, false);
    const QJsonObject read = api->GetEntry(s.First, id, true);
    EXPECT_EQ(read.value(QStringLiteral("body")), QStringLiteral("Second *body*."));
    QStringList keptKeys = kept.keys();
    keptKeys.sort();
    return QJsonObject{{QStringLiteral("created"), EntryFacts(s, created)},
                       {QStringLiteral("updated"), EntryFacts(s, updated)},
                       {QStringLiteral("read"), EntryFacts(s, read)},
                       {QStringLiteral("kept keys"), QJsonArray::fromStringList(keptKeys)},
                       {QStringLiteral("same permalink"),
                        kept.value(QStringLiteral("permalink")).toString() == permalink},
                       {QStringLiteral("page"), PageFacts(permalink, title)}};
}

QJsonObject TagsAsAnObjectKeepThemAndTheDeployClearsThem(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    QJsonObject entry = MarkdownEntry(s, QStringLiteral("Tags kept"), QStringLiteral("Draft"),
                                      QStringLiteral("News"));
    entry.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("red")});
    const int id = api->NewEntry(s.First, &entry).value(QStringLiteral("id")).toVariant().toInt();
    EXPECT_GT(id, 0);
    // An older entry object holds `{}` for "no tags": sent as it is, the
    // server keeps the tags it has.
    QJsonObject asObject{{QStringLiteral("tags"), QJsonObject()}};
    api->UpdateEntry(s.First, &asObject, id);
    const QJsonObject kept = api->GetEntry(s.First, id, true);
    // The deploy sends it as an empty list, which clears them.
    s.Settle();
    QJsonObject deployed = DeployedEntry(QJsonObject{{QStringLiteral("tags"), QJsonObject()}},
                                         QStringLiteral("Tags kept"), QStringLiteral("Body."));
    api->UpdateEntry(s.First, &deployed, id);
    const QJsonObject cleared = api->GetEntry(s.First, id, true);
    EXPECT_EQ(cleared.value(QStringLiteral("tags")), QJsonArray()) << Text(cleared);
    return QJsonObject{{QStringLiteral("after {}"), kept.value(QStringLiteral("tags"))},
                       {QStringLiteral("after the deploy"), cleared.value(QStringLiteral("tags"))}};
}

QJsonObject DeployOfAnEntryThatIsGone(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    QJsonObject entry = DeployedEntry(QJsonObject(), QStringLiteral("Gone"), QStringLiteral("x"));
    Deploy::AddRevisionFields(&entry, false, QStringLiteral("First Commit."));
    const QJsonObject reply = api->UpdateEntry(s.First, &entry, 999999);
    EXPECT_FALSE(Deploy::Succeeded(reply)) << Text(reply);
    return QJsonObject{{QStringLiteral("error"), ErrorFacts(reply)},
                       {QStringLiteral("shown"), Deploy::ErrorDetail(reply, QStringLiteral("?"))}};
}

// The entry list's exchanges, on the second site (no other case writes
// there): pages newest date first, a search in the body only, the status
// filter, a status change and a delete, each through the list's own query.
QJsonObject EntryListPage(const Server& s, DataApiClient& api, const EntryList::PageQuery& query) {
    const QJsonObject reply = api.GetEntries(s.Second, EntryList::BuildEntriesQuery(query), true);
    QJsonArray rows;
    for (const QJsonValue& item : reply.value(QStringLiteral("items")).toArray())
        rows.append(QJsonObject{
            {QStringLiteral("title"), item[QStringLiteral("title")]},
            {QStringLiteral("status"), item[QStringLiteral("status")]},
            {QStringLiteral("date"), item[QStringLiteral("date")]},
            {QStringLiteral("updatable"), item[QStringLiteral("updatable")]},
            {QStringLiteral("has body"), item.toObject().contains(QStringLiteral("body"))}});
    EXPECT_TRUE(reply.value(QStringLiteral("items")).isArray()) << Text(reply);
    return QJsonObject{
        {QStringLiteral("totalResults"), reply.value(QStringLiteral("totalResults"))},
        {QStringLiteral("rows"), rows}};
}

QJsonObject EntryListExchanges(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    struct Seed {
        const char* Title;
        const char* Date;
        const char* Status;
    };
    // Made in another order than their dates.
    const Seed seeds[] = {{"Middle", "2023-02-02T10:00:00-05:00", "Publish"},
                          {"Newest", "2023-03-03T10:00:00-05:00", "Draft"},
                          {"Oldest", "2023-01-01T10:00:00-05:00", "Publish"}};
    QMap<QString, int> ids;
    for (const Seed& seed : seeds) {
        QJsonObject entry{{QStringLiteral("title"), QString::fromLatin1(seed.Title)},
                          {QStringLiteral("body"), QStringLiteral("Listed quokka & café")},
                          {QStringLiteral("convertBreaks"), QStringLiteral("markdown")},
                          {QStringLiteral("date"), QString::fromLatin1(seed.Date)},
                          {QStringLiteral("status"), QString::fromLatin1(seed.Status)}};
        const QJsonObject created = api->NewEntry(s.Second, &entry);
        ids.insert(QString::fromLatin1(seed.Title),
                   created.value(QStringLiteral("id")).toVariant().toInt());
        EXPECT_GT(ids.value(QString::fromLatin1(seed.Title)), 0) << Text(created);
    }
    QJsonObject facts;
    EntryList::PageQuery query;
    query.Limit = 2;
    query.Search = QStringLiteral("quokka & café");
    facts.insert(QStringLiteral("first page"), EntryListPage(s, *api, query));
    query.Offset = 2;
    facts.insert(QStringLiteral("second page"), EntryListPage(s, *api, query));
    query.Offset = 0;
    query.Filter = QStringLiteral("Draft");
    query.Force = true;
    facts.insert(QStringLiteral("drafts"), EntryListPage(s, *api, query));
    query.Search = QStringLiteral("no such words");
    facts.insert(QStringLiteral("nothing found"), EntryListPage(s, *api, query));

    // Only the status is sent: the body and its format stay as they were.
    s.Settle();
    QJsonObject change{{QStringLiteral("status"), QStringLiteral("Draft")}};
    const QJsonObject changed = api->UpdateEntry(s.Second, &change, ids.value("Middle"));
    const QJsonObject read = api->GetEntry(s.Second, ids.value("Middle"), true);
    facts.insert(QStringLiteral("status change"),
                 QJsonObject{{QStringLiteral("status"), changed.value(QStringLiteral("status"))},
                             {QStringLiteral("read status"), read.value(QStringLiteral("status"))},
                             {QStringLiteral("read body"), read.value(QStringLiteral("body"))},
                             {QStringLiteral("read convertBreaks"),
                              read.value(QStringLiteral("convertBreaks"))}});
    query = EntryList::PageQuery();
    query.Filter = QStringLiteral("Draft");
    facts.insert(QStringLiteral("drafts after the change"), EntryListPage(s, *api, query));

    const QJsonObject deleted = api->UpdateEntry(s.Second, nullptr, ids.value("Oldest"));
    EXPECT_EQ(deleted.value(QStringLiteral("id")).toVariant().toInt(), ids.value("Oldest"));
    facts.insert(QStringLiteral("after the delete"),
                 EntryListPage(s, *api, EntryList::PageQuery()));

    auto titles = [&facts](const char* page) {
        QStringList out;
        for (const QJsonValue& row :
             facts.value(QLatin1String(page))[QStringLiteral("rows")].toArray())
            out << row[QStringLiteral("title")].toString();
        return out;
    };
    EXPECT_EQ(titles("first page"), QStringList({"Newest", "Middle"}));
    EXPECT_EQ(facts.value("first page")[QStringLiteral("totalResults")].toInt(), 3);
    EXPECT_EQ(titles("second page"), QStringList({"Oldest"}));
    EXPECT_EQ(titles("drafts"), QStringList({"Newest"}));
    EXPECT_EQ(titles("nothing found"), QStringList());
    EXPECT_EQ(titles("drafts after the change"), QStringList({"Newest", "Middle"}));
    EXPECT_EQ(titles("after the delete"), QStringList({"Newest", "Middle"}));
    return facts;
}

// The size of the image at the address ("none" when it is no image); the
// server may write an uploaded image anew, so its bytes are not compared.
QString ServedImage(const QString& url) {
    const HttpExchangeResult fetched = Fetch(url);
    const QImage image = QImage::fromData(fetched.Body);
    return QStringLiteral("%1 %2x%3")
        .arg(fetched.Status)
        .arg(image.isNull() ? -1 : image.width())
        .arg(image.isNull() ? -1 : image.height());
}

QJsonObject UploadWithAUtf8NameHoldingBlanks(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    const QString file = files.Image(QStringLiteral("Blue sky é 1.png"), 1);
    const QJsonObject asset = Upload(s, *api, file, QStringLiteral("vorn/up"));
    EXPECT_EQ(asset.value(QStringLiteral("filename")), QStringLiteral("Blue sky é 1.png"))
        << Text(asset);
    const QString served = ServedImage(asset.value(QStringLiteral("url")).toString());
    EXPECT_EQ(served, QStringLiteral("200 1x1"));
    return QJsonObject{{QStringLiteral("asset"), AssetFacts(s, asset)},
                       {QStringLiteral("served"), served}};
}

// The image sheet's exchange: an image and its thumbnail into one folder, each
// with its label; the thumbnail sent again meets the name already there, and
// the retry under another name goes alone.
QJsonObject ImageAndThumbnailIntoOneFolder(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    const QString folder = QStringLiteral("vorn/sheet");
    api->AssetOptions = QVariantMap{{QStringLiteral("label"), QStringLiteral("sky")}};
    const QJsonObject image = Upload(s, *api, files.Image(QStringLiteral("sheet.png"), 4), folder);
    api->AssetOptions = QVariantMap{{QStringLiteral("label"), QStringLiteral("Thumbnail of sky")}};
    const QString thumbnail = files.Image(QStringLiteral("sheet-thumb.png"), 2);
    const QJsonObject thumb = Upload(s, *api, thumbnail, folder);
    api->AssetOptions = QVariantMap{{QStringLiteral("label"), QStringLiteral("Thumbnail of sky")}};
    const QJsonObject again = Upload(s, *api, thumbnail, folder);
    EXPECT_EQ(At(again, QStringLiteral("error.code")).toInt(), 409) << Text(again);
    api->AssetOptions = QVariantMap{{QStringLiteral("label"), QStringLiteral("Thumbnail of sky")}};
    const QJsonObject retry =
        Upload(s, *api, files.Image(QStringLiteral("sheet-small.png"), 2), folder);
    return QJsonObject{{QStringLiteral("image"), AssetFacts(s, image)},
                       {QStringLiteral("thumbnail"), AssetFacts(s, thumb)},
                       {QStringLiteral("image served"),
                        ServedImage(image.value(QStringLiteral("url")).toString())},
                       {QStringLiteral("thumbnail served"),
                        ServedImage(thumb.value(QStringLiteral("url")).toString())},
                       {QStringLiteral("thumbnail again"), ErrorFacts(again)},
                       {QStringLiteral("retry"), AssetFacts(s, retry)}};
}

QJsonObject NameClashAndRenamedUpload(const Server& s) {
    auto api = s.Client(QStringLiteral("v2"));
    Files files;
    const QString file = files.Image(QStringLiteral("clash.png"), 1);
    const QJsonObject first = Upload(s, *api, file, QStringLiteral("vorn/clash"));
    const QJsonObject clash = Upload(s, *api, file, QStringLiteral("vorn/clash"));
    EXPECT_EQ(At(clash, QStringLiteral("error.code")).toInt(), 409) << Text(clash);
    const QJsonObject renamed = Upload(s, *api, file, QStringLiteral("vorn/clash"), true);
    const QString name = renamed.value(QStringLiteral("filename")).toString();
    EXPECT_NE(name, QStringLiteral("clash.png")) << Text(renamed);
    EXPECT_TRUE(name.endsWith(QLatin1String(".png"))) << name;
    EXPECT_NE(AssetId(renamed), AssetId(first));
    // The name it kept tells VORN why: the one the server gives a taken name.
    EXPECT_TRUE(UploadLoop::RenamedForTakenName(QStringLiteral("clash.png"), name, true)) << name;
    EXPECT_FALSE(UploadLoop::RenamedForTakenName(QStringLiteral("clash.png"), name, false));
    static const QRegularExpression hashName(QStringLiteral("^[0-9a-f]{40}\\.png$"));
    QJsonObject renamedFacts = AssetFacts(s, renamed);
    renamedFacts.insert(QStringLiteral("url"),
                        s.BelowSite(renamed.value(QStringLiteral("url")).toString())
                            .replace(name, QStringLiteral("NAME")));
    for (const char* key : {"filename", "file_name", "label"})
        renamedFacts.insert(
            QString::fromLatin1(key),
            hashName.match(renamed.value(QString::fromLatin1(key)).toString()).hasMatch()
                ? QStringLiteral("40 hex digits.png")
                : renamed.value(QString::fromLatin1(key)).toString());
    const QJsonObject clashError = clash.value(QStringLiteral("error")).toObject();
    return QJsonObject{
        {QStringLiteral("first"), AssetFacts(s, first)},
        {QStringLiteral("clash"), ErrorFacts(clash)},
        {QStringLiteral("clash data"),
         QJsonObject{{QStringLiteral("fileName"), At(clashError, QStringLiteral("data.fileName"))},
                     {QStringLiteral("path"), At(clashError, QStringLiteral("data.path"))},
                     {QStringLiteral("type of temp"),
                      TypeOf(At(clashError, QStringLiteral("data.temp")))}}},
        {QStringLiteral("renamed"), renamedFacts},
        {QStringLiteral("first still there"),
         Fetch(first.value(QStringLiteral("url")).toString()).Status}};
}

QJsonObject ImageList(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    const QJsonObject note =
        Upload(s, *api, files.Plain(QStringLiteral("list note.txt"), "a note\n"), QString());
    const QJsonObject image = Upload(s, *api, files.Image(QStringLiteral("list image.png"), 1),
                                     QStringLiteral("vorn/list"));
    const QJsonObject list = api->GetImages(s.First, QStringLiteral("limit=100"), true);
    bool hasImage = false;
    bool hasNote = false;
    for (const QJsonValue& item : list.value(QStringLiteral("items")).toArray()) {
        hasImage = hasImage || AssetId(item.toObject()) == AssetId(image);
        hasNote = hasNote || AssetId(item.toObject()) == AssetId(note);
    }
    EXPECT_TRUE(hasImage) << Text(list);
    EXPECT_FALSE(hasNote);
    const QJsonObject newest = list.value(QStringLiteral("items")).toArray().at(0).toObject();
    const QJsonObject one = api->GetImages(s.First, AssetId(image), true);
    EXPECT_EQ(AssetId(one), AssetId(image)) << Text(one);
    return QJsonObject{{QStringLiteral("note"), AssetFacts(s, note)},
                       {QStringLiteral("lists the image"), hasImage},
                       {QStringLiteral("lists the note"), hasNote},
                       {QStringLiteral("newest first"), AssetId(newest) == AssetId(image)},
                       {QStringLiteral("type of totalResults"),
                        TypeOf(list.value(QStringLiteral("totalResults")))},
                       {QStringLiteral("listed"), AssetFacts(s, newest)},
                       {QStringLiteral("one"), AssetFacts(s, one)}};
}

QJsonObject AssetMetadataUpdate(const Server& s) {
    auto api = s.Client(QStringLiteral("v2"));
    Files files;
    const QJsonObject asset =
        Upload(s, *api, files.Image(QStringLiteral("meta.png"), 1), QStringLiteral("vorn/meta"));
    const QJsonObject updated = api->DeleteAsset(
        s.First,
        QJsonObject{{QStringLiteral("label"), QStringLiteral("Label é")},
                    {QStringLiteral("description"), QStringLiteral("A description")},
                    {QStringLiteral("tags"),
                     QJsonArray{QStringLiteral("zeta"), QStringLiteral("alpha beta")}}},
        AssetId(asset).toInt());
    EXPECT_EQ(updated.value(QStringLiteral("label")), QStringLiteral("Label é")) << Text(updated);
    const QJsonObject read = api->GetImages(s.First, AssetId(asset), true);
    EXPECT_EQ(read.value(QStringLiteral("description")), QStringLiteral("A description"));
    return QJsonObject{{QStringLiteral("uploaded"), AssetFacts(s, asset)},
                       {QStringLiteral("updated"), AssetFacts(s, updated)},
                       {QStringLiteral("read"), AssetFacts(s, read)}};
}

QJsonObject FileReplaceKeepsIdAndUrl(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    const QJsonObject asset = Upload(s, *api, files.Image(QStringLiteral("replace me.png"), 1),
                                     QStringLiteral("vorn/replace"));
    const QByteArray before = Fetch(asset.value(QStringLiteral("url")).toString()).Body;
    QDir().mkpath(files.Dir.filePath(QStringLiteral("new")));
    const QString wider = files.Image(QStringLiteral("new/wider.png"), 2);
    const QJsonObject replaced = api->UpdateAsset(s.First, AssetId(asset).toInt(), std::nullopt,
                                                  wider, QString(), false, true, QString(), false)
                                     .value_or(QJsonObject());
    EXPECT_EQ(AssetId(replaced), AssetId(asset)) << Text(replaced);
    EXPECT_EQ(replaced.value(QStringLiteral("url")), asset.value(QStringLiteral("url")));
    const QByteArray after = Fetch(asset.value(QStringLiteral("url")).toString()).Body;
    EXPECT_NE(after, before);
    const QString served = ServedImage(asset.value(QStringLiteral("url")).toString());
    EXPECT_EQ(served, QStringLiteral("200 2x1"));
    const QJsonObject list = api->GetImages(s.First, QStringLiteral("limit=100"), true);
    int copies = 0;
    for (const QJsonValue& item : list.value(QStringLiteral("items")).toArray())
        copies += item[QStringLiteral("url")] == asset.value(QStringLiteral("url")) ? 1 : 0;
    return QJsonObject{{QStringLiteral("same id"), AssetId(replaced) == AssetId(asset)},
                       {QStringLiteral("same url"), replaced.value(QStringLiteral("url")) ==
                                                        asset.value(QStringLiteral("url"))},
                       {QStringLiteral("replaced"), AssetFacts(s, replaced)},
                       {QStringLiteral("bytes changed"), after != before},
                       {QStringLiteral("served"), served},
                       {QStringLiteral("assets at the url"), copies}};
}

QJsonObject DeleteAnAsset(const Server& s) {
    auto api = s.Client(QStringLiteral("v2"));
    Files files;
    const QJsonObject asset = Upload(s, *api, files.Image(QStringLiteral("delete me.png"), 1),
                                     QStringLiteral("vorn/delete"));
    const QJsonObject deleted = api->DeleteAsset(s.First, std::nullopt, AssetId(asset).toInt());
    EXPECT_EQ(AssetId(deleted), AssetId(asset)) << Text(deleted);
    const QJsonObject again = api->GetImages(s.First, AssetId(asset), true);
    EXPECT_EQ(At(again, QStringLiteral("error.code")).toInt(), 404) << Text(again);
    return QJsonObject{
        {QStringLiteral("deleted"), AssetFacts(s, deleted)},
        {QStringLiteral("file after"), Fetch(asset.value(QStringLiteral("url")).toString()).Status},
        {QStringLiteral("read after"), ErrorFacts(again)}};
}

// The asset manager's list: pages of a label search, newest first, with the
// manager's force and updated_at (which the server ignores).
QJsonObject ImageListPagesOfALabelSearch(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    QStringList labels;
    for (int i = 1; i <= 3; ++i) {
        const QJsonObject asset =
            Upload(s, *api, files.Image(QStringLiteral("pager%1.png").arg(i), i),
                   QStringLiteral("vorn/pager"));
        const QString label = QStringLiteral("Zebra é %1").arg(i);
        api->DeleteAsset(s.First, QJsonObject{{QStringLiteral("label"), label}},
                         AssetId(asset).toInt());
        labels << label;
    }
    // A file named like the search whose label is not.
    const QJsonObject byName = Upload(s, *api, files.Image(QStringLiteral("Zebra é.png"), 1),
                                      QStringLiteral("vorn/pager"));
    api->DeleteAsset(s.First, QJsonObject{{QStringLiteral("label"), QStringLiteral("Other")}},
                     AssetId(byName).toInt());
    const QString search = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Zebra é")));
    auto page = [&](int offset) {
        const QJsonObject reply =
            api->GetImages(s.First,
                           QStringLiteral("limit=2&offset=%1&search=%2&force=1&updated_at=image")
                               .arg(offset)
                               .arg(search),
                           true);
        QJsonArray shown;
        for (const QJsonValue& item : reply.value(QStringLiteral("items")).toArray())
            shown.append(item[QStringLiteral("label")]);
        return QJsonObject{
            {QStringLiteral("totalResults"), reply.value(QStringLiteral("totalResults"))},
            {QStringLiteral("labels"), shown}};
    };
    // The three labels are given within a second or two, and the servers
    // break ties of that time apart: the pages are compared by their sizes
    // and by the labels they hold together.
    const QJsonObject first = page(0);
    const QJsonObject second = page(2);
    EXPECT_EQ(first.value(QStringLiteral("labels")).toArray().size(), 2) << Text(first);
    QStringList shown;
    for (const QJsonObject& one : {first, second})
        for (const QJsonValue& label : one.value(QStringLiteral("labels")).toArray())
            shown << label.toString();
    shown.sort();
    auto sizes = [](const QJsonObject& one) {
        return QJsonObject{
            {QStringLiteral("totalResults"), one.value(QStringLiteral("totalResults"))},
            {QStringLiteral("count"), one.value(QStringLiteral("labels")).toArray().size()}};
    };
    return QJsonObject{{QStringLiteral("first page"), sizes(first)},
                       {QStringLiteral("second page"), sizes(second)},
                       {QStringLiteral("both pages"), QJsonArray::fromStringList(shown)},
                       {QStringLiteral("past the end"), page(4)}};
}

// The Author role (the real server's writer) lists assets it may not change:
// "updatable" is false and updates and deletes are refused with 403.
QJsonObject WriterMayNotUpdateOrDeleteAnAsset(const Server& s) {
    auto admin = s.Client(QStringLiteral("v4"));
    Files files;
    const QJsonObject asset = Upload(s, *admin, files.Image(QStringLiteral("not yours.png"), 1),
                                     QStringLiteral("vorn/writer"));
    DataApiClient writer;
    writer.CGIPath = s.CGIPath;
    writer.APIVersion = QStringLiteral("v4");
    writer.UserName = QStringLiteral("writer");
    writer.Password = QStringLiteral("Passw0rd-vorn-w-api");
    const QJsonObject list = writer.GetImages(s.First, QStringLiteral("limit=100"), true);
    QJsonValue updatable;
    for (const QJsonValue& item : list.value(QStringLiteral("items")).toArray())
        if (AssetId(item.toObject()) == AssetId(asset))
            updatable = item[QStringLiteral("updatable")];
    const QJsonObject update = writer.DeleteAsset(
        s.First, QJsonObject{{QStringLiteral("label"), QStringLiteral("Mine now")}},
        AssetId(asset).toInt());
    const QJsonObject removal = writer.DeleteAsset(s.First, std::nullopt, AssetId(asset).toInt());
    const QJsonObject after = admin->GetImages(s.First, AssetId(asset), true);
    EXPECT_EQ(AssetId(after), AssetId(asset)) << Text(after);
    return QJsonObject{{QStringLiteral("listed as updatable"), updatable},
                       {QStringLiteral("update"), ErrorFacts(update)},
                       {QStringLiteral("delete"), ErrorFacts(removal)},
                       {QStringLiteral("label after"), after.value(QStringLiteral("label"))}};
}

// The writer may replace the file of an asset it lists, keeping id and address.
QJsonObject WriterReplacesAFile(const Server& s) {
    auto admin = s.Client(QStringLiteral("v4"));
    Files files;
    const QJsonObject asset = Upload(s, *admin, files.Image(QStringLiteral("edited.png"), 1),
                                     QStringLiteral("vorn/edited"));
    DataApiClient writer;
    writer.CGIPath = s.CGIPath;
    writer.APIVersion = QStringLiteral("v4");
    writer.UserName = QStringLiteral("writer");
    writer.Password = QStringLiteral("Passw0rd-vorn-w-api");
    QDir().mkpath(files.Dir.filePath(QStringLiteral("new")));
    const QJsonObject replaced =
        writer
            .UpdateAsset(s.First, AssetId(asset).toInt(), std::nullopt,
                         files.Image(QStringLiteral("new/edited.png"), 3),
                         QStringLiteral("vorn/edited"), false, true, QString(), false)
            .value_or(QJsonObject());
    return QJsonObject{
        {QStringLiteral("same id"), AssetId(replaced) == AssetId(asset)},
        {QStringLiteral("same url"),
         replaced.value(QStringLiteral("url")) == asset.value(QStringLiteral("url"))},
        {QStringLiteral("error"), ErrorFacts(replaced)},
        {QStringLiteral("served"), ServedImage(asset.value(QStringLiteral("url")).toString())}};
}

// A token that the server revoked (signed out) is renewed by the next request.
QJsonObject RevokedTokenIsRenewed(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    EXPECT_EQ(api->GetUser(0, {}).value(QStringLiteral("name")), kUser);
    const QString revoked = api->AccessToken();
    auto withToken = [&](const QString& path, const QByteArray& body) {
        HttpExchangeRequest request;
        request.Url = QUrl(api->APIBase() + path);
        request.Headers.append({"X-MT-Authorization", "MTAuth accessToken=" + revoked.toUtf8()});
        if (!body.isEmpty()) {
            request.Method = "POST";
            request.Body = body;
            request.Headers.append(qMakePair(QByteArray("Content-Type"),
                                             QByteArray("application/x-www-form-urlencoded")));
        }
        return QJsonDocument::fromJson(HttpExchange(std::move(request)).Body).object();
    };
    const QJsonObject signOut = withToken(QStringLiteral("/authentication"), "__method=DELETE");
    const QJsonObject refused = withToken(QStringLiteral("/users/me"), {});
    EXPECT_EQ(At(refused, QStringLiteral("error.code")).toInt(), 401) << Text(refused);
    const QJsonObject me = api->GetUser(0, {});
    EXPECT_EQ(me.value(QStringLiteral("name")), kUser) << Text(me);
    EXPECT_NE(api->AccessToken(), revoked);
    EXPECT_FALSE(api->LastErrorCode());
    return QJsonObject{{QStringLiteral("sign-out"), signOut},
                       {QStringLiteral("revoked token"), ErrorFacts(refused)},
                       {QStringLiteral("me.name"), me.value(QStringLiteral("name"))},
                       {QStringLiteral("new token"), api->AccessToken() != revoked}};
}

// ---------------------------------------------------------------- uploads

const QString kWriter = QStringLiteral("writer");

// The Author of site First.
std::unique_ptr<DataApiClient> WriterClient(const Server& s) {
    auto client = s.Client(QStringLiteral("v4"));
    client->UserName = kWriter;
    client->Password = QStringLiteral("Passw0rd-vorn-w-api");
    return client;
}

// An upload request carrying no file part at all.
QJsonObject UploadWithoutAFile(const Server& s, DataApiClient& api) {
    const QString token = api.Authentication();
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart path;
    path.setRawHeader("Content-Disposition", "form-data; name=\"path\"");
    path.setBody("vorn/none");
    multipart->append(path);
    HttpExchangeRequest request;
    request.Url = QUrl(api.APIBase() + QStringLiteral("/sites/%1/assets/upload").arg(s.First));
    request.Method = "POST";
    request.Headers.append({"X-MT-Authorization", "MTAuth accessToken=" + token.toUtf8()});
    request.Headers.append(
        {"Content-Type", "multipart/form-data; boundary=" + multipart->boundary()});
    request.Multipart = multipart;
    const HttpExchangeResult result = HttpExchange(std::move(request));
    return QJsonObject{
        {QStringLiteral("status"), result.Status},
        {QStringLiteral("reply"), ErrorFacts(QJsonDocument::fromJson(result.Body).object())}};
}

// Refusals are the server's own: a missing file part, denied extensions, and
// a request over 20,480,000 bytes.
QJsonObject UploadRefusals(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    QJsonObject out{{QStringLiteral("no file"), UploadWithoutAFile(s, *api)}};
    for (const char* name : {"x.php", "x.exe", "x.html"})
        out.insert(QString::fromLatin1(name),
                   ErrorFacts(Upload(s, *api, files.Plain(QString::fromLatin1(name), "<?php\n"),
                                     QStringLiteral("vorn/refused"))));
    const QJsonObject large =
        Upload(s, *api, files.Plain(QStringLiteral("large.txt"), QByteArray(20480000, 'a')),
               QStringLiteral("vorn/refused"));
    out.insert(QStringLiteral("20480000 bytes"), ErrorFacts(large));
    const QJsonObject fits =
        Upload(s, *api, files.Plain(QStringLiteral("fits.txt"), QByteArray(20479000, 'a')),
               QStringLiteral("vorn/refused"));
    out.insert(QStringLiteral("20479000 bytes"), fits.contains(QStringLiteral("url")));
    return out;
}

// An Author uploads, may not change or delete an asset, yet replaces a file
// of the same folder and name when the upload asks to overwrite.
QJsonObject AuthorUploadsButChangesNoAsset(const Server& s) {
    auto admin = s.Client(QStringLiteral("v4"));
    auto writer = WriterClient(s);
    Files files;
    const QJsonObject mine = Upload(s, *writer, files.Image(QStringLiteral("by writer.png"), 1),
                                    QStringLiteral("vorn/author"));
    EXPECT_TRUE(mine.contains(QStringLiteral("url"))) << Text(mine);
    const QJsonObject update =
        writer->DeleteAsset(s.First, QJsonObject{{QStringLiteral("label"), QStringLiteral("new")}},
                            AssetId(mine).toInt());
    const QJsonObject removal = writer->DeleteAsset(s.First, std::nullopt, AssetId(mine).toInt());
    const QJsonObject theirs = Upload(s, *admin, files.Image(QStringLiteral("by admin.png"), 1),
                                      QStringLiteral("vorn/author"));
    Files other;
    const std::optional<QJsonObject> replaced = writer->UpdateAsset(
        s.First, AssetId(theirs).toInt(), std::nullopt, other.Image(QStringLiteral("x.png"), 3),
        QString(), false, true, QString(), false);
    return QJsonObject{
        {QStringLiteral("uploaded"), AssetFacts(s, mine)},
        {QStringLiteral("update"), ErrorFacts(update)},
        {QStringLiteral("delete"), ErrorFacts(removal)},
        {QStringLiteral("replaced same id"), replaced && AssetId(*replaced) == AssetId(theirs)},
        {QStringLiteral("served after replace"),
         ServedImage(theirs.value(QStringLiteral("url")).toString())}};
}

UploadLoop::Texts LoopTexts() {
    return {QStringLiteral("An Error Occurred while uploading [_1]."),
            QStringLiteral("No asset."),
            QStringLiteral("[_1] silent: [_2]"),
            QStringLiteral("Unreadable."),
            QStringLiteral("[_1] renamed [_2]."),
            QStringLiteral("[_1] stored as [_2]."),
            QStringLiteral("[_1] unanswered: [_2]"),
            QStringLiteral("[_1] not looked for: [_2]"),
            QStringLiteral("[_1] found."),
            QStringLiteral("[_1] sent anew: [_2]")};
}

// What a run's records say, independent of the server.
QJsonArray RecordFacts(const Server& s, const QStringList& records,
                       const QMap<QString, QString>& localNames) {
    QJsonArray out;
    for (const QString& text : records) {
        const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
        out.append(QJsonObject{
            {QStringLiteral("file_name"), record.value(QStringLiteral("file_name"))},
            {QStringLiteral("url"), s.BelowSite(record.value(QStringLiteral("url")).toString())},
            {QStringLiteral("localpath"),
             localNames.value(record.value(QStringLiteral("localpath")).toString())},
            {QStringLiteral("original"),
             localNames.value(record.value(QStringLiteral("original")).toString(),
                              QStringLiteral("none"))}});
    }
    return out;
}

// The two passes of an upload run: two pictures, thumbnails for both, as the
// given user.
QJsonObject PipelineRun(const Server& s, bool asWriter) {
    auto api = asWriter ? WriterClient(s) : s.Client(QStringLiteral("v4"));
    Files files;
    QTemporaryDir work;
    UploadPrepare::Settings settings;
    settings.Extensions = QStringLiteral("jpg,jpeg,gif,png");
    settings.Thumbnail = QStringLiteral("true");
    settings.ThumbnailSize = QStringLiteral("2");
    settings.ThumbnailDim = QStringLiteral("width");
    UploadPrepare::Steps steps;
    const QString folder =
        asWriter ? QStringLiteral("vorn/run-writer") : QStringLiteral("vorn/run-admin");
    steps.UploadPath = [folder](const QString&) { return folder; };
    const UploadPrepare::Prepared prepared =
        UploadPrepare::Prepare({files.Image(QStringLiteral("run one.png"), 6),
                                files.Image(QStringLiteral("run two.png"), 4)},
                               settings, work.path(), steps);
    QStringList records;
    QStringList lines = prepared.Errors;
    QMap<QString, QString> names;
    for (int i = 0; i < prepared.Uploads.size(); ++i) {
        UploadLoop::Upload upload;
        upload.SiteID = s.First;
        upload.File = prepared.Uploads.at(i);
        upload.UploadPath = prepared.UploadPaths.at(i);
        upload.AutoRename = true;
        upload.Normalize = true;
        names.insert(QDir::toNativeSeparators(QFileInfo(upload.File).absoluteFilePath()),
                     QFileInfo(upload.File).fileName());
        const UploadLoop::FileOutcome outcome =
            UploadLoop::UploadOne(*api, upload, prepared.ThumbnailMap, LoopTexts());
        if (outcome.Record)
            records.append(*outcome.Record);
        lines += outcome.Lines;
    }
    return QJsonObject{{QStringLiteral("records"), RecordFacts(s, records, names)},
                       {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}};
}

QJsonObject PipelineRunAsAdmin(const Server& s) {
    return PipelineRun(s, false);
}

QJsonObject PipelineRunAsWriter(const Server& s) {
    return PipelineRun(s, true);
}

// The Markdown of one uploaded picture's record, its address written "URL".
QString MarkupOf(const QString& recordText, const QString& file) {
    const QJsonObject record = QJsonDocument::fromJson(recordText.toUtf8()).object();
    UploadMarkup::Steps markup;
    markup.IsImage = [](const QString& name) { return name.endsWith(QLatin1String(".png")); };
    return UploadMarkup::Markup({recordText},
                                {{record.value(QStringLiteral("localpath")).toString(), file}},
                                QString(), markup)
        .replace(record.value(QStringLiteral("url")).toString(), QStringLiteral("URL"));
}

// An upload whose answer never came made its asset: the next upload of the
// same file to that blog finds it by name (the server lists the newest
// first, the label is the file's name) and keeps it instead of a second copy.
QJsonObject PipelineFindsAnUnansweredUpload(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    UploadLoop::Upload upload;
    upload.SiteID = s.First;
    upload.File = files.Image(QStringLiteral("run lost %1.png").arg(s.Real), 3);
    upload.UploadPath = QStringLiteral("vorn/run-lost");
    upload.AutoRename = true;
    const QString name = QFileInfo(upload.File).fileName();
    QString error;
    const std::optional<QString> record = UploadRecords::RecordUpload(
        *api, s.First, name, upload.UploadPath, QFileInfo(upload.File).size(), true, &error);
    const std::optional<QJsonObject> lost = api->UploadAsset(
        s.First, upload.File, upload.UploadPath, true, false, name, false, 0, std::nullopt);
    const UploadLoop::FileOutcome again = UploadLoop::UploadOne(*api, upload, {}, LoopTexts());
    const QJsonObject kept =
        QJsonDocument::fromJson(again.Record.value_or(QString()).toUtf8()).object();
    const QJsonObject list = api->GetAssets(
        s.First, QStringLiteral("search=") + QString::fromLatin1(QUrl::toPercentEncoding(name)),
        true);
    int named = 0;
    for (const QJsonValue& asset : list.value(QStringLiteral("items")).toArray())
        named += asset.toObject().value(QStringLiteral("file_name")).toString() == name;
    bool left = false;
    for (const UnansweredWrites::Record& r : UnansweredWrites::ReadAll())
        left = left || r.Id == record.value_or(QString());
    EXPECT_TRUE(lost && kept.value(QStringLiteral("url")) == lost->value(QStringLiteral("url")))
        << s.Name.toStdString() << ": not found, or another copy sent";
    EXPECT_EQ(named, 1) << s.Name.toStdString();
    EXPECT_FALSE(left) << s.Name.toStdString();
    return QJsonObject{
        {QStringLiteral("recorded"), record.has_value()},
        {QStringLiteral("lost one made"), lost && lost->contains(QStringLiteral("url"))},
        {QStringLiteral("found it"),
         lost && kept.value(QStringLiteral("url")) == lost->value(QStringLiteral("url"))},
        {QStringLiteral("lines"), QJsonArray::fromStringList(again.Lines)},
        {QStringLiteral("assets of that name"), named},
        {QStringLiteral("record left"), left}};
}

// A clash without renaming is one line with the server's message; with it, a
// record with a new name whose markup keeps the local name as its text.
QJsonObject PipelineClashBothWays(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    UploadLoop::Upload upload;
    upload.SiteID = s.First;
    upload.File = files.Image(QStringLiteral("run clash.png"), 1);
    upload.UploadPath = QStringLiteral("vorn/run-clash");
    upload.Normalize = true;
    const UploadLoop::FileOutcome first = UploadLoop::UploadOne(*api, upload, {}, LoopTexts());
    const UploadLoop::FileOutcome clash = UploadLoop::UploadOne(*api, upload, {}, LoopTexts());
    upload.AutoRename = true;
    const UploadLoop::FileOutcome renamed = UploadLoop::UploadOne(*api, upload, {}, LoopTexts());
    EXPECT_TRUE(first.Record && renamed.Record && !clash.Record);
    const QJsonObject record =
        QJsonDocument::fromJson(renamed.Record.value_or(QString()).toUtf8()).object();
    static const QRegularExpression hashName(QStringLiteral("^[0-9a-f]{40}\\.png$"));
    return QJsonObject{
        {QStringLiteral("clash lines"), QJsonArray::fromStringList(clash.Lines)},
        {QStringLiteral("renamed to 40 hex digits"),
         hashName.match(record.value(QStringLiteral("file_name")).toString()).hasMatch()},
        {QStringLiteral("markup"), MarkupOf(renamed.Record.value_or(QString()), upload.File)}};
}

// A UTF-8 name: the address comes percent-encoded and the markup uses it as given.
QJsonObject PipelineUtf8Name(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    UploadLoop::Upload upload;
    upload.SiteID = s.First;
    upload.File = files.Image(QStringLiteral("写真 my photo (1).png"), 1);
    upload.UploadPath = QStringLiteral("vorn/run-utf8");
    upload.AutoRename = true;
    upload.Normalize = true;
    const UploadLoop::FileOutcome outcome = UploadLoop::UploadOne(*api, upload, {}, LoopTexts());
    const QString text = outcome.Record.value_or(QString());
    const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString url = record.value(QStringLiteral("url")).toString();
    return QJsonObject{{QStringLiteral("url"), s.BelowSite(url)},
                       {QStringLiteral("file_name"), record.value(QStringLiteral("file_name"))},
                       {QStringLiteral("markup"), MarkupOf(text, upload.File)},
                       {QStringLiteral("served"), ServedImage(url)}};
}

// A JPEG whose orientation tag says "turn 90 degrees clockwise to show".
QByteArray TurnedJpeg() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return TestPictures::WithOrientation6(jpeg);
}

// normalizeOrientation 0 keeps the tag, 1 turns the pixels; the asset's size
// is the upright one either way.
QJsonObject OrientationKeptOrNormalized(const Server& s) {
    auto api = s.Client(QStringLiteral("v4"));
    Files files;
    QJsonObject out;
    for (const bool normalize : {false, true}) {
        const QString name =
            normalize ? QStringLiteral("turned 1.jpg") : QStringLiteral("turned 0.jpg");
        const QString file = files.Plain(name, TurnedJpeg());
        const QJsonObject asset = api->UploadAsset(s.First, file, QStringLiteral("vorn/turned"),
                                                   true, normalize, QString(), false, 0, {})
                                      .value_or(QJsonObject());
        const HttpExchangeResult served = Fetch(asset.value(QStringLiteral("url")).toString());
        QBuffer bytes;
        bytes.setData(served.Body);
        QImageReader reader(&bytes);
        reader.setAutoTransform(false);
        const QSize stored = reader.size();
        out.insert(name, QJsonObject{
                             {QStringLiteral("meta"),
                              QStringLiteral("%1x%2").arg(
                                  At(asset, QStringLiteral("meta.width")).toVariant().toString(),
                                  At(asset, QStringLiteral("meta.height")).toVariant().toString())},
                             {QStringLiteral("stored pixels"),
                              QStringLiteral("%1x%2").arg(stored.width()).arg(stored.height())},
                             {QStringLiteral("stored turn"), int(reader.transformation())}});
    }
    return out;
}

// The link dialog's upload: one file with the name typed in the upload-path
// dialog as its label, the address checked, nothing sent twice. An Author's
// upload stands although its label cannot be set; a clash and a refused file
// come back as the server's error, after one request each.
QJsonObject LinkDialogUploads(const Server& s) {
    Files files;
    const auto upload = [&](DataApiClient& api, const QString& file, const QString& label) {
        api.AssetOptions = QVariantMap{{QStringLiteral("label"), label}};
        bool answered = false;
        const QJsonObject reply =
            api.UploadAsset(s.First, file, QStringLiteral("vorn/dialog"), false, true, QString(),
                            true, 0, std::nullopt, &answered)
                .value_or(QJsonObject{{QStringLiteral("unreadable"), true}});
        return QJsonObject{{QStringLiteral("label"), reply.value(QStringLiteral("label"))},
                           {QStringLiteral("has url"), reply.contains(QStringLiteral("url"))},
                           {QStringLiteral("address answered"), answered},
                           {QStringLiteral("error"), ErrorFacts(reply)}};
    };
    auto admin = s.Client(QStringLiteral("v4"));
    DataApiClient writer;
    writer.CGIPath = s.CGIPath;
    writer.APIVersion = QStringLiteral("v4");
    writer.UserName = QStringLiteral("writer");
    writer.Password = QStringLiteral("Passw0rd-vorn-w-api");
    const QString picture = files.Image(QStringLiteral("dialog photo.png"), 1);
    const QJsonObject labelled = upload(*admin, picture, QStringLiteral("Sunset & Sea"));
    EXPECT_EQ(labelled.value(QStringLiteral("label")), QStringLiteral("Sunset & Sea"))
        << Text(labelled);
    const QJsonObject byWriter =
        upload(writer, files.Image(QStringLiteral("dialog writer.png"), 1), QStringLiteral("Mine"));
    EXPECT_TRUE(byWriter.value(QStringLiteral("has url")).toBool()) << Text(byWriter);
    const QJsonObject clash = upload(*admin, picture, QStringLiteral("Again"));
    EXPECT_EQ(At(clash, QStringLiteral("error.code")).toInt(), 409) << Text(clash);
    const QJsonObject refused =
        upload(*admin, files.Plain(QStringLiteral("dialog.php"), "<?php\n"), QStringLiteral("php"));
    return QJsonObject{{QStringLiteral("admin with a label"), labelled},
                       {QStringLiteral("writer with a label"), byWriter},
                       {QStringLiteral("clash"), clash},
                       {QStringLiteral("refused extension"), refused}};
}

struct Case {
    const char* Name;
    QJsonObject (*Run)(const Server&);
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.Name;
}

const Case kTable[] = {
    {"SignInV2WithTheSignInPassword", SignInV2WithTheSignInPassword},
    {"SignInV4WithTheWebServicesPassword", SignInV4WithTheWebServicesPassword},
    {"WrongPasswordsOnV4", WrongPasswordsOnV4},
    {"BlogListWithPaging", BlogListWithPaging},
    {"CategoriesOfASite", CategoriesOfASite},
    {"CreateMarkdownEntryAndReadItsSource", CreateMarkdownEntryAndReadItsSource},
    {"UpdateClearsTagsAndMovesCategory", UpdateClearsTagsAndMovesCategory},
    {"StatusChangesWriteAndRemoveThePage", StatusChangesWriteAndRemoveThePage},
    {"DeleteAnEntry", DeleteAnEntry},
    {"DeployCreatesThenUpdatesWithItsNotes", DeployCreatesThenUpdatesWithItsNotes},
    {"TagsAsAnObjectKeepThemAndTheDeployClearsThem", TagsAsAnObjectKeepThemAndTheDeployClearsThem},
    {"DeployOfAnEntryThatIsGone", DeployOfAnEntryThatIsGone},
    {"EntryListExchanges", EntryListExchanges},
    {"UploadWithAUtf8NameHoldingBlanks", UploadWithAUtf8NameHoldingBlanks},
    {"NameClashAndRenamedUpload", NameClashAndRenamedUpload},
    {"ImageAndThumbnailIntoOneFolder", ImageAndThumbnailIntoOneFolder},
    {"ImageList", ImageList},
    {"AssetMetadataUpdate", AssetMetadataUpdate},
    {"FileReplaceKeepsIdAndUrl", FileReplaceKeepsIdAndUrl},
    {"DeleteAnAsset", DeleteAnAsset},
    {"RevokedTokenIsRenewed", RevokedTokenIsRenewed},
    {"LinkDialogUploads", LinkDialogUploads},
    {"ImageListPagesOfALabelSearch", ImageListPagesOfALabelSearch},
    {"WriterMayNotUpdateOrDeleteAnAsset", WriterMayNotUpdateOrDeleteAnAsset},
    {"UploadRefusals", UploadRefusals},
    {"AuthorUploadsButChangesNoAsset", AuthorUploadsButChangesNoAsset},
    {"PipelineRunAsAdmin", PipelineRunAsAdmin},
    {"PipelineRunAsWriter", PipelineRunAsWriter},
    {"PipelineClashBothWays", PipelineClashBothWays},
    {"PipelineFindsAnUnansweredUpload", PipelineFindsAnUnansweredUpload},
    {"PipelineUtf8Name", PipelineUtf8Name},
    {"OrientationKeptOrNormalized", OrientationKeptOrNormalized},
    {"WriterReplacesAFile", WriterReplacesAFile},
};

// The members whose values differ, one line each.
void CollectDifferences(const QJsonValue& standIn, const QJsonValue& real, const QString& path,
                        QStringList& out) {
    if (standIn.isObject() && real.isObject()) {
        QStringList keys = standIn.toObject().keys() + real.toObject().keys();
        keys.removeDuplicates();
        keys.sort();
        for (const QString& key : keys)
            CollectDifferences(standIn.toObject().value(key), real.toObject().value(key),
                               path.isEmpty() ? key : path + QLatin1Char('.') + key, out);
        return;
    }
    if (standIn.isArray() && real.isArray() && standIn.toArray().size() == real.toArray().size()) {
        for (qsizetype i = 0; i < real.toArray().size(); ++i)
            CollectDifferences(standIn.toArray().at(i), real.toArray().at(i),
                               path + QStringLiteral("[%1]").arg(i), out);
        return;
    }
    if (standIn != real)
        out.append(QStringLiteral("%1: stand-in %2, real server %3")
                       .arg(path, QString::fromStdString(Text(standIn)),
                            QString::fromStdString(Text(real))));
}

class StandInTable : public ::testing::TestWithParam<Case> {};
class RealServerTable : public ::testing::TestWithParam<Case> {};

TEST_P(StandInTable, Exchange) {
    SeededStandIn standIn;
    GetParam().Run(standIn.Describe());
}

TEST_P(RealServerTable, ExchangeAndTheStandInAgrees) {
    VORN_NEEDS_REAL_SERVER();
    const std::optional<Server> real = RealServerDescription();
    ASSERT_TRUE(real) << "the real server does not list the categories News and Notes";
    QJsonObject realFacts;
    {
        SCOPED_TRACE("real server");
        realFacts = GetParam().Run(*real);
    }
    QJsonObject standInFacts;
    {
        SCOPED_TRACE("stand-in");
        SeededStandIn standIn;
        standInFacts = GetParam().Run(standIn.Describe());
    }
    QStringList differences;
    CollectDifferences(standInFacts, realFacts, QString(), differences);
    EXPECT_TRUE(differences.isEmpty()) << "the stand-in answers differently from the real server:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(StandIn, StandInTable, ::testing::ValuesIn(kTable),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(RealServer, RealServerTable, ::testing::ValuesIn(kTable),
                         [](const auto& info) { return std::string(info.param.Name); });

// Brings the real server down at the end of the run.
class RealServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { RealServer::Stop(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RealServerEnvironment);

} // namespace
