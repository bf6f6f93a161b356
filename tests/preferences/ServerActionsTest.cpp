/*
 * Checks the blog list loader, the matching of blog ids and the building of admin addresses
 * without a network. LoadAllBlogs takes a function from query text to JSON reply, so each test
 * passes in a small fake server that pages, fails or misreports its total. The fakes count or
 * record the requests, which shows when loading stops as well as what it returns.
 */
#include "preferences/ServerActions.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Carries a class because the loader rejects a list whose items lack one.
QJsonObject Blog(int id, const QString& name) {
    return QJsonObject{{"id", id}, {"name", name}, {"class", "blog"}, {"url", "http://x/"}};
}

// A server that holds `count` blogs and sends at most `pageSize` of them per reply.
struct PagingServer {
    int count = 0;
    int pageSize = 25;
    QStringList queries;

    // An empty query has no parts, so it gives the first page at full size. With 60 blogs and
    // pages of 25, offset 50 gives ids 51 to 60, and an offset past the end gives no items.
    QJsonObject operator()(const QString& query) {
        queries << query;
        int offset = 0;
        int limit = pageSize;
        for (const QString& part : query.split(u'&', Qt::SkipEmptyParts)) {
            if (part.startsWith("offset="))
                offset = part.mid(7).toInt();
            // A larger limit is cut to pageSize, so a caller cannot get round paging by asking for
            // more.
            if (part.startsWith("limit="))
                limit = qMin(part.mid(6).toInt(), pageSize);
        }
        QJsonArray items;
        for (int i = offset; i < qMin(count, offset + limit); ++i)
            items.append(Blog(i + 1, QStringLiteral("Blog %1").arg(i + 1)));
        return QJsonObject{{"totalResults", count}, {"items", items}};
    }
};

} // namespace

