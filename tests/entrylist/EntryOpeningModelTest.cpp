// Opening an entry as plain functions: the template's heading marks and the
// placing of title and body, the conversion table, og:image, the open-editor
// match and the reply check.

#include "entrylist/EntryOpening.h"
#include "tests/support/Printers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace EntryOpening;

// One row of the placing table. Start is where the title begins in the result, just past the marks
// and one space: "# " gives 2 and "## " gives 3.
struct PlaceCase {
    const char* Name;
    QString Template;
    QString Title;
    QString Expected;
    int Start;
};

TEST(EntryOpening, HeadingMarksAndPlacing) {
    // The marks are counted over the whole first line, not just at its start: "#a#b" holds two, so
    // the heading becomes "## ". A first line without any also gives two. Nothing else of the
    // template survives, so the "footer" row expects only title and body.
    const QList<PlaceCase> cases = {
        {"OneMark", "# Title\n", "Hello", "# Hello\n\nBody", 2},
        {"TwoMarks", "## Title\n", "Hello", "## Hello\n\nBody", 3},
        {"NoMarkGivesTwo", "Title\n", "Hello", "## Hello\n\nBody", 3},
        {"MarksInsideWordsCount", "#a#b\n\n", "Hello", "## Hello\n\nBody", 3},
        {"NothingAfterTheFirstLine", "# Title", "Hello", "# Hello\n\nBody", 2},
        {"EmptyTemplate", "", "Hello", "## Hello\n\nBody", 3},
        {"EmptyTitle", "# Title\n", "", "# \n\nBody", 2},
        {"TextAfterTheBody", "# T\nfooter", "Hello", "# Hello\n\nBody", 2},
    };
    for (const PlaceCase& c : cases) {
        const PlacedText placed = PlaceEntry(c.Template, c.Title, QStringLiteral("Body"));
        EXPECT_EQ(placed.Text, c.Expected) << c.Name;
        EXPECT_EQ(placed.TitleStart, c.Start) << c.Name;
        EXPECT_EQ(placed.TitleLength, c.Title.size()) << c.Name;
        // Ties the offsets to the text itself: a start that is off by one cuts out the wrong slice
        // even when the text is right. The empty title gives an empty slice at 2.
        EXPECT_EQ(placed.Text.mid(placed.TitleStart, placed.TitleLength), c.Title) << c.Name;
    }
}

TEST(EntryOpening, ConversionTable) {
    struct Case {
        const char* Name;
        QJsonObject Entry;
        bool Setting;
        QString Expected;
    };
    const QJsonObject absent;
    auto with = [](const char* format) { return QJsonObject{{"convertBreaks", format}}; };
    // An absent format and an empty one differ: absent is left alone whatever the setting, while
    // empty counts as some other format and goes to Markdown when the setting is on. "__default__"
    // gets its breaks converted under either setting, and the setting only adds the Markdown step.
    const QList<Case> cases = {
        {"AbsentOn", absent, true, "<p>*   a</p>"},
        {"AbsentOff", absent, false, "<p>*   a</p>"},
        {"MarkdownAnyCaseOn", with("Markdown"), true, "<p>*   a</p>"},
        {"DefaultOff", with("__default__"), false, "BR(<p>*   a</p>)"},
        {"DefaultOn", with("__default__"), true, "MD(BR(<p>* a</p>))"},
        {"OtherOn", with("richtext"), true, "MD(<p>* a</p>)"},
        {"EmptyOn", with(""), true, "MD(<p>* a</p>)"},
        {"OtherOff", with("richtext"), false, "<p>*   a</p>"},
    };
    Converters converters;
    converters.ConvertBreaks = [](const QString& text) {
        return ConversionResult{true, "BR(" + text + ")", {}};
    };
    converters.HTMLToMarkdown = [](const QString& text) {
        return ConversionResult{true, "MD(" + text + ")", {}};
    };
    for (const Case& c : cases) {
        const ConversionResult result =
            Convert("<p>*   a</p>", ConversionFor(c.Entry, c.Setting), converters);
        EXPECT_TRUE(result.OK) << c.Name;
        EXPECT_EQ(result.Text, c.Expected) << c.Name;
    }
    // A failing converter stops with its message; an empty text runs none.
    converters.HTMLToMarkdown = [](const QString&) {
        return ConversionResult{false, {}, "php: not found"};
    };
    const ConversionResult failed = Convert("x", ConversionFor(with(""), true), converters);
    EXPECT_FALSE(failed.OK);
    EXPECT_EQ(failed.Error, "php: not found");
    // The failing converter is still installed here, so an OK result shows that its failure was
    // never met.
    EXPECT_TRUE(Convert("", ConversionFor(with(""), true), converters).OK);
}

