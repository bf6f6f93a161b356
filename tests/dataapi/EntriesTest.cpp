/*
 * Runs the client's entry, site, user and category calls against the test server and checks both
 * ends: the request as the server recorded it, and the entry as stored or returned. RequestPaths
 * compares URLs from a table; the other tests use the DataApiTest fixture directly and follow
 * fields through writes and reads. GoogleTest builds a new fixture for each test, so the server's
 * entries, categories and requests start afresh. Last() gives the newest request, so it has to be
 * read before the next call is made.
 */
#include "Fixture.h"

#include <functional>

namespace {

struct PathCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* Name;
    std::function<void(DataApiClient&)> Call;
    const char* Target; // below the script, version included
};

// GoogleTest finds this by argument lookup; without it a failing case would be shown as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.Name;
}

class RequestPaths : public DataApiTest, public ::testing::WithParamInterface<PathCase> {};

// Queries go into the URL as written; only plain decimal ids read one item.
// A version 1 account reads its entries through version 2, which knows text
// formats, and asks for their stored source.
TEST_P(RequestPaths, AreBuiltAsWritten) {
    auto client = MakeClient(QStringLiteral("v1"));
    // The reply is ignored and only the recorded target is compared, so ids such as site 3 need
    // not exist on the server.
    GetParam().Call(*client);
    EXPECT_EQ(Last().Target, QByteArray("/cgi-bin/mt/mt-data-api.cgi/") + GetParam().Target);
}

