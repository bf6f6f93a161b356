/*
 * Turns a page layout into one line of text and back, and prints plain text by laying it out as a
 * document and painting it page by page. Encoding and decoding share one table of unit names, and
 * decoding refuses the whole text at the first part it cannot accept instead of filling in
 * defaults. Printing never reads that text: it takes the page from the printer, so a layout has to
 * be set there beforehand.
 */
#include "editor/TextPrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStringList>
#include <QTextDocument>

namespace TextPrinting {

namespace {

struct UnitName {
    QPageLayout::Unit Unit;
    const char* Name;
};
constexpr UnitName kUnits[] = {{QPageLayout::Millimeter, "mm"}, {QPageLayout::Point, "pt"},
                               {QPageLayout::Inch, "in"},       {QPageLayout::Pica, "pc"},
                               {QPageLayout::Didot, "dd"},      {QPageLayout::Cicero, "cc"}};

std::optional<QPageSize> PageSizeFromKey(const QString& key) {
    if (key.startsWith(QStringLiteral("custom:"))) {
        // "custom:200x300" leaves "200" and "300"; value() yields an empty string for a missing
        // half, which fails the conversion instead of reading out of range.
        const QStringList wh = key.mid(7).split(QChar('x'));
        bool okW = false, okH = false;
        const double w = wh.value(0).toDouble(&okW), h = wh.value(1).toDouble(&okH);
        if (wh.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
            return std::nullopt;
        // Qt matches sizes loosely here by default, so dimensions close to a standard paper come
        // back with that paper's id, not Custom.
        return QPageSize(QSizeF(w, h), QPageSize::Point);
    }
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto pageId = static_cast<QPageSize::PageSizeId>(id);
        if (pageId != QPageSize::Custom && QPageSize::key(pageId) == key)
            return QPageSize(pageId);
    }
    return std::nullopt;
}

} // namespace

QString EncodePageSetup(const QPageLayout& layout) {
    const QPageSize size = layout.pageSize();
    const QString sizeKey = size.id() == QPageSize::Custom
                                ? QStringLiteral("custom:%1x%2")
                                      .arg(size.size(QPageSize::Point).width())
                                      .arg(size.size(QPageSize::Point).height())
                                : QPageSize::key(size.id());
    QString unit = QStringLiteral("mm");
    for (const UnitName& u : kUnits)
        if (u.Unit == layout.units())
            unit = QString::fromLatin1(u.Name);
    const QMarginsF m = layout.margins();
    return QStringLiteral("size=%1;orientation=%2;margins=%3,%4,%5,%6;units=%7")
        .arg(sizeKey, layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                     : QStringLiteral("portrait"))
        .arg(m.left())
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom())
        .arg(unit);
}

std::optional<QPageLayout> DecodePageSetup(const QString& text) {
    QHash<QString, QString> fields;
    for (const QString& part : text.split(QChar(';'), Qt::SkipEmptyParts)) {
        const int eq = int(part.indexOf(QChar('=')));
        if (eq <= 0)
            return std::nullopt;
        // A repeated name keeps its last value, and unknown names are ignored; a missing one reads
        // as empty below and is refused.
        fields.insert(part.left(eq), part.mid(eq + 1));
    }
    const auto size = PageSizeFromKey(fields.value(QStringLiteral("size")));
    const QString orientation = fields.value(QStringLiteral("orientation"));
    const QStringList margins = fields.value(QStringLiteral("margins")).split(QChar(','));
    std::optional<QPageLayout::Unit> unit;
    for (const UnitName& u : kUnits)
        if (fields.value(QStringLiteral("units")) == QLatin1String(u.Name))
            unit = u.Unit;
    if (!size || !unit || margins.size() != 4 ||
        (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape")))
        return std::nullopt;
    double m[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        m[i] = margins.at(i).toDouble(&ok);
        if (!ok || m[i] < 0)
            return std::nullopt;
    }
    QPageLayout layout(*size,
                       orientation == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait,
                       QMarginsF(m[0], m[1], m[2], m[3]), *unit);
    if (!layout.isValid())
        return std::nullopt;
    return layout;
}

PrintResult PrintPlainText(QPrinter& printer, const QString& text, QFont font) {
    PrintResult result;
    // A font sized in pixels reports a point size of -1 and the reverse, so only a font with
    // neither gets the default.
    if (font.pointSizeF() <= 0 && font.pixelSize() <= 0)
        font.setPointSize(12);
    QPainter painter;
    if (!painter.begin(&printer))
        return result;
    result.Started = true;

    QTextDocument document;
    // Measures the text at the printer's resolution; with screen metrics, lines and pages would
    // break in the wrong places.
    document.documentLayout()->setPaintDevice(&printer);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setPlainText(text);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const QSizeF pageSize(page.width(), page.height());
    document.setPageSize(pageSize);

    result.Pages = document.pageCount();
    for (int i = 0; i < result.Pages; ++i) {
        // begin() has already opened the first page.
        if (i > 0)
            printer.newPage();
        painter.save();
        // With pages 1000 high, page index 2 shifts up by 2000, so the strip from 2000 to 3000
        // lands on the sheet. Without save and restore the shifts would add up.
        painter.translate(0, -i * pageSize.height());
        document.drawContents(
            &painter, QRectF(0, i * pageSize.height(), pageSize.width(), pageSize.height()));
        painter.restore();
    }
    painter.end();
    return result;
}

} // namespace TextPrinting
