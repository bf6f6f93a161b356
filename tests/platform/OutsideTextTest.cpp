// Outside text (a file's name, an asset's label, a server's address) in the
// markup builders' output, read by the blog server's own Markdown.pl: the
// reader gets its characters, never an attribute, element or link it brought.
#include "platform/OutsideText.h"
#include "assets/AssetManagerModel.h"
#include "dialogs/LinkMarkup.h"
#include "entrylist/EntryListModel.h"
#include "imagesheet/ImageSheetRules.h"
#include "tests/support/EntryReaders.h"
#include "uploads/UploadRules.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The name of item 1 of the security read: Markdown.pl makes a link of it
// inside the attribute, whose address's blanks split the tag.
const QString kHostileName = QStringLiteral("[x](x src=x onerror=window.onerror=alert;throw-1 y)");

TEST(OutsideText, MarkdownsSpecialsInsideAttributesGoAsReferences) {
    struct Case {
        QString In, Attribute, Text, URL;
    } cases[] = {
        {QStringLiteral("[x](y z)"), QStringLiteral("&#91;x&#93;&#40;y z&#41;"),
         QStringLiteral("&#91;x&#93;\\(y z\\)"), QStringLiteral("%5Bx%5D%28y%20z%29")},
        // Markdown.pl finds code spans before it reads "\`".
        {QStringLiteral("a`b"), QStringLiteral("a&#96;b"), QStringLiteral("a&#96;b"),
         QStringLiteral("a%60b")},
        {QStringLiteral("http://h/]: t"), QStringLiteral("http://h/&#93;: t"),
         QStringLiteral("http://h/&#93;: t"), QStringLiteral("http://h/%5D:%20t")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In.toStdString());
        EXPECT_EQ(OutsideText::HTMLAttribute(c.In), c.Attribute);
        EXPECT_EQ(OutsideText::MarkdownText(c.In), c.Text);
        EXPECT_EQ(OutsideText::MarkdownURL(c.In), c.URL);
    }
}