// The id "125" moves into the path and brings force=1, while "0125" and "125a" stay in the query.
// Entry reads end with updated_at=entry&noTextFilter=1 and go to v2; the site, user and category
// reads stay on v1 with nothing added. User 0 becomes "me", but -2 is sent as it is.
INSTANTIATE_TEST_SUITE_P(
    DataApi, RequestPaths,
    ::testing::Values(
        PathCase{"EntriesEmpty", [](DataApiClient& c) { c.GetEntries(3, {}, false); },
                 "v2/sites/3/entries?updated_at=entry&noTextFilter=1"},
        PathCase{"EntriesId",
                 [](DataApiClient& c) { c.GetEntries(3, QStringLiteral("125"), false); },
                 "v2/sites/3/entries/125?force=1&updated_at=entry&noTextFilter=1"},
        PathCase{"GetEntry", [](DataApiClient& c) { c.GetEntry(3, 125, true); },
                 "v2/sites/3/entries/125?force=1&updated_at=entry&noTextFilter=1"},
        PathCase{"LeadingZero",
                 [](DataApiClient& c) { c.GetEntries(3, QStringLiteral("0125"), false); },
                 "v2/sites/3/entries?0125&updated_at=entry&noTextFilter=1"},
        PathCase{"Letters",
                 [](DataApiClient& c) { c.GetEntries(3, QStringLiteral("125a"), false); },
                 "v2/sites/3/entries?125a&updated_at=entry&noTextFilter=1"},
        PathCase{
            "Paging",
            [](DataApiClient& c) { c.GetEntries(3, QStringLiteral("limit=20&offset=40"), false); },
            "v2/sites/3/entries?limit=20&offset=40&updated_at=entry&noTextFilter=1"},
        PathCase{"FieldsAskForCategories",
                 [](DataApiClient& c) {
                     // "categories" is added at the end of the fields value, before "&limit=5":
                     // the server keeps an entry's categories under that name, and categoryId has
                     // to be filled from it.
                     c.GetEntries(3, QStringLiteral("fields=id,title,categoryId&limit=5"), false);
                 },
                 "v2/sites/3/"
                 "entries?fields=id,title,categoryId,categories&limit=5&updated_at=entry&"
                 "noTextFilter=1"},
        PathCase{"MySites", [](DataApiClient& c) { c.GetBlogs(0, {}, true); }, "v1/users/me/sites"},
        PathCase{"UserSites",
                 [](DataApiClient& c) { c.GetBlogs(7, QStringLiteral("limit=50"), true); },
                 "v1/users/7/sites?limit=50"},
        PathCase{"Blog", [](DataApiClient& c) { c.GetBlog(3, {}, false); }, "v1/sites/3"},
        PathCase{"Me", [](DataApiClient& c) { c.GetUser(0, {}); }, "v1/users/me"},
        PathCase{"User", [](DataApiClient& c) { c.GetUser(-2, {}); }, "v1/users/-2"},
        PathCase{"Categories",
                 [](DataApiClient& c) {
                     // A fields list for categories gets no such addition.
                     c.GetCategories(3, QStringLiteral("fields=label,id,parent"), true);
                 },
                 "v1/sites/3/categories?fields=label,id,parent"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataApiTest, GetUserAlwaysSendsTheToken) {
    api->GetUser(0, {});
    EXPECT_TRUE(Last().Header("X-MT-Authorization").startsWith("MTAuth accessToken="));
    // "MTAuth accessToken=" is 19 characters long, so a longer header proves that the token is not
    // empty.
    EXPECT_GT(Last().Header("X-MT-Authorization").size(), 19);
}

TEST_F(DataApiTest, EntryReadsAskForTheStoredSourceFromVersionTwo) {
    api->GetEntry(site, 5, true);
    EXPECT_EQ(Last().Target, (Base() + QStringLiteral("/sites/%1/entries/5?force=1&updated_at=entry"
                                                      "&noTextFilter=1")
                                           .arg(site))
                                 .toUtf8());
    // A list read has no force=1, and an empty query leaves no stray "&" in front.
    api->GetEntries(site, {}, true);
    EXPECT_EQ(Last().RawQuery, "updated_at=entry&noTextFilter=1");
}

// ---------------------------------------------------------------- writes

TEST_F(DataApiTest, UpdateEntrySendsItsFields) {
    const int id = server.AddEntry(site, {{"title", "Old"}, {"status", "Publish"}});
    // Only the status is sent, so the title that stays "Old" shows that an update leaves unnamed
    // fields alone.
    QJsonObject status{{"status", "Draft"}};
    const QJsonObject reply = api->UpdateEntry(site, &status, id);
    auto request = Last();
    EXPECT_EQ(request.Endpoint, QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id));
    EXPECT_EQ(request.Field("__method"), "PUT");
    EXPECT_EQ(request.Field("entry"), "{\"status\":\"Draft\"}");
    EXPECT_EQ(request.Field("noTextFilter"), "1");
    // Exactly __method, entry and noTextFilter: the change travels as a POST that names PUT in a
    // field.
    EXPECT_EQ(request.Form.size(), 3);
    EXPECT_EQ(reply["id"].toInt(), id);
    EXPECT_EQ(server.Entry(id)->value("status"), "Draft");
    EXPECT_EQ(server.Entry(id)->value("title"), "Old");

    // A null entry means delete. The form then carries __method alone, without entry or
    // noTextFilter.
    api->UpdateEntry(site, nullptr, id);
    request = Last();
    EXPECT_EQ(request.Form, (QList<QPair<QString, QString>>{{"__method", "DELETE"}}));
    EXPECT_FALSE(server.Entry(id));
}

TEST_F(DataApiTest, RevisionFieldsAreLiftedOnlyWithSaveRevision) {
    // "save_revision" holding 0 still sends 1; the note travels beside it.
    QJsonObject entry{{"title", "T"}, {"save_revision", 0}, {"revision-note", "Fixed a typo"}};
    // NewEntry takes the two revision fields out of the caller's own object, as the check on entry
    // below shows. A caller that needs them afterwards must keep a copy.
    const QJsonObject reply = api->NewEntry(site, &entry);
    auto request = Last();
    EXPECT_EQ(request.Endpoint, QStringLiteral("/sites/%1/entries").arg(site));
    // A new entry is a plain POST, so no method is named.
    EXPECT_FALSE(request.HasField("__method"));
    EXPECT_EQ(request.Field("save_revision"), "1");
    EXPECT_EQ(request.Field("revision-note"), "Fixed a typo");
    const QJsonObject sent = request.Json("entry");
    EXPECT_FALSE(sent.contains("save_revision"));
    EXPECT_FALSE(sent.contains("revision-note"));
    EXPECT_EQ(entry, (QJsonObject{{"title", "T"}}));
    EXPECT_EQ(server.RevisionNotes(reply["id"].toInt()), QStringList{"Fixed a typo"});

    // Without "save_revision" the note stays inside the entry.
    QJsonObject noted{{"title", "T"}, {"revision-note", "kept"}};
    api->NewEntry(site, &noted);
    request = Last();
    EXPECT_FALSE(request.HasField("revision-note"));
    EXPECT_FALSE(request.HasField("save_revision"));
    EXPECT_EQ(request.Json("entry")["revision-note"], "kept");
    EXPECT_EQ(noted["revision-note"], "kept");
}

TEST_F(DataApiTest, EntryTextArrivesIntact) {
    // Mixes line ends, characters with a meaning in forms, text beyond ASCII and U+2028, so a slip
    // in either the form or the JSON encoding changes what is stored.
    const QString body =
        QStringLiteral("# Title\r\n\r\nA + B & C = D; 100%/2 <b>\"q\"</b>\n日本語 é\u2028end");
    QJsonObject entry{{"title", "a/b"}, {"body", body}, {"convertBreaks", "markdown"}};
    const int id = api->NewEntry(site, &entry)["id"].toInt();
    EXPECT_EQ(server.Entry(id)->value("body"), body);
    EXPECT_EQ(server.Entry(id)->value("title"), "a/b");
    EXPECT_TRUE(Last().Field("entry").contains(QStringLiteral("a\\/b")));
    EXPECT_TRUE(Last().Field("entry").contains(QStringLiteral("\\u2028")));
}

// A Markdown entry deployed and opened again keeps its source, its text
// format and its categories, on every version that knows text formats.
TEST_F(DataApiTest, MarkdownEntryRoundTripsThroughTheServer) {
    const int news = server.AddCategory(site, "News");
    const int tech = server.AddCategory(site, "Tech");
    for (const QString& version : {QStringLiteral("v2"), QStringLiteral("v5")}) {
        auto client = MakeClient(version);
        const QString source = QStringLiteral("## Heading\n\nSome *emphasis*.");
        // The primary category is tech although categoryIds lists news first. The server must
        // store tech, then news, as numbers, and reading gives both back as text in that order.
        QJsonObject entry{{"title", "Hello"},
                          {"body", source},
                          {"more", "*more*"},
                          {"convertBreaks", "markdown"},
                          {"categoryId", QString::number(tech)},
                          {"categoryIds", QJsonArray{QString::number(news), QString::number(tech)}},
                          {"save_revision", 1},
                          {"revision-note", "First Commit."}};
        const QJsonObject created = client->NewEntry(site, &entry);
        // An assertion, since the id is needed to look up the entry, and the lookup is
        // dereferenced without a further check.
        ASSERT_TRUE(created.contains("id")) << created;
        const int id = created["id"].toInt();
        const QJsonObject stored = *server.Entry(id);
        EXPECT_EQ(stored["format"], "markdown");
        EXPECT_EQ(stored["categories"], (QJsonArray{tech, news}));

        const QJsonObject opened = client->GetEntry(site, id, true);
        // Were the rendered HTML returned here, the next deploy would overwrite the Markdown
        // source with it.
        EXPECT_EQ(opened["body"], source) << version;
        EXPECT_EQ(opened["more"], "*more*");
        EXPECT_EQ(opened["convertBreaks"], "markdown");
        EXPECT_EQ(opened["categoryId"], QString::number(tech));
        EXPECT_EQ(opened["categoryIds"],
                  (QJsonArray{QString::number(tech), QString::number(news)}));

        // Deploying the opened entry again keeps the source.
        QJsonObject again = opened;
        // Set on a copy, because sending lifts the revision fields out of the object it is given.
        again["save_revision"] = 1;
        client->UpdateEntry(site, &again, id);
        EXPECT_EQ(server.Entry(id)->value("body"), source);
        EXPECT_EQ(server.Entry(id)->value("format"), "markdown");
    }
}

TEST_F(DataApiTest, TextFormatsAreReadAsTheEditorKnowsThem) {
    struct Case {
        QString Format;
        QString ConvertBreaks;
    };
    // Both Markdown formats are read as "markdown", and "0" as an empty text; the other formats
    // keep their names.
    for (const Case& c :
         {Case{"markdown", "markdown"}, Case{"markdown_with_smartypants", "markdown"},
          Case{"__default__", "__default__"}, Case{"richtext", "richtext"}, Case{"0", ""}}) {
        const int id = server.AddEntry(site, {{"body", "x"}, {"format", c.Format}});
        EXPECT_EQ(api->GetEntry(site, id, true)["convertBreaks"], c.ConvertBreaks) << c.Format;
    }
    // An HTML entry is sent with the text format "0" and no category.
    QJsonObject html{{"body", "<p>x</p>"}, {"convertBreaks", ""}, {"categoryId", "0"}};
    const QJsonObject reply = api->NewEntry(site, &html);
    EXPECT_EQ(server.Entry(reply["id"].toInt())->value("format"), "0");
    EXPECT_EQ(reply["categoryId"], "0");
    EXPECT_EQ(reply["convertBreaks"], "");
}

// "0" stands for no category and a category listed twice is sent once; the
// primary category leads.
TEST_F(DataApiTest, CategoriesAreSentOnceWithoutTheNoneId) {
    const int news = server.AddCategory(site, "News");
    const int tech = server.AddCategory(site, "Tech");
    struct Case {
        QJsonValue Primary;
        QJsonArray Ids;
        QJsonArray Sent;
    };
    const QString n = QString::number(news);
    const QString t = QString::number(tech);
    // With only "0" given, an empty list is sent rather than none. In the third case {n, t, n,
    // tech} with primary t gives tech, then news: the number tech and the text t count as one id.
    // The last case shows that a numeric 0 is dropped like "0".
    for (const Case& c :
         {Case{"0", {"0"}, {}}, Case{"0", {n, "0", n}, {QJsonObject{{"id", news}}}},
          Case{t, {n, t, n, tech}, {QJsonObject{{"id", tech}}, QJsonObject{{"id", news}}}},
          Case{QJsonValue(), {0, news}, {QJsonObject{{"id", news}}}}}) {
        QJsonObject entry{{"title", "T"}, {"categoryIds", c.Ids}};
        // A null primary stands for an entry that has no categoryId at all.
        if (!c.Primary.isNull())
            entry.insert("categoryId", c.Primary);
        const QJsonObject reply = api->NewEntry(site, &entry);
        EXPECT_EQ(Last().Json("entry")["categories"], c.Sent) << QJsonObject{{"ids", c.Ids}};
        // The request wraps each id in an object, while the server stores bare ids, so the
        // expected list is unwrapped before it is compared.
        QJsonArray stored;
        for (const QJsonValue& sent : c.Sent)
            stored.append(sent["id"]);
        EXPECT_EQ(server.Entry(reply["id"].toInt())->value("categories"), stored)
            << QJsonObject{{"ids", c.Ids}};
    }
}

TEST_F(DataApiTest, EntryListsCarryCategoryIds) {
    const int news = server.AddCategory(site, "News");
    server.AddEntry(site, {{"title", "A"}, {"categories", QJsonArray{news}}});
    // The query names categoryId but not categories, and the items must still carry the id, as
    // text.
    const QJsonObject page =
        api->GetEntries(site, QStringLiteral("fields=id,title,categoryId&limit=10"), true);
    ASSERT_EQ(page["items"].toArray().size(), 1) << page;
    EXPECT_EQ(page["totalResults"].toInt(), 1);
    EXPECT_EQ(page["items"][0]["categoryId"], QString::number(news));

    // A version 1 account reads through version 2 and gets the ids too.
    auto v1 = MakeClient(QStringLiteral("v1"));
    const QJsonObject old = v1->GetEntries(site, QStringLiteral("fields=id,categoryId"), true);
    EXPECT_EQ(old["items"][0]["categoryId"], QString::number(news));
}

// Version 1 has no text format: an entry written there would be stored as
// the site's default (rich text). The writes go to version 2, with the token
// of the version 1 sign-in, and their replies carry the source.
TEST_F(DataApiTest, VersionOneAccountWritesMarkdownAsMarkdown) {
    auto v1 = MakeClient(QStringLiteral("v1"));
    const QString source = QStringLiteral("# Head\n\nSome *emphasis*.");
    QJsonObject entry{{"title", "T"}, {"body", source}, {"convertBreaks", "markdown"}};
    const QJsonObject created = v1->NewEntry(site, &entry);
    ASSERT_TRUE(created.contains("id")) << created;
    // The first request is the sign-in, which stays on the account's own version while the writes
    // after it go to v2.
    EXPECT_EQ(server.Requests().first().Version, "v1"); // the sign-in
    EXPECT_EQ(Last().Version, "v2");
    const int id = created["id"].toInt();
    EXPECT_EQ(server.Entry(id)->value("format"), "markdown");
    EXPECT_EQ(created["body"], source);
    EXPECT_EQ(created["convertBreaks"], "markdown");

    // Edits the reply itself, as an editor would after a deploy; that keeps the Markdown only
    // because the reply holds the source and not its rendering.
    QJsonObject changed = created;
    changed["body"] = source + QStringLiteral("\n\nMore *text*.");
    const QJsonObject updated = v1->UpdateEntry(site, &changed, id);
    EXPECT_EQ(updated["body"], changed["body"]);
    EXPECT_EQ(server.Entry(id)->value("body"), changed["body"]);

    // Deleting goes to v2 as well, although it carries no text.
    v1->UpdateEntry(site, nullptr, id);
    EXPECT_EQ(Last().Version, "v2");
    EXPECT_FALSE(server.Entry(id));
}

// The server renders the body of a write's reply through its text filter
// unless told not to; the reply is what the editor keeps.
TEST_F(DataApiTest, StandInRendersWriteRepliesWithoutNoTextFilter) {
    const int id = server.AddEntry(site, {{"body", "*x*"}, {"format", "markdown"}});
    // Post sends the form as given, so noTextFilter can be left out here, and "entry={}" changes
    // no field. This pins down the server's rendering: without it, the tests that expect the
    // source in a reply would pass even if the client stopped sending noTextFilter.
    const QJsonObject rendered = api->Post(QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id),
                                           QStringLiteral("__method=PUT&entry={}"), true);
    EXPECT_EQ(rendered["body"], "<p><em>x</em></p>");
    const QJsonObject source =
        api->Post(QStringLiteral("/sites/%1/entries/%2").arg(site).arg(id),
                  QStringLiteral("__method=PUT&entry={}&noTextFilter=1"), true);
    EXPECT_EQ(source["body"], "*x*");
}

} // namespace
