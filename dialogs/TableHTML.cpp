#include "dialogs/TableHTML.h"

#include <algorithm>

namespace TableHTML {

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
              const QString& summary, const std::function<QString(const QString&)>& encode) {
    // Text without any of the four characters comes back from the encoding
    // as it is; skipping the call keeps a large table fast.
    auto encoded = [&encode](const QString& text) {
        for (const QChar c : text)
            if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                c == QLatin1Char('"'))
                return encode(text);
        return text;
    };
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
        out += QLatin1String("<table summary=\"") + encoded(summary) + QLatin1String("\">");
    out += QLatin1Char('\n');
    for (qsizetype r = 0; r < rows.size(); ++r) {
        out += QLatin1String("<tr>");
        const QStringList& cells = rows.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const bool header = (r == 0 && headerRow) || (c == 0 && headerColumn);
            out += header ? QLatin1String("<th>") : QLatin1String("<td>");
            out += encoded(cells.at(c));
            out += header ? QLatin1String("</th>") : QLatin1String("</td>");
        }
        out += QLatin1String("</tr>\n");
    }
    out += QLatin1String("</table>");
    return out;
}

} // namespace TableHTML
