/*
 * Calls the entry list's helper functions directly, with no window and no server, and compares the
 * results with literal values. The checks follow an entry's way: the page query, the rows made
 * from a reply, then the menu words, sent ids and drag text made from a row. The row's tag links
 * these steps, since rows write its comma form and the tag, menu and action checks read it.
 */
#include "entrylist/EntryListModel.h"
#include "lists/ListRows.h"
#include "platform/OutsideNumbers.h"
#include "tests/support/Printers.h"

#include <QJsonDocument>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace EntryList;

namespace {

// Text that does not parse, or is no object, gives an empty object, so a slip in a literal shows
// up as missing members.
QJsonObject Json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// The query's values stand in the order offset, limit, search text, status filter, force. The name
// becomes part of the test's name, so it must be unique and plain letters and digits.
struct QueryCase {
    const char* name;
    PageQuery query;
    QString expected;
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, BuildsThePiecesInOrder) {
    EXPECT_EQ(BuildEntriesQuery(GetParam().query), GetParam().expected);
}

// MakeRows relies on names in this list: updatable decides whether an entry is listed, and
// categoryId is looked up among the category names.
const QString kBase = QStringLiteral("fields=title,id,status,date,permalink,updatable,categoryId");

// An offset of 0 is left out, while 40 is written. The filter adds no status whether spelled None
// or none. Search text is encoded as UTF-8 bytes, so é becomes %C3%A9. The whole text is compared,
// so the order of the pieces counts.
INSTANTIATE_TEST_SUITE_P(
    Pieces, QueryTest,
    ::testing::Values(
        QueryCase{"FirstPage", {0, 40, {}, QStringLiteral("None"), false}, kBase + "&limit=40"},
        QueryCase{"SecondPage",
                  {40, 40, {}, QStringLiteral("none"), false},
                  kBase + "&limit=40&offset=40"},
        // "C++ & café" must arrive as written: + and & would change the query.
        QueryCase{"SearchEncoded",
                  {0, 40, QStringLiteral("C++ & café"), QStringLiteral("None"), false},
                  kBase + "&limit=40&searchFields=title,body,keywords,excerpt,more"
                          "&search=C%2B%2B%20%26%20caf%C3%A9"},
        QueryCase{"DraftFilter",
                  {0, 40, {}, QStringLiteral("Draft"), false},
                  kBase + "&limit=40&status=Draft"},
        QueryCase{"Forced",
                  {80, 40, {}, QStringLiteral("None"), true},
                  kBase + "&limit=40&offset=80&force=1"},
        // limit=0 would ask for every entry of the blog.
        QueryCase{
            "NeverLimitZero", {0, 0, {}, QStringLiteral("None"), false}, kBase + "&limit=40"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowsTest, SkipsEntriesThatAreNotUpdatable) {
    const QJsonArray items = QJsonDocument::fromJson(R"([
        {"id":3,"title":"Locked","status":"Publish","updatable":false},
        {"id":4,"title":"Mine","status":"Draft","updatable":true,"categoryId":9,
         "date":"2014-05-05T09:03:27+09:00","permalink":""}])")
                                 .array();
    const QList<EntryRow> rows = MakeRows(items, {{"9", "News"}}, "Untitled");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Status, "Draft");
    EXPECT_EQ(rows[0].Title, "Mine");
    EXPECT_EQ(rows[0].Category, "News");
    // The tag is id, category, status and permalink joined by commas; an empty permalink leaves
    // the last comma standing.
    EXPECT_EQ(rows[0].Tag, "4,9,Draft,");
}

// Only the server's "no" hides an entry: one that lacks "updatable" or holds
// something else there is listed with what it has, and an element that is no
// entry at all is counted, never silently dropped.
TEST(RowsTest, EntriesTheServerDidNotRefuseAreListed) {
    const QJsonArray items = QJsonDocument::fromJson(R"([
        {"id":1,"title":"No flag","status":"Draft"},
        {"id":2,"title":"Flag a number","updatable":1},
        {"id":3,"title":"Flag a word","updatable":"yes"},
        {"id":4,"title":"Flag null","updatable":null},
        {"id":5,"title":"Refused","updatable":false},
        {"id":6,"title":"Refused as text","updatable":"False"},
        {"id":7,"title":"True as text","updatable":"TRUE"},
        5, "entry", null, [1]])")
                                 .array();
    // Starts at -1 so that a count the function never writes cannot pass for a real one.
    int unread = -1;
    const QList<EntryRow> rows = MakeRows(items, {}, "Untitled", &unread);
    QStringList titles;
    for (const EntryRow& row : rows)
        titles.append(row.Title);
    EXPECT_EQ(titles, (QStringList{"No flag", "Flag a number", "Flag a word", "Flag null",
                                   "True as text"}));
    EXPECT_EQ(rows.value(0).Tag, "1,,Draft,");
    // The four are the number 5, the text, null and the array. The two refused entries are not
    // part of this count.
    EXPECT_EQ(unread, 4);
    EXPECT_EQ(PositionWithUnread("1 - 40 / 500", unread, "([_1] could not be read)"),
              "1 - 40 / 500  (4 could not be read)");
    EXPECT_EQ(PositionWithUnread("1 - 40 / 500", 0, "([_1] could not be read)"), "1 - 40 / 500");
}

