/*
 * Checks the upload rules as plain functions: which extensions count as pictures or get converted,
 * how far a picture is scaled, how names and markup are built, and which folder a file goes to.
 * Inputs are literals and the size reader is a lambda, so no server, window or file is needed.
 * Most tests walk a local table of cases, whose loop reports the failing inputs in the message
 * where it streams them. No test leaves state for another, so they can run in any order.
 */
#include "uploads/UploadRules.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace UploadRules;

// List items are compared exactly as split at the commas, apart from case. In "jpg, png" the
// second item is " png" with its space, so a.png does not match. A trailing comma adds an empty
// item, which is what lets "a." match "png,". A name without a dot has no extension, even when the
// whole name is "png".
TEST(UploadRulesTest, IsImageComparesUntrimmedItemsIgnoringCase) {
    struct Case {
        const char* name;
        const char* list;
        bool image;
    };
    const Case cases[] = {
        {"a.PNG", "jpg,png", true}, {"a.png", "JPG,PNG", true}, {"a.png", "jpg, png", false},
        {"a.png", "png", true},     {"a.png", " png", false},   {"a.png", "", false},
        {"png", "png", false},      {"a.", "png,", true},       {"a.", "png", false},
        {"a.tar.gz", "gz", true},   {"a.gz", "jpg,,gz", true},  {"a.jpeg", "jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsImage(QString::fromUtf8(c.name), QString::fromUtf8(c.list)), c.image)
            << c.name << " in [" << c.list << "]";
}

// An unlisted extension gives an empty result, not the file's own extension. A name without a dot
// behaves like one with an empty extension, so "noext" is converted when the list "psd," ends in
// an empty item.
TEST(UploadRulesTest, IsConvertToGivesTheTargetForListedExtensions) {
    struct Case {
        const char* name;
        const char* from;
        const char* result;
    };
    const Case cases[] = {
        {"a.psd", "psd,bmp", "png"}, {"a.BMP", "psd,bmp", "png"}, {"a.bmp", "psd, bmp", ""},
        {"a.psd", "PSD", "png"},     {"a.psd", "", ""},           {"noext", "psd,", "png"},
        {"a.", "psd,", "png"},       {"a.gif", "psd", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsConvertTo(QString::fromUtf8(c.name), QString::fromUtf8(c.from), "png"),
                  QString::fromUtf8(c.result))
            << c.name << " from [" << c.from << "]";
}

TEST(UploadRulesTest, SizeRulesReduceOnlyStrictlyLargerSides) {
    struct Case {
        int w, h, limit;
        const char* dim;
        // The first number limits the width and the second the height; 0 leaves that side without
        // a limit.
        SideLimit want;
    };
    // A side equal to the limit stays as it is: 800 against 800 gives no limit, 801 does. With
    // "auto" the larger side is limited, and a tie goes to the height, as 900x900 shows. An
    // unknown dimension word reduces nothing.
    const Case cases[] = {
        {800, 600, 800, "width", {}},        {801, 600, 800, "width", {800, 0}},
        {600, 801, 800, "height", {0, 800}}, {600, 800, 800, "HEIGHT", {}},
        {1000, 150, 800, "auto", {800, 0}},  {150, 1000, 800, "auto", {0, 800}},
        {900, 900, 800, "auto", {0, 800}},   {800, 800, 800, "auto", {}},
        {2000, 2000, 800, "diagonal", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reduction(c.w, c.h, c.limit, c.dim), c.want) << c.w << "x" << c.h << " " << c.dim;
}

// Any last argument except "false", in either case, asks for a square thumbnail, including an
// empty one. The limit then goes on the smaller side, so that both sides cover the square.
TEST(UploadRulesTest, SquareAutoThumbnailBringsTheSmallerSideToTheSize) {
    EXPECT_EQ(Thumbnail(1000, 150, 300, "auto", "true"), (SideLimit{0, 300}));
    // The height is exactly 300 already and still gets its limit, unlike in the reduction rules.
    EXPECT_EQ(Thumbnail(1000, 300, 300, "auto", "true"), (SideLimit{0, 300}));
    EXPECT_EQ(Thumbnail(300, 1000, 300, "auto", ""), (SideLimit{300, 0}));
    EXPECT_EQ(Thumbnail(200, 200, 300, "auto", "yes"), (SideLimit{300, 0})); // enlarging
    EXPECT_EQ(Thumbnail(1000, 150, 300, "auto", "FALSE"), (SideLimit{300, 0}));
    // Without the square, a picture within the size on both sides is not enlarged.
    EXPECT_EQ(Thumbnail(200, 150, 300, "auto", "false"), (SideLimit{}));
    // A named dimension wins over the square: "auto" would have limited the height here.
    EXPECT_EQ(Thumbnail(400, 150, 300, "width", "true"), (SideLimit{300, 0}));
}

TEST(UploadRulesTest, PixelsReadsDecimalTextOrZero) {
    EXPECT_EQ(Pixels("800"), 800);
    EXPECT_EQ(Pixels(""), 0);
    EXPECT_EQ(Pixels("abc"), 0);
    // A number too large for an int is held at the largest int instead of wrapping or becoming 0.
    EXPECT_EQ(Pixels("99999999999"), 2147483647);
    // The fraction is cut off, not rounded, so 300.7 does not become 301.
    EXPECT_EQ(Pixels("300.7"), 300);
}

TEST(UploadRulesTest, NamesSplitAtTheLastDot) {
    EXPECT_EQ(Basename("a.b.JPG"), "a.b");
    EXPECT_EQ(Basename("noext"), "noext");
    // An empty second argument keeps the file's own extension in lower case; a given one replaces
    // it, as in the next case.
    EXPECT_EQ(ThumbnailName("Photo.JPG", ""), "Photo-thumb.jpg");
    EXPECT_EQ(ThumbnailName("b.pdf", "png"), "b-thumb.png");
}

TEST(UploadRulesTest, MarkupRowsAndEscaping) {
    const auto size = [] { return QStringList{"40", "20"}; };
    struct Case {
        QString got;
        const char* want;
    };
    // In HTML an empty alt text falls back to the file name, in Markdown it stays empty. A size of
    // -1 leaves the size out; 1024 is still given in bytes, and above that whole kilobytes are
    // counted with the rest dropped, so 1025 gives 1KB. A last argument of true marks the text as
    // finished markup, which goes in unescaped.
    const Case cases[] = {
        {ImageTag("http://h/a.png", "a", "a.png", false, size), "![a](http://h/a.png)"},
        {ImageTag("u", "", "a.png", false, size), "![](u)"},
        {ImageTag("u", "x[1]\\", "", false, size), "![x&#91;1&#93;&#92;](u)"},
        // A "]:" in a link's text would make the line a link definition.
        {LinkTag("u", "a]: b", "", -1, false, ""), "[a&#93;: b](u)"},
        {ImageTag("u", "", "a.png", true, size),
         "<img alt=\"a.png\" src=\"u\" width=\"40\" height=\"20\" />"},
        {ImageTag("u", "a", "", true, size), "<img alt=\"a\" src=\"u\" />"},
        {ImageTag("u", "", "a\" onerror=\"x.png", true, size),
         "<img alt=\"a&quot; onerror=&quot;x.png\" src=\"u\" width=\"40\" height=\"20\" />"},
        {ImageTag("u?a=1&b=2", "<b>", "", true, size),
         "<img alt=\"&lt;b&gt;\" src=\"u?a=1&amp;b=2\" />"},
        {LinkTag("u", "t", "f.zip", 1024, false, ""), "[t (1024byte)](u)"},
        {LinkTag("u", "t", "f.zip", 1025, false, ""), "[t (1KB)](u)"},
        {LinkTag("u", "t", "f.zip", 2048, false, ""), "[t (2KB)](u)"},
        {LinkTag("u", "", "f.zip", -1, false, "_blank"), "[](u)"},
        {LinkTag("u", "", "f.zip", 10, true, ""), "<a href=\"u\">f.zip (10byte)</a>"},
        {LinkTag("u", "<img />", "", -1, true, "_blank", true),
         "<a href=\"u\" target=\"_blank\"><img /></a>"},
        {LinkTag("u", "a&b", "", -1, true, ""), "<a href=\"u\">a&amp;b</a>"},
        {LinkTag("u", "![a](t)", "", -1, false, "", true), "[![a](t)](u)"},
        // A file's name is text: neither converter takes "\\<" as an escape,
        // and Markdown's specials keep their characters.
        {ImageTag("u", "<img src=x onerror=alert(1)>", "", false, size),
         "![&lt;img src=x onerror=alert\\(1\\)&gt;](u)"},
        {ImageTag("u", "E2EB_photo_full", "", false, size), "![E2EB\\_photo\\_full](u)"},
        {LinkTag("u", "<img src=x onerror=alert(1)>", "", -1, false, ""),
         "[&lt;img src=x onerror=alert\\(1\\)&gt;](u)"},
        {LinkTag("u", "", "<img src=x onerror=alert(1)>.pdf", 10, true, ""),
         "<a href=\"u\">&lt;img src=x onerror=alert(1)&gt;.pdf (10byte)</a>"},
        // The server's address cannot end the target or add an attribute.
        {ImageTag("http://h/a\" b'(`).png", "a", "", false, size),
         "![a](http://h/a%22%20b%27%28%60%29.png)"},
        {LinkTag("http://h/*\\", "a", "", -1, false, ""), "[a](http://h/*%5C)"},
        {ImageTag("u`", "a`", "", true, size), "<img alt=\"a&#96;\" src=\"u&#96;\" />"},
        {ImageTag(QString("u\n\x7f") + QChar(0), QString("a") + QChar(0) + "\nb", "", false, size),
         "![a\uFFFD b](u%0A%7F%00)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

TEST(UploadRulesTest, SizeIsReadOnlyWhenAFileIsGiven) {
    int calls = 0;
    const auto size = [&calls] {
        ++calls;
        return QStringList{"", ""};
    };
    // Without a file name the reader must not be called at all, which the counter shows.
    ImageTag("u", "a", "", true, size);
    EXPECT_EQ(calls, 0);
    // Empty sizes from the reader are still written as empty attributes.
    EXPECT_EQ(ImageTag("u", "a", "a.png", true, size),
              "<img alt=\"a\" src=\"u\" width=\"\" height=\"\" />");
    EXPECT_EQ(calls, 1);
}

TEST(UploadRulesTest, IconFramesAndProgressByFileCount) {
    const auto frames = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << LoopFrame(n, i);
        return out.join(',');
    };
    EXPECT_EQ(frames(0), "");
    // One file gives a single empty frame, which joins to the same text as no frames at all.
    EXPECT_EQ(frames(1), "");
    EXPECT_EQ(frames(2), "Vorn2,Vorn3");
    EXPECT_EQ(frames(3), "Vorn2,,Vorn3");
    EXPECT_EQ(frames(7), "Vorn2,,,,,,");
    EXPECT_EQ(LoopFrame(6, 3), "Vorn4");
    EXPECT_EQ(ProgressMaximum(5), std::nullopt);
    // The maximum is the last index counted from zero, so six files give 5; five or fewer give no
    // maximum.
    EXPECT_EQ(ProgressMaximum(6), 5);
}

namespace {

// Rules written as "extensions>path" pieces, numbered in order.
QJsonObject Rules(const QStringList& rules) {
    QJsonObject table;
    for (int k = 0; k < rules.size(); ++k) {
        // Each piece needs a '>', since the second part is read without a check.
        const QStringList parts = rules.at(k).split('>');
        table.insert(
            QString::number(k),
            QJsonObject{{"label", "r"}, {"extensions", parts.at(0)}, {"path", parts.at(1)}});
    }
    return table;
}

} // namespace

// A rule that names the extension beats "*" wherever it stands, and among several "*" rules the
// last one wins. A name without a dot gets no path even from "*", while "notes." does.
TEST(UploadRulesTest, UploadPathTakesTheFirstRuleListingTheExtension) {
    const QJsonObject defaults = Rules({"*>files/", "jpg,jpeg,gif,png>images/"});
    struct Row {
        QJsonObject Rules;
        const char* Name;
        const char* Path;
    } rows[] = {
        {defaults, "photo.JPG", "images/"},
        {defaults, "report.pdf", "files/"},
        {defaults, "archive.tar.gz", "files/"},
        {defaults, "README", ""},
        {defaults, "notes.", "files/"},
        {defaults, ".profile", "files/"},
        {Rules({"png>a/", "jpg,png>b/"}), "x.png", "a/"},
        {Rules({"png>a/", "jpg,png>b/"}), "x.jpg", "b/"},
        {Rules({"*>d/", "PNG>p/"}), "x.png", "p/"},
        {Rules({"*>d/", "PNG>p/"}), "x.gif", "d/"},
        {Rules({"*>d1/", "*>d2/"}), "x.gif", "d2/"},
        {Rules({"jpg, png>i/"}), "x.png", ""},
        {Rules({"jpg, png>i/"}), "x.jpg", "i/"},
        {Rules({"jpg,,>e/"}), "x.", "e/"},
        {QJsonObject(), "x.png", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(UploadRules::UploadPath(QString::fromUtf8(row.Name), row.Rules),
                  QString::fromUtf8(row.Path))
            << row.Name;
    // A rule that is no object is passed over; a gap ends the rules.
    QJsonObject odd = defaults;
    // This replaces the images rule under key "1", so the png rule at "2" must be reached past it.
    odd.insert("1", 5);
    odd.insert("2", QJsonObject{{"extensions", "png"}, {"path", "p/"}});
    EXPECT_EQ(UploadRules::UploadPath("x.png", odd), "p/");
    QJsonObject gap = Rules({"*>files/"});
    // Key "1" is absent, so the search stops before "2" and the "*" rule at "0" decides.
    gap.insert("2", QJsonObject{{"extensions", "png"}, {"path", "p/"}});
    EXPECT_EQ(UploadRules::UploadPath("x.png", gap), "files/");
}
