// Outside text that goes into an entry (a page's title fetched from a
// loopback page, a file's name, an asset's label) published by the real
// server: the reader gets its characters and nothing else, no element,
// attribute or emphasis it brought.

#include "tests/realserver/RealServer.h"

#include "assets/AssetManagerModel.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/PageFetch.h"
#include "dialogs/LinkMarkup.h"
#include "dialogs/PageTitle.h"
#include "imagesheet/ImageSheetRules.h"
#include "tests/support/StandInServer.h"
#include "uploads/UploadRules.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString Body(const QString& page) {
    const qsizetype begin = page.indexOf(QStringLiteral("<!--vorn-body-->"));
    const qsizetype end = page.indexOf(QStringLiteral("<!--vorn-end-->"));
    return begin < 0 || end < begin ? QString() : page.mid(begin, end - begin);
}

// The body of `markup` published as a Markdown entry on the real server, or
// empty with the reason in `why`.
QString PublishedBody(const QString& title, const QString& basename, const QString& markup,
                      std::string* why) {
    DataApiClient api;
    api.CGIPath = RealServer::CGIPath();
    api.APIVersion = QStringLiteral("v4");
    api.UserName = QStringLiteral("admin");
    api.Password = QStringLiteral("Passw0rd-vorn-api");
    const QString source =
        QStringLiteral("<!--vorn-body-->\n\n") + markup + QStringLiteral("\n\n<!--vorn-end-->\n");
    const QString page = RealServer::PublishMarkdownEntry(api, title, basename, source, why);
    return page.isEmpty() ? QString() : Body(page);
}

TEST(OutsideTextPublished, AFetchedTitleAndFileNamesReachTheReaderAsText) {
    VORN_NEEDS_REAL_SERVER();
    const QByteArray hostile = "Nice article <img src=x onerror=alert(document.cookie)>";
    StandInServer pages;
    pages.AddPage(QStringLiteral("/article"),
                  {200,
                   {{"Content-Type", "text/html; charset=utf-8"}},
                   "<html><head><title>" + hostile + "</title></head><body></body></html>"});
    PageFetchRequest fetch;
    fetch.Url = QUrl(pages.Origin() + QStringLiteral("/article"));
    fetch.Enough = PageTitle::ReadEnough;
    const PageFetchResult reply = FetchPage(fetch);
    ASSERT_EQ(reply.Status, 200) << reply.Failure.toStdString();
    const QString title = PageTitle::FromReply(reply.Headers, reply.Body);
    ASSERT_EQ(title, QString::fromUtf8(hostile));

    // The link dialog's two forms in a Markdown entry, and an upload's
    // markup of files whose names are outside text too.
    LinkMarkup::Input link;
    link.Label = title;
    link.FromPage = QList<bool>(title.size(), true);
    link.URL = QStringLiteral("http://example.org/a");
    const QString markdownLink = LinkMarkup::Build(link);
    link.AsHTML = true;
    const QString htmlLink = LinkMarkup::Build(link);
    const QString photo = UploadRules::ImageTag(
        QStringLiteral("http://example.org/p.jpg"),
        UploadRules::Basename(QStringLiteral("E2EB_photo_full.jpg")), QString(), false, {});
    const QString document = UploadRules::LinkTag(
        QStringLiteral("http://example.org/d.pdf"),
        UploadRules::Basename(QStringLiteral("<img src=x onerror=alert(1)>]: x.pdf")), QString(),
        10, false, QString());
    const QString dragged =
        AssetManager::DragText(QStringLiteral("<b>label</b> *x*"),
                               QStringLiteral("http://example.org/q.png"), "1", "1", false);
    std::string why;
    const QString published = PublishedBody(
        QStringLiteral("Outside text"), QStringLiteral("outside_text"),
        QStringList{markdownLink, htmlLink, photo, document, dragged}.join(QStringLiteral("\n\n")),
        &why);
    ASSERT_FALSE(published.isEmpty()) << why;
    SCOPED_TRACE(published.toStdString());

    // Only the elements the markup made: two links, a picture, a link with
    // its size, a dragged picture; nothing the texts brought.
    static const QRegularExpression tag(QStringLiteral("<([a-zA-Z][a-zA-Z0-9]*)[^>]*>"));
    QStringList names;
    for (auto it = tag.globalMatch(published); it.hasNext();)
        names << it.next().captured(1).toLower();
    names.removeAll(QStringLiteral("p"));
    EXPECT_EQ(names, (QStringList{"a", "a", "img", "a", "img"}));
    EXPECT_FALSE(published.contains(QRegularExpression(QStringLiteral("<[^>]*onerror"))));
    EXPECT_EQ(published.count(QStringLiteral(
                  "Nice article &lt;img src=x onerror=alert(document.cookie)&gt;</a>")),
              2);
    EXPECT_TRUE(published.contains(QStringLiteral("alt=\"E2EB_photo_full\"")));
    // "]:" would have made the line a link definition.
    EXPECT_TRUE(
        published.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;&#93;: x (10byte)")));
    EXPECT_TRUE(published.contains(QStringLiteral("alt=\"&lt;b&gt;label&lt;/b&gt; *x*\"")));
}

// A picture whose name Markdown.pl would read as a link inside the alt
// attribute, inserted as HTML by the image sheet with an empty alternative
// text (which takes the file's name), its thumbnail linked to the original:
// the published page holds the sheet's attributes and none the name brought.
TEST(OutsideTextPublished, APicturesNameInTheImageSheetsElementBringsNoAttribute) {
    VORN_NEEDS_REAL_SERVER();
    const QString file = QStringLiteral("[x](x src=x onerror=window.onerror=alert;throw-1 y).png");
    const QString alt = UploadRules::Basename(file);
    const QString original = QStringLiteral("http://example.org/") + file;
    const QString element = ImageSheetRules::LinkedElement(
        original, ImageSheetRules::BuildImgHTML(QStringLiteral("http://example.org/t.png"), alt,
                                                QStringLiteral("120"), QStringLiteral("80"),
                                                QStringLiteral("Left"), true));
    std::string why;
    const QString published = PublishedBody(QStringLiteral("A picture's name"),
                                            QStringLiteral("picture_name"), element, &why);
    ASSERT_FALSE(published.isEmpty()) << why;
    SCOPED_TRACE(published.toStdString());
    // Each tag's attributes, read as a browser reads them.
    static const QRegularExpression tag(
        QStringLiteral("<([a-zA-Z][a-zA-Z0-9]*)((?:[^>\"]|\"[^\"]*\")*)>"));
    static const QRegularExpression attribute(QStringLiteral("([a-zA-Z-]+)=\"[^\"]*\""));
    QStringList names;
    QStringList attributes;
    for (auto it = tag.globalMatch(published); it.hasNext();) {
        const QRegularExpressionMatch one = it.next();
        names << one.captured(1).toLower();
        for (auto a = attribute.globalMatch(one.captured(2)); a.hasNext();)
            attributes << a.next().captured(1).toLower();
    }
    names.removeAll(QStringLiteral("p"));
    EXPECT_EQ(names, (QStringList{"a", "img"}));
    EXPECT_EQ(attributes, (QStringList{"href", "alt", "src", "width", "height", "class", "style"}));
    EXPECT_TRUE(published.contains(QStringLiteral(
        "alt=\"&#91;x&#93;&#40;x src=x onerror=window.onerror=alert;throw-1 y&#41;\"")));
}

} // namespace