TEST(RowsTest, UntitledUnknownCategoryAndNoDate) {
    // Category 12 has no name in the map, so the row shows a dash. The placeholder title carries
    // the id, which keeps untitled rows apart.
    const auto row = MakeRow(Json(R"({"id":7,"title":"","updatable":"true","categoryId":12})"),
                             {{"9", "News"}}, "Untitled");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Title, "Untitled (ID:7)");
    EXPECT_EQ(row->Category, "-");
    EXPECT_EQ(row->Date, "");
    EXPECT_EQ(row->Tag, "7,12,,"); // the tag keeps the category as the entry gave it
}

TEST(RowsTest, DateShownAsTheSiteWroteIt) {
    // The machine's zone must not move the site's time.
    const QByteArray saved = qgetenv("TZ");
    // Moved to this zone, 09:03:59 at +09:00 would read 17:03 on the day before, so a conversion
    // to local time cannot go unnoticed. Seconds are cut off, not rounded.
    qputenv("TZ", "America/Los_Angeles");
    EXPECT_EQ(DateText("2014-05-05T09:03:59+09:00"), "2014/05/05 09:03");
    EXPECT_EQ(DateText("2014-12-31T23:59:00Z"), "2014/12/31 23:59");
    EXPECT_EQ(DateText("not a date"), "");
    qputenv("TZ", saved);
}

// The first three commas alone separate fields, so the two inside the address stay in the
// permalink. The category is kept as text and may be empty.
TEST(RowTagTest, PermalinkIsEverythingAfterTheThirdComma) {
    const RowTag tag = ParseRowTag("12,3,Publish,http://example.com/a,b,c.html");
    EXPECT_EQ(tag.ID, 12);
    EXPECT_EQ(tag.CategoryID, "3");
    EXPECT_EQ(tag.Status, "Publish");
    EXPECT_EQ(tag.Permalink, "http://example.com/a,b,c.html");
    EXPECT_EQ(ParseRowTag("12,,Draft,").Permalink, "");
}

// The text counts from 1 and stops at the total: offset 120 with limit 40 would reach 160 but
// shows 121 - 123. Next needs entries past the page (80 + 40 < 123), Previous an offset above 0.
TEST(PositionTest, TextAndArrows) {
    struct Case {
        int offset, limit, total;
        const char* text;
        bool previous, next;
    } cases[] = {{0, 40, 0, "1 - 0 / 0", false, false},
                 {0, 40, 123, "1 - 40 / 123", false, true},
                 {80, 40, 123, "81 - 120 / 123", true, true},
                 {120, 40, 123, "121 - 123 / 123", true, false}};
    for (const Case& c : cases) {
        const Position position = PagePosition(c.offset, c.limit, c.total);
        EXPECT_EQ(position.Text, c.text);
        EXPECT_EQ(position.Previous, c.previous) << c.text;
        EXPECT_EQ(position.Next, c.next) << c.text;
    }
}

// View is there for the published row with an address and absent for the draft without one.
// Several rows drop the words that work on a single entry, so the status words come first.
TEST(ContextMenuTest, WordsBySelection) {
    EXPECT_EQ(ContextMenuWords({}), QStringList{"Reload"});
    EXPECT_EQ(ContextMenuWords({"5,,Draft,"}),
              QStringList({"Edit", "-", "GoMT", "-", "Publish", "Draft", "Future", "-", "Delete",
                           "-", "Reload"}));
    EXPECT_EQ(ContextMenuWords({"5,,publish,http://x/"}).mid(0, 4),
              QStringList({"Edit", "-", "View", "GoMT"}));
    EXPECT_EQ(ContextMenuWords({"5,,Publish,http://x/", "6,,Draft,"}),
              QStringList({"Publish", "Draft", "Future", "-", "Delete", "-", "Reload"}));
}

// Status words are compared without regard to case, so entry 2, stored as publish, is dropped for
// Publish. Delete is no status and sends every selected id, in the order of the selection.
TEST(ActionsTest, StatusChangeSkipsEntriesAlreadyThere) {
    const QStringList tags = {"1,,Draft,", "2,,publish,http://x/2", "3,,Future,"};
    EXPECT_EQ(IdsToSend(tags, "Publish"), QList<qint32>({1, 3}));
    EXPECT_EQ(IdsToSend({"1,,Draft,", "2,,Draft,"}, "Draft"), QList<qint32>());
    EXPECT_EQ(IdsToSend({"1,,Draft,", "2,,Draft,"}, "Delete"), QList<qint32>({1, 2}));
}

TEST(AddressTest, OnlyWebAddresses) {
    EXPECT_TRUE(IsWebAddress("http://example.com/a.html"));
    EXPECT_TRUE(IsWebAddress("HTTPS://example.com/"));
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(IsWebAddress(""));
    EXPECT_FALSE(IsWebAddress("http://"));
}

