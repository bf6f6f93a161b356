/*
 * Holds the table editor's arithmetic and text building as functions without shared state. Build
 * turns rows of cells into table markup, and AsBlock then adds the line feeds that set it apart
 * from the surrounding text.
 */
#include "dialogs/TableHTML.h"

#include "platform/OutsideText.h"

#include <algorithm>

namespace TableHTML {

// From 500, 12 columns give 600; 25 would give 1250 and are held at 1000.
int PastedWidth(int width, int columns) {
    const int extra = columns > 10 ? (columns - 10) * 50 : 0;
    return std::min(1000, width + extra);
}

std::optional<int> StepUp(int value, int maximum) {
    if (value < maximum)
        return value + 1;
    return std::nullopt;
}

std::optional<int> StepDown(int value) {
    if (value > 1)
        return value - 1;
    return std::nullopt;
}

QString Build(const QList<QStringList>& rows, bool headerRow, bool headerColumn,
              const QString& summary) {
    // An estimate to avoid repeated allocation: 10 for a row's tags and line feed, 9 for a cell's
    // tags. Escaped text may exceed it, and the string then simply grows.
    qsizetype size = 32;
    for (const QStringList& cells : rows) {
        size += 10;
        for (const QString& cell : cells)
            size += cell.size() + 9;
    }
    QString out;
    out.reserve(size + summary.size());
    if (summary.isEmpty())
        out += QLatin1String("<table>");
    else
        out += QLatin1String("<table summary=\"") + OutsideText::HTMLAttribute(summary) +
               QLatin1String("\">");
    out += QLatin1Char('\n');
    for (qsizetype r = 0; r < rows.size(); ++r) {
        out += QLatin1String("<tr>");
        const QStringList& cells = rows.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // With either option set, the top left cell is a header.
            const bool header = (r == 0 && headerRow) || (c == 0 && headerColumn);
            out += header ? QLatin1String("<th>") : QLatin1String("<td>");
            out += OutsideText::HTMLText(cells.at(c));
            out += header ? QLatin1String("</th>") : QLatin1String("</td>");
        }
        out += QLatin1String("</tr>\n");
    }
    out += QLatin1String("</table>");
    return out;
}

namespace {

// The line feeds that make a blank line between the table and a text on one
// side: none when there is no text there, else two less those it already has.
QString Separation(QStringView text, bool before) {
    if (text.isEmpty())
        return {};
    int feeds = 0;
    // Counts line feeds outward from the table, at most two: "a\n" before it gets one more,
    // "a\n\n" none.
    for (int i = 0; i < 2 && i < text.size(); ++i) {
        const QChar c = before ? text.at(text.size() - 1 - i) : text.at(i);
        if (c != QLatin1Char('\n'))
            break;
        ++feeds;
    }
    return QString(2 - feeds, QLatin1Char('\n'));
}

} // namespace

QString AsBlock(const QString& table, QStringView before, QStringView after) {
    return Separation(before, true) + table + Separation(after, false);
}

} // namespace TableHTML
