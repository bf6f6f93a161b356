/*
 * Works out the plain data and texts behind the image list: it builds the query for one page,
 * turns each asset of the reply into an AssetRow, and makes addresses, tags, menu entries and key
 * choices for the window. MakeRow ties the row helpers together, taking the shown path and the
 * name of the thumbnail's file from one and the same asset. No state is kept between calls, so the
 * functions depend on their arguments alone. Labels and addresses go through OutsideText before
 * they enter HTML or Markdown.
 */
#include "assets/AssetManagerModel.h"

#include "dataapi/MTWire.h"
#include "lists/ListRows.h"
#include "platform/OutsideText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace AssetManager {

namespace {

QString Attribute(const char* name, const QString& value) {
    return QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") +
           OutsideText::HTMLAttribute(value) + QLatin1Char('"');
}

// A JSON null counts as absent, just like a missing member, so TypeText adds a size only when both
// numbers were really sent.
bool HasValue(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    return !value.isUndefined() && !value.isNull();
}

} // namespace

QString BuildAssetsQuery(int limit, int offset, const QString& search, bool force) {
    QString text = QStringLiteral("limit=") + QString::number(limit) + QStringLiteral("&offset=") +
                   QString::number(offset);
    if (!search.isEmpty())
        text += QStringLiteral("&search=") + QString::fromLatin1(QUrl::toPercentEncoding(search));
    if (force)
        text += QStringLiteral("&force=1");
    return text + QStringLiteral("&updated_at=image");
}

QString GetExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString ThumbnailName(const QString& iconUrl) {
    const QByteArray digest =
        QCryptographicHash::hash(iconUrl.toUtf8(), QCryptographicHash::Md5).toHex();
    // Taking the path of the address first drops a query, so "a.PNG?v=2" gives "png". A dot in a
    // folder name, as in "v1.2/photo", gives "2/photo", which the pattern below refuses for its
    // slash, and "png" is used.
    QString extension = GetExtension(QUrl(iconUrl).path());
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    if (!plain.match(extension).hasMatch())
        extension = QStringLiteral("png");
    return QString::fromLatin1(digest) + QLatin1Char('.') + extension;
}