class PublishedByMarkdownPl : public ::testing::Test {
protected:
    void SetUp() override {
        const QString why = readers.Start();
        if (why.startsWith(QLatin1String("no shared/realmt")))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
    QString Publish(const QString& markdown) { return readers.Publish(markdown); }
    EntryReaders readers;
};

// Every HTML builder's element with the hostile name in its attributes keeps
// its own attributes, and the name reaches the reader as it stands.
TEST_F(PublishedByMarkdownPl, ANameInAnAttributeBringsNoAttribute) {
    const QString address = QStringLiteral("http://example.org/p.png");
    const QString pieces[] = {
        ImageSheetRules::BuildImgHTML(address, kHostileName, "10", "20", "none", true),
        ImageSheetRules::LinkedElement(
            address + QStringLiteral("?") + kHostileName,
            ImageSheetRules::BuildImgHTML(address, kHostileName, "10", "20", "left", true)),
        UploadRules::ImageTag(address, QString(), kHostileName, true, {}),
        AssetManager::DragText(kHostileName, address, "1", "1", true),
    };
    for (const QString& markup : pieces) {
        SCOPED_TRACE(markup.toStdString());
        const QString html = Publish(markup);
        SCOPED_TRACE(html.toStdString());
        // What stands outside the attributes' quoted values is the builders'.
        QString outsideValues = html;
        outsideValues.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
        EXPECT_FALSE(outsideValues.contains(QStringLiteral("onerror")))
            << outsideValues.toStdString();
        EXPECT_FALSE(html.contains(QStringLiteral("<a href=\"x")));
        EXPECT_TRUE(html.contains(QStringLiteral("alt=\"&#91;x&#93;&#40;x src=x "
                                                 "onerror=window.onerror=alert;throw-1 y&#41;\"")));
    }
}

// Outside text in an element of the HTML forms (a link's text, an upload's
// file name, the link dialog's page title with another text format or
// "Insert as HTML", a dragged entry's title): the entry is still read as
// Markdown, by the server or by the converter before an HTML deploy, and
// each reader leaves the element as it was built, with no emphasis, code,
// strikethrough or link of the text's own.
TEST_F(PublishedByMarkdownPl, TextInTheHTMLFormsStaysText) {
    const QString address = QStringLiteral("http://example.org/f.pdf");
    const QString names[] = {
        QStringLiteral("*x* and **y**"),
        QStringLiteral("E2EB_photo_full _z_"),
        QStringLiteral("[x](javascript:alert(1))"),
        QStringLiteral("`x` and \\*y\\*"),
        QStringLiteral("~~x~~ and x^y"),
    };
    for (const QString& name : names) {
        LinkMarkup::Input dialog;
        dialog.Label = name;
        dialog.FromPage = QList<bool>(name.size(), true);
        dialog.URL = QStringLiteral("http://example.org/a");
        dialog.MarkdownFormat = false;
        const QString otherFormat = LinkMarkup::Build(dialog);
        dialog.MarkdownFormat = true;
        dialog.AsHTML = true;
        const std::vector<QString> pieces{
            UploadRules::LinkTag(address, name, QString(), 10, true, QString()),
            UploadRules::LinkTag(address, QString(), name + QStringLiteral(".pdf"), 10, true,
                                 QStringLiteral("_blank")),
            otherFormat,
            LinkMarkup::Build(dialog),
            EntryList::DragLinkText(name, address, true, true),
            EntryList::DragLinkText(name, address, false, false),
            AssetManager::DragText(name, address, "1", "1", true),
        };
        for (const QString& markup : pieces) {
            SCOPED_TRACE(markup.toStdString());
            for (const QString& html : readers.ReadAll(markup)) {
                SCOPED_TRACE(html.toStdString());
                EXPECT_TRUE(html.contains(markup));
                EXPECT_FALSE(html.contains(QRegularExpression(
                    QStringLiteral("<(em|strong|code|del|sup)\\b|href=\"javascript"))));
                EXPECT_EQ(html.count(QStringLiteral("<a ")), markup.count(QStringLiteral("<a ")));
            }
        }
    }
}

// A title in the Markdown forms (the link dialog's page title, an upload's
// text, a dragged entry or asset) with "~~" and "^": the entries sent as HTML
// go through the converter with its extensions, which would read them as
// strikethrough and superscript. Every reader gets the characters back.
TEST_F(PublishedByMarkdownPl, TildesAndCaretsInTheMarkdownFormsStayText) {
    const QString address = QStringLiteral("http://example.org/f.png");
    const QString name = QStringLiteral("a~~b~~c x^y");
    LinkMarkup::Input dialog;
    dialog.Label = name;
    dialog.FromPage = QList<bool>(name.size(), true);
    dialog.URL = address;
    const QString pieces[] = {
        LinkMarkup::Build(dialog),
        UploadRules::ImageTag(address, name, QString(), false, {}),
        UploadRules::LinkTag(address, name, QString(), 10, false, QString()),
        EntryList::DragLinkText(name, address, false, true),
        AssetManager::DragText(name, address, "1", "1", false),
    };
    for (const QString& markup : pieces) {
        SCOPED_TRACE(markup.toStdString());
        for (QString html : readers.ReadAll(markup)) {
            SCOPED_TRACE(html.toStdString());
            EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("<(del|sup|s)\\b"))));
            html.replace(QStringLiteral("&#126;"), QStringLiteral("~"))
                .replace(QStringLiteral("&#94;"), QStringLiteral("^"));
            EXPECT_TRUE(html.contains(name));
        }
    }
}