TEST(EntryOpening, OgImageValues) {
    const QString deployed = QStringLiteral(
        "<form mt:asset-id=\"12\"><a href=\"https://b.example/og.png\" >og:image</a></form>");
    auto entry = [](QJsonArray fields) { return QJsonObject{{"customFields", fields}}; };
    auto field = [](const char* basename, const QString& value) {
        return QJsonObject{{"basename", basename}, {"value", value}};
    };
    // The field is stored as "OG_Image" and asked for as "og_image", so this also pins that
    // basenames match in any case.
    const auto image = ReadOgImage(entry({field("OG_Image", deployed)}), "og_image");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ID, "12");
    EXPECT_EQ(image->URL, "https://b.example/og.png");
    // The later matching field wins; a value without quotes empties both.
    const auto later =
        ReadOgImage(entry({field("og_image", deployed), field("og_image", "plain")}), "og_image");
    ASSERT_TRUE(later);
    // A matching field with an unreadable value still yields an image, only with empty parts. No
    // image at all is the answer to an empty basename, to no field of that name and to an entry
    // without custom fields, as the three checks below show.
    EXPECT_EQ(later->ID, "");
    EXPECT_EQ(later->URL, "");
    EXPECT_FALSE(ReadOgImage(entry({field("og_image", deployed)}), ""));
    EXPECT_FALSE(ReadOgImage(entry({field("other", deployed)}), "og_image"));
    EXPECT_FALSE(ReadOgImage(QJsonObject{}, "og_image"));
}

TEST(EntryOpening, OpenEditorMatch) {
    const QString here = QStringLiteral("http://127.0.0.1/mt/mt-data-api.cgi");
    struct Case {
        const char* Name;
        EditorEntryLink Link;
        bool Same;
    };
    // The link's numbers are the blog and then the entry. Both must match, and so must the
    // endpoint, compared without regard to case; a link without an endpoint matches nothing.
    const QList<Case> cases = {
        {"Same", {3, 12, here}, true},
        {"EndpointInOtherCase", {3, 12, here.toUpper()}, true},
        {"OtherBlog", {4, 12, here}, false},
        {"OtherEntry", {3, 13, here}, false},
        {"OtherEndpoint", {3, 12, QStringLiteral("http://127.0.0.2/mt/mt-data-api.cgi")}, false},
        {"NoSettings", {3, 12, std::nullopt}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameEntry(c.Link, 3, 12, here), c.Same) << c.Name;
}

TEST(EntryOpening, ReplyIsCheckedBeforeAnyEditor) {
    Inputs inputs;
    inputs.TemplateText = QStringLiteral("# Title\n");
    inputs.OgImageCF = QStringLiteral("og");
    const QJsonObject error{
        {"error", QJsonObject{{"code", 404}, {"message", "Entry not found\n"}}}};
    Prepared prepared = PrepareEntry(error, inputs);
    EXPECT_FALSE(prepared.OK);
    // The message loses its trailing line break before the code is appended in brackets.
    EXPECT_EQ(prepared.Error, "Entry not found (404)");
    // A reply without an error object is still refused when it lacks the fields of an entry.
    EXPECT_FALSE(PrepareEntry(QJsonObject{{"body", "x"}}, inputs).OK);

    const QJsonObject entry{
        {"id", 12},    {"title", "Hi"},       {"body", "B"},
        {"more", "M"}, {"status", "publish"}, {"date", "2014-05-05T09:03:00+09:00"}};
    prepared = PrepareEntry(entry, inputs);
    ASSERT_TRUE(prepared.OK);
    EXPECT_EQ(prepared.Fill.BodyText, "# Hi\n\nB");
    EXPECT_EQ(prepared.Fill.More, "M");
    EXPECT_EQ(prepared.Fill.EntryID, 12);
    EXPECT_EQ(prepared.Fill.Status, "publish");
    EXPECT_EQ(prepared.Fill.Date, "2014-05-05T09:03:00+09:00");
    EXPECT_EQ(prepared.Fill.Entry, entry);
    // The inputs name a custom field, but this reply carries none, so the image ID stays unset
    // rather than empty.
    EXPECT_FALSE(prepared.Fill.OGImageID);
}

} // namespace

#include "lists/ListIcons.h"

namespace {

// Every drawn pixel takes the tint; the shape lives in the alpha alone.
TEST(ListIcons, ShapesAreTintedThroughTheirAlpha) {
    using namespace ListIcons;
    for (Shape shape : {Shape::Search, Shape::Refresh, Shape::Remove}) {
        for (Tint tint : {Tint::Dark, Tint::Light}) {
            // Format_ARGB32 keeps colours unmultiplied by alpha, so a half-transparent edge pixel
            // can be compared with the full tint. Scale 2 gives 32 pixels a side, a 16-point icon.
            const QImage image =
                TintedTemplate(shape, tint, 2).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(32, 32));
            EXPECT_EQ(image.devicePixelRatio(), 2);
            int opaque = 0, clear = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() == 0) {
                        ++clear;
                        continue;
                    }
                    if (pixel.alpha() == 255)
                        ++opaque;
                    EXPECT_EQ(pixel.red(), TintColor(tint).red());
                    // Comparing the channels with each other works because both tints are greys; a
                    // coloured tint would need each channel checked against TintColor.
                    EXPECT_EQ(pixel.red(), pixel.green());
                    EXPECT_EQ(pixel.green(), pixel.blue());
                }
            }
            // Of 1024 pixels, these floors rule out a blank image and a filled square. Partly
            // transparent pixels count towards neither.
            EXPECT_GT(opaque, 20);
            EXPECT_GT(clear, 300);
        }
    }
    // The loop compares pixels only with TintColor itself, so the actual values are pinned here.
    EXPECT_EQ(TintColor(Tint::Dark), QColor(0x55, 0x55, 0x55));
    EXPECT_EQ(TintColor(Tint::Light), QColor(0x86, 0x86, 0x86));
}

} // namespace
