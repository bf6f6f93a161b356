// The asset manager's plain rules: the page query, the position text, the row
// tag, the copied and dragged texts, the context menu, the list's keys and
// the property window's texts.

#include "assets/AssetManagerModel.h"
#include "tests/support/Printers.h"

#include <QFileInfo>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace AssetManager;

// The comparisons are on whole strings, so the order of the parameters is fixed too. The page
// tests see class=image ahead of this text on the wire, which means the prefix is added outside
// this function.
TEST(AssetManagerModel, QueryOrderSearchEncodedOnceAndForce) {
    EXPECT_EQ(BuildAssetsQuery(20, 0, QString(), false), "limit=20&offset=0&updated_at=image");
    // The é goes out as its two UTF-8 bytes, %C3%A9, and a space as %20 rather than a plus sign. A
    // bare & would end the search value early, and encoding twice would turn %C3 into %25C3.
    EXPECT_EQ(BuildAssetsQuery(20, 40, QStringLiteral("Café & co"), true),
              "limit=20&offset=40&search=Caf%C3%A9%20%26%20co&force=1&updated_at=image");
}

TEST(AssetManagerModel, PositionTextAndArrows) {
    struct Case {
        int Offset, Rows, Total;
        const char* Text;
        bool Previous, Next;
    };
    // The text runs from Offset + 1 to Offset + Rows: 40 and 17 give 41 - 57, and 40 + 17 = 57
    // leaves no next page. An empty page past the end would count back to 60, so its second number
    // is held at the first, 61. A total of zero gives no text and no arrows.
    const Case cases[] = {
        {0, 20, 57, "1 - 20 / 57", false, true},
        {20, 20, 57, "21 - 40 / 57", true, true},
        {40, 17, 57, "41 - 57 / 57", true, false},
        {60, 0, 57, "61 - 61 / 57", true, false},
        {0, 0, 0, "", false, false},
    };
    for (const Case& c : cases) {
        const Position position = PagePosition(c.Offset, c.Rows, c.Total);
        EXPECT_EQ(position.Text, QString::fromUtf8(c.Text)) << c.Offset;
        EXPECT_EQ(position.Previous, c.Previous) << c.Offset;
        EXPECT_EQ(position.Next, c.Next) << c.Offset;
    }
}

TEST(AssetManagerModel, RowFromARecordKeepsEachFieldApart) {
    // The width is a JSON number and the height a JSON string on purpose: the row must turn both
    // into text, as it does the numeric id.
    const QJsonObject asset{{"id", 7},
                            {"label", "Blue"},
                            {"url", "http://x/blog/img/a.PNG"},
                            {"icon_url", "http://x/blog/img/a.PNG"},
                            {"image_width", 640},
                            {"image_height", "480"}};
    // The comma in the cache folder must come through unchanged in ThumbPath, so nothing may treat
    // it as a separator.
    const AssetRow row = MakeRow(asset, QStringLiteral("http://x/blog/"), QStringLiteral("/c,d"));
    EXPECT_EQ(row.Id, "7");
    EXPECT_EQ(row.Path, "img/a.PNG");
    EXPECT_EQ(row.Width, "640");
    EXPECT_EQ(row.Height, "480");
    // The file name derives from the icon's address alone, so whoever knows that address can work
    // out the same cache file again. The capital .PNG ends up as .png.
    EXPECT_EQ(row.ThumbPath, "/c,d/" + ThumbnailName("http://x/blog/img/a.PNG"));
    EXPECT_TRUE(row.ThumbPath.endsWith(".png")) << row.ThumbPath;
    // Another blog's address stays whole; no blog address keeps it whole too.
    EXPECT_EQ(MakeRow(asset, QStringLiteral("http://y/"), QString()).Path,
              "http://x/blog/img/a.PNG");
    EXPECT_EQ(MakeRow(asset, QString(), QString()).Path, "http://x/blog/img/a.PNG");
    // The address: a path under the blog joins the blog's address; a whole
    // address of its own is never joined to another site's.
    EXPECT_EQ(AssetAddress(QStringLiteral("http://x/blog/"), row.Path), "http://x/blog/img/a.PNG");
    EXPECT_EQ(AssetAddress(QStringLiteral("http://y/"),
                           MakeRow(asset, QStringLiteral("http://y/"), QString()).Path),
              "http://x/blog/img/a.PNG");
    EXPECT_EQ(AssetAddress(QString(), row.Path), "img/a.PNG");
    // The extension comes back in lower case and without its dot; a name with no dot, or with
    // nothing after it, gives an empty text.
    EXPECT_EQ(GetExtension("PHOTO.PNG"), "png");
    EXPECT_EQ(GetExtension("README"), "");
    EXPECT_EQ(GetExtension("photo."), "");
}