// An address from the server goes into a link or an image only as http(s) or
// the server's relative form: any other scheme could run a script, and the
// converter makes other elements of "abbr:", "class:", "id:" and "raw:".
TEST_F(PublishedByMarkdownPl, OnlyWebAddressesFromTheServerBecomeLinks) {
    const QString addresses[] = {
        QStringLiteral("abbr:hello"),
        QStringLiteral("class:foo"),
        QStringLiteral("id:x"),
        QStringLiteral("raw:<b>x</b>"),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral(" javascript:alert(1)"),
        QStringLiteral("javascript&#58;alert(1)"),
        QStringLiteral("data:text/html,x"),
        QString(),
    };
    const auto builders = [](const QString& address) {
        LinkMarkup::Input dialog;
        dialog.Label = QStringLiteral("t");
        dialog.URL = address;
        dialog.URLFromServer = true;
        const QString markdownDialog = LinkMarkup::Build(dialog);
        dialog.AsHTML = true;
        return std::vector<QString>{
            markdownDialog,
            LinkMarkup::Build(dialog),
            UploadRules::ImageTag(address, QStringLiteral("t"), QString(), false, {}),
            UploadRules::ImageTag(address, QString(), QStringLiteral("t.png"), true, {}),
            UploadRules::LinkTag(address, QStringLiteral("t"), QString(), 10, false, QString()),
            UploadRules::LinkTag(address, QStringLiteral("t"), QString(), 10, true, QString()),
            EntryList::DragLinkText(QStringLiteral("t"), address, false, true),
            EntryList::DragLinkText(QStringLiteral("t"), address, true, true),
            AssetManager::DragText(QStringLiteral("t"), address, "1", "1", false),
            AssetManager::DragText(QStringLiteral("t"), address, "1", "1", true),
            ImageSheetRules::LinkedElement(
                address, ImageSheetRules::BuildImgHTML(address, "t", "10", "20", "none", true)),
        };
    };
    const QRegularExpression foreign(
        QStringLiteral("<(abbr|span|b)\\b|(href|src)=\"(?!#\"|https?://)"));
    for (const QString& address : addresses)
        for (const QString& markup : builders(address)) {
            SCOPED_TRACE(markup.toStdString());
            for (const QString& html : readers.ReadAll(markup)) {
                SCOPED_TRACE(html.toStdString());
                EXPECT_FALSE(html.contains(foreign));
                EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<(a|img) "))));
            }
        }
    // The server's own forms stay as they are.
    for (const QString& address : {QStringLiteral("HTTPS://h.example/a.png"),
                                   QStringLiteral("/site/a.png"), QStringLiteral("img/a.png?x:y")})
        for (const QString& markup : builders(address))
            EXPECT_TRUE(markup.contains(address)) << markup.toStdString();
}

// The link dialog's image in a text format other than Markdown: a page's
// title goes into the alt attribute, where a double quote would end it.
TEST_F(PublishedByMarkdownPl, APageTitleInAnImagesAltStaysInIt) {
    LinkMarkup::Input dialog;
    dialog.Image = true;
    dialog.MarkdownFormat = false;
    dialog.Label = QStringLiteral("pic\" onerror=\"alert(1)");
    dialog.FromPage = QList<bool>(dialog.Label.size(), true);
    dialog.URL = QStringLiteral("http://example.org/p.png");
    const QString markup = LinkMarkup::Build(dialog);
    for (const QString& html : readers.ReadAll(markup)) {
        SCOPED_TRACE(html.toStdString());
        QString outsideValues = html;
        outsideValues.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
        EXPECT_FALSE(outsideValues.contains(QStringLiteral("onerror")));
        EXPECT_TRUE(
            html.contains(QStringLiteral("alt=\"pic&quot; onerror=&quot;alert&#40;1&#41;\"")));
    }
}

// Two pictures of one run, each with one backtick in its name, stay two
// pictures; a "]:" in a server's address leaves the link a link.
TEST_F(PublishedByMarkdownPl, BackticksAndBracketsKeepTheElements) {
    const QString two = UploadRules::ImageTag(QStringLiteral("http://h/a.png"),
                                              QStringLiteral("a`b"), QString(), false, {}) +
                        QLatin1Char(' ') +
                        UploadRules::ImageTag(QStringLiteral("http://h/c.png"),
                                              QStringLiteral("c`d"), QString(), false, {});
    const QString pictures = Publish(two);
    EXPECT_EQ(pictures.count(QStringLiteral("<img ")), 2) << pictures.toStdString();
    EXPECT_FALSE(pictures.contains(QStringLiteral("<code>"))) << pictures.toStdString();

    const QString link = UploadRules::LinkTag(QStringLiteral("http://h/x]: y.pdf"),
                                              QStringLiteral("t"), QString(), -1, false, QString());
    const QString html = Publish(link);
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"http://h/x%5D:%20y.pdf\">t</a>")))
        << html.toStdString();
}

} // namespace
