// The markup of a run's uploads: pairing of thumbnails with their files and
// the pieces made from the records.

#include "uploads/UploadMarkup.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/Printers.h"

#include <gtest/gtest.h>

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text and the tests can compare
// whole records as strings.
QString Json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString FileRecord(const QString& local, const QString& url, const QString& name) {
    return Json({{"localpath", local}, {"url", url}, {"file_name", name}});
}

// `original` is the local path of the file the thumbnail was made from. It is the one key that a
// file record lacks, and the pairing goes by it.
QString ThumbRecord(const QString& local, const QString& url, const QString& original) {
    return Json(
        {{"localpath", local}, {"url", url}, {"file_name", "t.png"}, {"original", original}});
}

// Stands in for the file system: a picture is known by its ending and measures 40 x 20, so none of
// the paths below need exist.
UploadMarkup::Steps Steps(bool html) {
    UploadMarkup::Steps steps;
    steps.AsHTML = html;
    steps.IsImage = [](const QString& name) {
        return name.endsWith(".png") || name.endsWith(".jpg");
    };
    steps.ImageSize = [](const QString&) { return QStringList{"40", "20"}; };
    return steps;
}

TEST(UploadMarkupTest, ThumbnailsPairWithTheExactPathOnly) {
    // The two files differ in folder and in the case of one letter, and the first thumbnail names
    // only the second of them. The last thumbnail names a file that has no record here.
    const QStringList records = {
        FileRecord("/w/0/A.png", "u/A.png", "A.png"), FileRecord("/w/1/a.png", "u/a.png", "a.png"),
        ThumbRecord("/w/1/Thumbnails/a-thumb.png", "u/t.png", "/w/1/a.png"),
        ThumbRecord("/w/9/x-thumb.png", "u/x.png", "/w/9/x.png")};
    const QStringList paired = UploadMarkup::Pair(records);
    ASSERT_EQ(paired.size(), 4);
    EXPECT_EQ(paired.at(0), records.at(0)); // "A.png" is another file
    // The pairing puts the thumbnail's record as an object under "thumbnail" in its file's record.
    const QJsonObject withThumb = QJsonDocument::fromJson(paired.at(1).toUtf8()).object();
    EXPECT_EQ(withThumb["thumbnail"].toObject()["url"].toString(), "u/t.png");
    EXPECT_EQ(paired.mid(2), records.mid(2)); // thumbnail records stay
    // Four records, two of them thumbnails: the count leaves those out, paired or not.
    EXPECT_EQ(UploadMarkup::FileRecordCount(paired), 2);
}

TEST(UploadMarkupTest, PiecesByKindInBothFormats) {
    // The keys are the `localpath` values of the records. For the PDF the value is a different
    // path, one that does not exist, and its markup is made all the same.
    const QMap<QString, QString> files = {
        {"/w/0/p.png", "/w/0/p.png"},
        {"/w/0/Thumbnails/p-thumb.png", "/w/0/Thumbnails/p-thumb.png"},
        {"/w/1/doc.pdf", "/nonexistent/doc.pdf"},
        {"/w/2/q.jpg", "/w/2/q.jpg"}};
    const QStringList records =
        UploadMarkup::Pair({FileRecord("/w/0/p.png", "u/p.png", "p.png"),
                            ThumbRecord("/w/0/Thumbnails/p-thumb.png", "u/pt.png", "/w/0/p.png"),
                            FileRecord("/w/1/doc.pdf", "u/doc.pdf", "doc.pdf"),
                            FileRecord("/w/2/q.jpg", "u/q.jpg", "q.jpg")});
    // Four records give three pieces, as the thumbnail shows only inside its picture's link.
    // Newlines stand between the pieces and none follows the last.
    EXPECT_EQ(UploadMarkup::Markup(records, files, {}, Steps(false)),
              "[![p](u/pt.png)](u/p.png)\n[doc](u/doc.pdf)\n![q](u/q.jpg)");
    EXPECT_EQ(UploadMarkup::Markup(records, files, {}, Steps(true)),
              "<a href=\"u/p.png\" target=\"_blank\"><img alt=\"p\" src=\"u/pt.png\" width=\"40\" "
              "height=\"20\" /></a>\n<a href=\"u/doc.pdf\">doc</a>\n<img alt=\"q\" src=\"u/q.jpg\" "
              "width=\"40\" height=\"20\" />");
    // A link text replaces the base name, but never a thumbnail's alt text.
    EXPECT_EQ(UploadMarkup::Markup(records, files, "See", Steps(false)),
              "[![p](u/pt.png)](u/p.png)\n[See](u/doc.pdf)\n![See](u/q.jpg)");
    // Without records there is no markup, even though `files` still has entries.
    EXPECT_EQ(UploadMarkup::Markup({}, files, {}, Steps(false)), "");
}

TEST(UploadMarkupTest, FileNamesCannotAddMarkupOfTheirOwn) {
    const QString hostile = "/w/0/a\" onerror=\"x.png";
    const QString brackets = "/w/1/b](evil)[.png";
    const QMap<QString, QString> files = {{hostile, hostile}, {brackets, brackets}};
    // The record's file_name is harmless here; the text under test comes from the path, whose base
    // name holds the quotes and brackets.
    const QStringList records = {FileRecord(hostile, "u/a.png", "a.png"),
                                 FileRecord(brackets, "u/b.png", "b.png")};
    const QString html = UploadMarkup::Markup(records, files, {}, Steps(true));
    // A quote left as it is would close the alt attribute and let onerror begin as one of its own.
    EXPECT_FALSE(html.contains("\" onerror")) << html.toStdString();
    EXPECT_TRUE(html.contains("alt=\"a&quot; onerror=&quot;x\"")) << html.toStdString();
    // Square brackets become character references and round ones get a backslash, so the alt text
    // cannot end early and bring in a target of its own.
    EXPECT_EQ(UploadMarkup::Markup(records.mid(1), files, {}, Steps(false)),
              "![b&#93;\\(evil\\)&#91;](u/b.png)");
}

} // namespace