// Whatever the server sends as sizes or addresses, the thumbnail's file is a
// plain name directly inside the cache folder.
TEST(AssetManagerModel, TheThumbnailFileStaysInTheCacheFolder) {
    const QString cache = QStringLiteral("/cache/thumbs");
    // Most of these put a separator after the last dot, plain, percent-encoded or as a backslash.
    // In a./../../etc/passwd the text after the last dot is /etc/passwd, so an extension copied
    // unchecked would carry the file out of the folder. The empty address must still give a name
    // inside it.
    const char* icons[] = {
        "http://x/blog/img/a.png",
        "http://x/blog/a.png/../../../../home/u/Desktop/x",
        "http://x/blog/a./../../etc/passwd",
        "http://x/blog/a.png?x=/../../y",
        "http://x/blog/a.p%2F..%2F..%2Fy",
        "a.png\\..\\..\\y",
        "",
    };
    for (const char* icon : icons) {
        const QJsonObject asset{{"id", 9},
                                {"url", "http://x/blog/a.png"},
                                {"icon_url", icon},
                                {"image_width", "1,1,/home/u/Desktop/x"},
                                {"image_height", "2,/tmp/y"}};
        const AssetRow row = MakeRow(asset, QStringLiteral("http://x/blog/"), cache);
        // Comparing the parent folder exactly also catches a file that lands in a subfolder of the
        // cache.
        EXPECT_EQ(QFileInfo(row.ThumbPath).absolutePath(), cache) << icon;
        EXPECT_FALSE(QFileInfo(row.ThumbPath).fileName().contains("..")) << icon;
        EXPECT_EQ(row.Width, "1,1,/home/u/Desktop/x"); // a text, never a path
        EXPECT_EQ(row.Id, "9");
    }
}

// Decoding is for display and falls back to the text as sent. %E7%94%BB is three bytes for one
// character and is decoded, while %FF and %FE cannot occur in UTF-8, so that path keeps its
// escapes.
TEST(AssetManagerModel, PathsShowDecodedWhereTheyAreUtf8) {
    struct Case {
        const char* Sent;
        QString Shown;
    } cases[] = {
        {"img/%E7%94%BB%E5%83%8F.png", QStringLiteral("img/\u753b\u50cf.png")},
        {"img/caf%C3%A9%20au%20lait.png", QStringLiteral("img/caf\u00e9 au lait.png")},
        {"img/plain.png", QStringLiteral("img/plain.png")},
        {"img/100%.png", QStringLiteral("img/100%.png")},     // no escape: left alone
        {"img/%FF%FE.png", QStringLiteral("img/%FF%FE.png")}, // no UTF-8
        {"img/a%0Ab.png", QStringLiteral("img/a%0Ab.png")},   // a line break
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownPath(QString::fromLatin1(c.Sent)), c.Shown) << c.Sent;
        // The same rule is checked through MakeRow, which has to take the blog's address off the
        // encoded text and keep both forms side by side.
        const QJsonObject asset{{"id", 1}, {"url", QStringLiteral("http://x/blog/") + c.Sent}};
        const AssetRow row = MakeRow(asset, QStringLiteral("http://x/blog/"), QString());
        EXPECT_EQ(row.Path, QString::fromLatin1(c.Sent)); // addresses are made of this
        EXPECT_EQ(row.ShownPath, c.Shown);
    }
}

TEST(AssetManagerModel, CopiedAndDraggedTextsEscapeWhatTheLabelBrings) {
    const QString label = QStringLiteral("A \"q\" <b> *x* [y] & z");
    const QString address = QStringLiteral("http://x/a.png?s=1&t=\"2\"");
    // Square brackets become number entities while the asterisks stay as they are, since those
    // mean nothing in HTML. The address needs escaping as well: its own quotes would otherwise
    // close the src attribute.
    EXPECT_EQ(ImageTag(label, address, "640", "480", "none"),
              "<img alt=\"A &quot;q&quot; &lt;b&gt; *x* &#91;y&#93; &amp; z\" "
              "src=\"http://x/a.png?s=1&amp;t=&quot;2&quot;\" width=\"640\" height=\"480\" />");
    // An alignment other than none appends a class and a style after the height. The match is
    // exact down to the spacing: right has no space after "margin:", center and left do. The
    // window's clipboard test expects the same strings.
    EXPECT_EQ(ImageTag("L", "http://x/a.png", "1", "2", "center"),
              "<img alt=\"L\" src=\"http://x/a.png\" width=\"1\" height=\"2\" "
              "class=\"mt-image-center\" style=\"text-align: center; display: block; margin: 0 "
              "auto 20px;\" />");
    EXPECT_EQ(ImageTag("L", "http://x/a.png", "1", "2", "right"),
              "<img alt=\"L\" src=\"http://x/a.png\" width=\"1\" height=\"2\" "
              "class=\"mt-image-right\" style=\"float: right; display: block; margin:0 0 20px "
              "20px;\" />");
    EXPECT_EQ(ImageTag("L", "http://x/a.png", "1", "2", "left"),
              "<img alt=\"L\" src=\"http://x/a.png\" width=\"1\" height=\"2\" "
              "class=\"mt-image-left\" style=\"float: left; display: block; margin: 0 20px 20px "
              "0;\" />");
    // The last argument picks the form: true gives the unaligned HTML tag, false a Markdown image
    // without sizes, where an underscore gets a backslash and a space in the address becomes %20.
    EXPECT_EQ(DragText(label, "http://x/a.png", "1", "2", true),
              ImageTag(label, "http://x/a.png", "1", "2", "none"));
    // The server's label is text in the entry: no element, no emphasis.
    EXPECT_EQ(DragText("<b>E2EB_photo</b>", "http://x/a b.png", "1", "2", false),
              "![&lt;b&gt;E2EB\\_photo&lt;/b&gt;](http://x/a%20b.png)");
    EXPECT_EQ(ImageTag("a`b\"", "http://x/`.png", "1", "2", "none"),
              "<img alt=\"a&#96;b&quot;\" src=\"http://x/&#96;.png\" width=\"1\" height=\"2\" />");
}