TEST(BlogList, HoldsEveryBlogWhenTheServerPages) {
    // 25 fills one page exactly, 26 leaves one blog for a second, and 60 needs at least three
    // replies.
    for (int count : {0, 3, 25, 26, 60}) {
        PagingServer server{count, 25, {}};
        // The lambda refers to server instead of copying it, so the queries are still there to
        // check afterwards.
        const ServerActions::BlogList list =
            ServerActions::LoadAllBlogs([&](const QString& q) { return server(q); });
        ASSERT_TRUE(list.Ok) << count;
        ASSERT_EQ(list.Items.size(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(list.Items.at(i).toObject().value("id").toInt(), i + 1);
        EXPECT_EQ(server.queries.first(), QString()); // the first request is the plain one
    }
}

TEST(BlogList, FailedOrMalformedRepliesGiveNoList) {
    const QJsonObject error{{"error", QJsonObject{{"code", 401}, {"message", "Unauthorized"}}}};
    EXPECT_FALSE(ServerActions::LoadAllBlogs([&](const QString&) { return error; }).Ok);

    // The second page fails: a half list is not a list.
    int calls = 0;
    const auto halfway = [&](const QString&) {
        if (calls++ > 0)
            return error;
        // Announces two blogs but sends one, which forces the second request that then fails.
        return QJsonObject{{"totalResults", 2}, {"items", QJsonArray{Blog(1, "A")}}};
    };
    EXPECT_FALSE(ServerActions::LoadAllBlogs(halfway).Ok);

    // One item without a class spoils the whole reply, even though its id and name are present.
    const QJsonObject noClass{{"items", QJsonArray{QJsonObject{{"id", 1}, {"name", "A"}}}},
                              {"totalResults", 1}};
    EXPECT_FALSE(ServerActions::LoadAllBlogs([&](const QString&) { return noClass; }).Ok);

    // A server that announces more than it ever sends does not keep the load going.
    calls = 0;
    const auto liar = [&](const QString& q) {
        ++calls;
        return QJsonObject{{"totalResults", 99},
                           {"items", q.isEmpty() ? QJsonArray{Blog(1, "A")} : QJsonArray{}}};
    };
    const ServerActions::BlogList list = ServerActions::LoadAllBlogs(liar);
    EXPECT_TRUE(list.Ok);
    EXPECT_EQ(list.Items.size(), 1);
    // The empty second page ends the load, and the one blog received still counts as a good list.
    EXPECT_EQ(calls, 2);

    // A server that ignores the offset sends the first page again: no blog twice.
    calls = 0;
    const auto deaf = [&](const QString&) {
        ++calls;
        return QJsonObject{{"totalResults", 5}, {"items", QJsonArray{Blog(1, "A"), Blog(2, "B")}}};
    };
    const ServerActions::BlogList again = ServerActions::LoadAllBlogs(deaf);
    EXPECT_TRUE(again.Ok);
    EXPECT_EQ(again.Items.size(), 2);
    // The second reply holds only ids 1 and 2 again. A page that adds nothing new ends the load,
    // although the announced 5 is never reached.
    EXPECT_EQ(calls, 2);
}

TEST(BlogList, RowTextAndIdText) {
    EXPECT_EQ(ServerActions::BlogRowText(Blog(3, "Notes")), "Notes (blog)");
    EXPECT_EQ(ServerActions::BlogIdText(QJsonValue(12)), "12");
    EXPECT_EQ(ServerActions::BlogIdText(QJsonValue("12")), "12");
    // A number too large for an integer keeps its exponent form instead of being wrapped or cut.
    EXPECT_EQ(ServerActions::BlogIdText(QJsonValue(1e20)), "1e+20");
}

// Blog ids are numbers: a saved or typed id names its blog however it is
// written, and an id that is no number is matched as text.
TEST(BlogList, TheSavedBlogIsFoundByItsNumber) {
    const QJsonArray items{Blog(2, "Diary"), Blog(10, "Notes"),
                           QJsonObject{{"id", "x7"}, {"name", "Odd"}, {"class", "blog"}}};
    // "0010" and " 10 " both read as 10, while "1" and "20" must not match parts of other ids.
    // "2.0" does not count as a number here, so it is compared as text and misses 2. Text ids
    // ignore case, as "X7" shows.
    const struct {
        const char* Saved;
        const char* Found; // "" for none
    } cases[] = {{"2", "Diary"},    {"02", "Diary"}, {"0010", "Notes"},
                 {" 10 ", "Notes"}, {"X7", "Odd"},   {"1", ""},
                 {"20", ""},        {"", ""},        {"2.0", ""}};
    for (const auto& c : cases) {
        const std::optional<QJsonObject> blog = ServerActions::SavedBlogIn(items, c.Saved);
        EXPECT_EQ(blog ? blog->value("name").toString() : QString(), QString(c.Found)) << c.Saved;
    }
    EXPECT_TRUE(ServerActions::IsBlogId(QJsonValue("002"), "2"));
}

TEST(AdminScreen, AddressPerPanel) {
    const QString base = "https://a.test/mt.cgi";
    struct Case {
        const char* blog;
        int panel;
        const char* expected;
    };
    // Panel 0 opens the bare address. Panel 1 lists blogs with blog_id=0 even though blog 3 is
    // given, while panels 6 and 7 put the given id in the query.
    const Case cases[] = {
        {"3", 0, "https://a.test/mt.cgi"},
        {"3", 1, "https://a.test/mt.cgi?__mode=list&_type=blog&blog_id=0"},
        {"", 3, "https://a.test/mt.cgi?__mode=list&_type=asset&blog_id=0"},
        {"3", 6, "https://a.test/mt.cgi?__mode=list&_type=asset&blog_id=3"},
        {"3", 7, "https://a.test/mt.cgi?__mode=list&_type=entry&blog_id=3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerActions::AdminScreenURL(base, c.blog, c.panel), c.expected) << c.panel;
    // Without a base address the result is empty, not a query standing alone.
    EXPECT_EQ(ServerActions::AdminScreenURL("", "3", 7), "");
}