QString ShownPath(const QString& path) {
    if (!path.contains(QLatin1Char('%')))
        return path;
    const QByteArray bytes = QByteArray::fromPercentEncoding(path.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    // "%FF.png" fails here, as that byte begins no UTF-8 character, and is shown undecoded; "%0A"
    // decodes well but is stopped by the loop below, so a path cannot put a line break into the
    // list.
    if (utf8.hasError())
        return path;
    for (const QChar c : decoded)
        if (c.category() == QChar::Other_Control)
            return path;
    return decoded;
}

AssetRow MakeRow(const QJsonObject& asset, const QString& blogURL, const QString& thumbFolder) {
    AssetRow row;
    row.Id = MTWire::IdText(asset.value(QStringLiteral("id")));
    row.Label = Lists::MemberText(asset, QStringLiteral("label"));
    const QString url = Lists::MemberText(asset, QStringLiteral("url"));
    row.IconUrl = Lists::MemberText(asset, QStringLiteral("icon_url"));
    if (row.IconUrl.isEmpty())
        row.IconUrl = url;
    row.Path = url;
    // Only the first occurrence of the blog's address is cut out: that address followed by
    // "img/a.png" leaves "img/a.png". A url that does not contain it stays whole, and AssetAddress
    // later returns such a web address unchanged.
    if (!blogURL.isEmpty()) {
        const qsizetype at = url.indexOf(blogURL);
        if (at >= 0)
            row.Path = url.left(at) + url.mid(at + blogURL.size());
    }
    row.ShownPath = ShownPath(row.Path);
    row.Width = Lists::MemberText(asset, QStringLiteral("image_width"));
    row.Height = Lists::MemberText(asset, QStringLiteral("image_height"));
    // The name is made after IconUrl has fallen back to the asset's own address, so the file
    // always belongs to the address it is fetched from. Rows with the same IconUrl share one file.
    row.ThumbPath = QDir(thumbFolder).filePath(ThumbnailName(row.IconUrl));
    return row;
}

Position PagePosition(int offset, int rows, int total) {
    Position position;
    // An empty page counts as one row. Offset 20 with 20 rows of 57 gives 40, so Next is true;
    // offset 40 with 17 rows gives 57, so Next is false.
    const int last = offset + (rows > 0 ? rows : 1);
    if (total >= 1)
        position.Text = QString::number(offset + 1) + QStringLiteral(" - ") +
                        QString::number(last) + QStringLiteral(" / ") + QString::number(total);
    position.Previous = offset > 0;
    position.Next = last < total;
    return position;
}

QStringList ContextMenuTags(int selectedCount) {
    if (selectedCount <= 0)
        return {QStringLiteral("reload")};
    QStringList tags{QStringLiteral("open"), QStringLiteral("openwith")};
    tags << QStringLiteral("show") << QStringLiteral("-") << QStringLiteral("delete")
         << QStringLiteral("properties");
    if (selectedCount == 1)
        tags << QStringLiteral("-") << QStringLiteral("none") << QStringLiteral("center")
             << QStringLiteral("right") << QStringLiteral("left");
    return tags;
}

QString AssetAddress(const QString& siteURL, const QString& path) {
    if (Lists::IsWebAddress(path))
        return path;
    return siteURL + path;
}

QString ImageTag(const QString& label, const QString& address, const QString& width,
                 const QString& height, const QString& alignment) {
    QString tag = QStringLiteral("<img") + Attribute("alt", label) +
                  Attribute("src", OutsideText::Address(address)) + Attribute("width", width) +
                  Attribute("height", height);
    // The words are the ones ContextMenuTags hands out. "none" matches no branch, which leaves the
    // tag without class and style.
    if (alignment == QLatin1String("center"))
        tag +=
            Attribute("class", QStringLiteral("mt-image-center")) +
            Attribute("style",
                      QStringLiteral("text-align: center; display: block; margin: 0 auto 20px;"));
    else if (alignment == QLatin1String("right"))
        tag += Attribute("class", QStringLiteral("mt-image-right")) +
               Attribute("style",
                         QStringLiteral("float: right; display: block; margin:0 0 20px 20px;"));
    else if (alignment == QLatin1String("left"))
        tag += Attribute("class", QStringLiteral("mt-image-left")) +
               Attribute("style",
                         QStringLiteral("float: left; display: block; margin: 0 20px 20px 0;"));
    return tag + QStringLiteral(" />");
}

QString DragText(const QString& label, const QString& address, const QString& width,
                 const QString& height, bool asHTML) {
    if (asHTML)
        return ImageTag(label, address, width, height, QStringLiteral("none"));
    return QStringLiteral("![") + OutsideText::MarkdownText(label) + QStringLiteral("](") +
           OutsideText::MarkdownURL(OutsideText::Address(address)) + QLatin1Char(')');
}

QString AdminAddress(const QString& adminCGI, int blogID) {
    if (!Lists::IsWebAddress(adminCGI))
        return QString();
    return adminCGI + QStringLiteral("?__mode=list&_type=asset&blog_id=") +
           QString::number(blogID) + QStringLiteral("&filter=class&filter_val=image");
}

ListKey ListKeyAction(int key, bool control, int selectedCount) {
    // This comes before the test of the command key, so space previews a single selected row with
    // or without it. The other keys need the command key but ignore the selection; DeleteAction
    // and ShowProperty do nothing for an empty one.
    if (key == 32 && selectedCount == 1)
        return ListKey::QuickLook;
    if (!control)
        return ListKey::None;
    switch (key) {
    case 8:
        return ListKey::Delete;
    case 105:
        return ListKey::Properties;
    case 114:
        return ListKey::Reload;
    default:
        return ListKey::None;
    }
}

QString TypeText(const QJsonObject& asset) {
    QString text =
        QLatin1Char('(') + Lists::MemberText(asset, QStringLiteral("mimeType")) + QLatin1Char(')');
    if (HasValue(asset, QStringLiteral("image_width")) &&
        HasValue(asset, QStringLiteral("image_height")))
        text += QLatin1Char(' ') + Lists::MemberText(asset, QStringLiteral("image_width")) +
                QStringLiteral(" \u00d7 ") +
                Lists::MemberText(asset, QStringLiteral("image_height"));
    return text;
}

QString TagsText(const QJsonObject& asset) {
    QStringList tags;
    for (const QJsonValue& tag : asset.value(QStringLiteral("tags")).toArray())
        tags << tag.toString();
    return tags.join(QStringLiteral(", "));
}

QJsonArray SplitTags(const QString& text) {
    QJsonArray tags;
    // Splitting an empty text would give one empty piece, and so a list holding an empty tag
    // instead of no tags.
    if (text.isEmpty())
        return tags;
    // Trimming takes off the blank that TagsText writes after each comma, so "alpha, beta gamma"
    // comes back as the same two tags.
    for (const QString& piece : text.split(QLatin1Char(',')))
        tags.append(piece.trimmed());
    return tags;
}

} // namespace AssetManager