// The two flags pick the form: false, true gives a Markdown link, the other two combinations tried
// give HTML. Underscores are escaped in both, by a backslash or by a character reference.
TEST(DragTextTest, LinkForms) {
    // A title from the server is text in the entry: no element, no emphasis.
    EXPECT_EQ(DragLinkText("A & B_c_ <i>", "http://x/a b", false, true),
              "[A &amp; B\\_c\\_ &lt;i&gt;](http://x/a%20b)");
    // In HTML too, whatever the text format: the entry is read as Markdown.
    EXPECT_EQ(DragLinkText("<A> & \"B_c_\"", "http://x/a\"b", true, true),
              "<a href=\"http://x/a&quot;b\">&lt;A&gt; &amp; \"B&#95;c&#95;\"</a>");
    EXPECT_EQ(DragLinkText("T_c_", "http://x/", false, false),
              "<a href=\"http://x/\">T&#95;c&#95;</a>");
}

TEST(WindowStateTest, EncodeDecodeAndDamagedFiles) {
    WindowState state{500, 420, 120, -30, "25,200,120,140"};
    const auto back = DecodeWindowState(EncodeWindowState(state));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width, 500);
    EXPECT_EQ(back->Height, 420);
    EXPECT_EQ(back->Top, 120);
    EXPECT_EQ(back->Left, -30); // no bound on left
    EXPECT_EQ(back->ColumnWidths, "25,200,120,140");

    // A top below 44 is raised to 44, so 20 and 43 both give 44 while 120 stays. Numbers may come
    // as text or as JSON numbers. One missing or unreadable member among the four discards the
    // whole state.
    struct Case {
        const char* text;
        int top; // -1: ignored
    } cases[] = {{R"({"width":"480","height":"400","top":"20","left":"10"})", 44},
                 {R"({"width":"480","height":"400","top":"43","left":"10"})", 44},
                 {R"({"width":"480","height":"400","top":"44","left":"10"})", 44},
                 {R"({"width":480,"height":400,"top":120,"left":10})", 120},
                 {R"({"width":"480","height":"400","left":"10"})", -1},
                 {R"({"width":"480","height":"x","top":"50","left":"10"})", -1},
                 {R"({"width":"480",)", -1},
                 {"", -1},
                 {"[1,2]", -1}};
    for (const Case& c : cases) {
        const auto decoded = DecodeWindowState(c.text);
        if (c.top < 0) {
            EXPECT_FALSE(decoded) << c.text;
        } else {
            ASSERT_TRUE(decoded) << c.text;
            EXPECT_EQ(decoded->Top, c.top) << c.text;
            EXPECT_EQ(decoded->ColumnWidths, "") << c.text;
        }
    }

    // Numbers past any screen are held to window lengths, never cast: the
    // window adds to them.
    const auto far = DecodeWindowState(
        R"({"width":1e300,"height":-1e300,"top":"99999999999","left":-2147483648})");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->Width, OutsideNumbers::kMaxLength);
    EXPECT_EQ(far->Height, -OutsideNumbers::kMaxLength);
    // This number comes as text and is past 32 bits, so the limit has to apply before it is
    // narrowed to an int.
    EXPECT_EQ(far->Top, OutsideNumbers::kMaxLength);
    EXPECT_EQ(far->Left, -OutsideNumbers::kMaxLength);
}

// A member as the list shows it: whole numbers in full, others as doubles,
// also beyond the range of a 64-bit number.
TEST(RowsTest, MemberTextOfNumbers) {
    // -1e19 lies below the smallest 64-bit integer, about -9.22e18, so it is written as a double.
    // A missing member gives empty text.
    const QJsonObject o = Json(R"({"id":12,"w":2.5,"big":1e300,"neg":-1e19,"yes":true,"s":"7"})");
    const struct {
        const char* Key;
        const char* Text;
    } cases[] = {{"id", "12"},    {"w", "2.5"}, {"big", "1e+300"}, {"neg", "-1e+19"},
                 {"yes", "True"}, {"s", "7"},   {"missing", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(MemberText(o, QLatin1String(c.Key)), QLatin1String(c.Text)) << c.Key;
}

// Server text in a tooltip shows as it came: a tooltip reads markup.
TEST(RowsTest, ToolTipsShowServerTextAsTyped) {
    const QString title = QStringLiteral("<a href=\"file:///etc\">x</a> & <b>y</b>\nz");
    // Blanks come back as no-break spaces, which keep the text's own lines.
    const QString tip = Lists::PlainToolTip(title).replace(QChar::Nbsp, QLatin1Char(' '));
    EXPECT_TRUE(Qt::mightBeRichText(tip)); // so the escapes below are read back
    EXPECT_TRUE(tip.contains(QLatin1String("&lt;a href=\"file:///etc\"&gt;x&lt;/a&gt; "
                                           "&amp; &lt;b&gt;y&lt;/b&gt;")))
        << tip;
    EXPECT_FALSE(tip.contains(QLatin1String("<a ")));
    EXPECT_EQ(Lists::PlainToolTip(QString()), QString());
}

} // namespace
