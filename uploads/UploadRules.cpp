/*
 * Turns plain names, sizes and settings into upload decisions and markup text, keeping no state
 * between calls, so the functions may be called in any order. The extension taken from a name
 * drives the image check, the conversion target and the folder choice, and the first two share one
 * list matcher. Reductions and thumbnails share one side-limit rule. Link and image text passes
 * through OutsideText on its way into Markdown or HTML, unless the caller says it is markup
 * already.
 */
#include "uploads/UploadRules.h"

#include "platform/OutsideNumbers.h"
#include "platform/OutsideText.h"

#include <QJsonObject>

namespace UploadRules {
namespace {

// `extension` must already be in lower case, as Extension returns it, because only the list's
// items are lowered here. An empty list matches nothing, not even an empty extension, while the
// empty item in "png,,gif" does match one.
bool InList(const QString& extension, const QString& list) {
    if (list.isEmpty())
        return false;
    if (!list.contains(QLatin1Char(',')))
        return list.toLower() == extension;
    const QStringList items = list.split(QLatin1Char(','));
    for (const QString& item : items) {
        if (item.toLower() == extension)
            return true;
    }
    return false;
}

QString Quoted(const QString& value) {
    return QLatin1Char('"') + OutsideText::HTMLAttribute(value) + QLatin1Char('"');
}

// A `dim` other than the three known words sets neither side, which callers read as no reduction.
SideLimit Limit(int w, int h, int limit, const QString& dim) {
    const QString side = dim.toLower();
    SideLimit result;
    if (side == QLatin1String("width")) {
        if (w > limit)
            result.width = limit;
    } else if (side == QLatin1String("height")) {
        if (h > limit)
            result.height = limit;
    } else if (side == QLatin1String("auto")) {
        // Only the longer side is tested, and a square counts as tall: 800 x 600 with limit 500
        // gives width 500, 800 x 800 gives height 500.
        if (w > h) {
            if (w > limit)
                result.width = limit;
        } else if (h > limit) {
            result.height = limit;
        }
    }
    return result;
}

} // namespace

// Only the last dot counts: "a.tar.GZ" gives "gz", and "name." gives an empty text just as a name
// without a dot does.
QString Extension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString Basename(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool IsImage(const QString& name, const QString& extensions) {
    // Without this check a name with no dot would have an empty extension and could match an empty
    // item in the list.
    if (!name.contains(QLatin1Char('.')))
        return false;
    return InList(Extension(name), extensions);
}

QString IsConvertTo(const QString& name, const QString& convertFrom, const QString& convertTo) {
    return InList(Extension(name), convertFrom) ? convertTo : QString();
}

int Pixels(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? OutsideNumbers::ToInt(value) : 0;
}

SideLimit Reduction(int w, int h, int limit, const QString& dim) {
    return Limit(w, h, limit, dim);
}

SideLimit Thumbnail(int w, int h, int size, const QString& dim, const QString& square) {
    // Any square text but "false" turns this on, an empty one included. Limiting the smaller side
    // leaves the other at least as long: 400 x 300 with size 100 sets height 100, and the width in
    // proportion is about 133.
    if (dim.toLower() == QLatin1String("auto") && square.toLower() != QLatin1String("false")) {
        SideLimit result;
        if (h < w)
            result.height = size;
        else
            result.width = size;
        return result;
    }
    return Limit(w, h, size, dim);
}

// With no target, "Photo.JPG" becomes "Photo-thumb.jpg": the base keeps its case but the extension
// is lowered.
QString ThumbnailName(const QString& fileName, const QString& target) {
    return Basename(fileName) + QLatin1String("-thumb.") +
           (target.isEmpty() ? Extension(fileName) : target);
}

QString ImageTag(const QString& url, const QString& alt, const QString& fileName, bool asHTML,
                 const std::function<QStringList()>& size) {
    if (!asHTML)
        return QLatin1String("![") + OutsideText::MarkdownText(alt) + QLatin1String("](") +
               OutsideText::MarkdownURL(OutsideText::Address(url)) + QLatin1Char(')');
    const QString text = alt.isEmpty() && !fileName.isEmpty() ? fileName : alt;
    QString tag = QLatin1String("<img alt=") + Quoted(text) + QLatin1String(" src=") +
                  Quoted(OutsideText::Address(url));
    // The file name also decides whether the tag has a size at all. A missing callback or a short
    // list is padded, so both attributes are then written, if need be empty, and at() stays in
    // range.
    if (!fileName.isEmpty()) {
        QStringList wh = size ? size() : QStringList();
        while (wh.size() < 2)
            wh.append(QString());
        tag += QLatin1String(" width=") + Quoted(wh.at(0)) + QLatin1String(" height=") +
               Quoted(wh.at(1));
    }
    return tag + QLatin1String(" />");
}

QString SizeSuffix(qint64 bytes) {
    if (bytes < 0)
        return {};
    if (bytes <= 1024)
        return QStringLiteral(" (%1byte)").arg(bytes);
    // Dividing as a double keeps the fraction for rounding: 1025 bytes gives 1KB and 1536 gives
    // 2KB.
    return QStringLiteral(" (%1KB)").arg(qRound64(static_cast<double>(bytes) / 1024.0));
}

QString LinkTag(const QString& url, const QString& text, const QString& fileName, qint64 bytes,
                bool asHTML, const QString& target, bool textIsMarkup) {
    const QString suffix = SizeSuffix(bytes);
    if (!asHTML) {
        const QString shown = textIsMarkup ? text : OutsideText::MarkdownText(text);
        return QLatin1Char('[') + shown + suffix + QLatin1String("](") +
               OutsideText::MarkdownURL(OutsideText::Address(url)) + QLatin1Char(')');
    }
    QString tag = QLatin1String("<a href=") + Quoted(OutsideText::Address(url));
    if (!target.isEmpty())
        tag += QLatin1String(" target=") + Quoted(target);
    tag += QLatin1Char('>');
    const QString shown = text.isEmpty() && !fileName.isEmpty() ? fileName : text;
    tag += textIsMarkup ? shown : OutsideText::HTMLText(shown);
    return tag + suffix + QLatin1String("</a>");
}

QString UploadPath(const QString& name, const QJsonValue& rules) {
    if (!name.contains(QLatin1Char('.')))
        return {};
    const QString extension = Extension(name);
    const QJsonObject table = rules.toObject();
    QString fallback;
    // Keys are looked up by number, not in the object's own order, where "10" would sort before
    // "2". The table's size is enough as a bound, since a run of keys from "0" can't be longer.
    for (int k = 0; k < table.size(); ++k) {
        const QString key = QString::number(k);
        if (!table.contains(key))
            break;
        const QJsonValue value = table.value(key);
        if (!value.isObject())
            continue;
        const QJsonObject rule = value.toObject();
        const QString extensions = rule.value(QLatin1String("extensions")).toString();
        const QString path = rule.value(QLatin1String("path")).toString();
        if (extensions == QLatin1String("*")) {
            // Kept aside rather than returned, so a later rule that lists the extension still
            // wins: with "*" to "files" and then "png" to "images", "a.png" goes to "images" and
            // "a.txt" to "files". A later "*" replaces this one.
            fallback = path;
            continue;
        }
        const QStringList pieces = extensions.contains(QLatin1Char(','))
                                       ? extensions.split(QLatin1Char(','))
                                       : QStringList{extensions};
        for (const QString& piece : pieces)
            if (piece.compare(extension, Qt::CaseInsensitive) == 0)
                return path;
    }
    return fallback;
}

// `index` counts from 0. Two files draw at 0 and 1; three to six draw at 0, 2 and, if there is
// one, 3; seven or more draw only at 0.
QString LoopFrame(int count, int index) {
    if (count < 2)
        return {};
    if (index == 0)
        return QStringLiteral("Vorn2");
    if (index == 1 && count == 2)
        return QStringLiteral("Vorn3");
    if (count >= 3 && count <= 6) {
        if (index == 2)
            return QStringLiteral("Vorn3");
        if (index == 3)
            return QStringLiteral("Vorn4");
    }
    return {};
}

std::optional<int> ProgressMaximum(int count) {
    // The maximum equals the last file's index counted from 0, so six files give 5.
    if (count >= 6)
        return count - 1;
    return std::nullopt;
}

} // namespace UploadRules