TEST(AssetManagerModel, ContextMenuForNoneOneAndSeveralRows) {
    EXPECT_EQ(ContextMenuTags(0), QStringList{"reload"});
    // A single row adds the four copy entries, whose tags are the very alignment words ImageTag
    // takes; "-" stands for a separator. In the built menu the openwith entry holds a submenu and
    // carries no tag of its own, so the window test sees an empty text there.
    EXPECT_EQ(ContextMenuTags(1),
              QStringList({"open", "openwith", "show", "-", "delete", "properties", "-", "none",
                           "center", "right", "left"}));
    EXPECT_EQ(ContextMenuTags(3),
              QStringList({"open", "openwith", "show", "-", "delete", "properties"}));
}

TEST(AssetManagerModel, ListKeys) {
    struct Case {
        // A character code in which case counts: 114 is a lower-case r and reloads with Control,
        // 82 is the capital and does nothing. The same goes for 105 and 73.
        int Key;
        bool Control;
        int Selected;
        ListKey Action;
    };
    // Quick look ignores Control but refuses two selected rows. Delete and Properties are returned
    // even with nothing selected, so the code that carries them out has to cope with an empty
    // selection, as the window's DeleteAction does.
    const Case cases[] = {
        {32, false, 1, ListKey::QuickLook}, {32, true, 1, ListKey::QuickLook},
        {32, false, 2, ListKey::None},      {8, true, 0, ListKey::Delete},
        {8, false, 1, ListKey::None},       {105, true, 0, ListKey::Properties},
        {73, true, 1, ListKey::None},       {114, true, 0, ListKey::Reload},
        {82, true, 0, ListKey::None},       {114, false, 0, ListKey::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListKeyAction(c.Key, c.Control, c.Selected), c.Action)
            << c.Key << " " << c.Control << " " << c.Selected;
}

TEST(AssetManagerModel, PropertyTexts) {
    EXPECT_EQ(TypeText({{"mimeType", "image/png"}, {"image_width", 640}, {"image_height", 480}}),
              QStringLiteral("(image/png) 640 \u00d7 480"));
    // Sizes are shown as a pair or left out: a width without a height gives the type alone, and
    // JSON nulls count as missing rather than as zero.
    EXPECT_EQ(TypeText({{"mimeType", "image/gif"}, {"image_width", 640}}), "(image/gif)");
    EXPECT_EQ(TypeText({{"mimeType", "image/gif"},
                        {"image_width", QJsonValue::Null},
                        {"image_height", QJsonValue::Null}}),
              "(image/gif)");
    EXPECT_EQ(TagsText({{"tags", QJsonArray{"alpha", "beta gamma"}}}), "alpha, beta gamma");
    EXPECT_EQ(TagsText({}), "");
    // Pieces are trimmed, inner spaces stay, and the gap between two commas is kept as an empty
    // tag, giving four entries. The window test sends this same array and finds three tags stored
    // on the server.
    EXPECT_EQ(SplitTags(QStringLiteral("alpha, beta gamma ,,delta")),
              QJsonArray({"alpha", "beta gamma", "", "delta"}));
    // An empty field must give no tags at all; a plain split of an empty text would yield one
    // empty tag.
    EXPECT_EQ(SplitTags(QString()), QJsonArray());
}

TEST(AssetManagerModel, AdminAddressNeedsAWebAddress) {
    EXPECT_EQ(AdminAddress("http://x/mt.cgi", 3),
              "http://x/mt.cgi?__mode=list&_type=asset&blog_id=3&filter=class&filter_val=image");
    // A missing address or one with another scheme, such as file, gives an empty text instead of
    // an address with the query attached, so callers can test for empty.
    EXPECT_EQ(AdminAddress(QString(), 3), "");
    EXPECT_EQ(AdminAddress("file:///etc/passwd", 3), "");
}

} // namespace
