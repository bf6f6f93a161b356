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
    QString body;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        body += QLatin1String("<tr>");
        const QStringList& cells = rows.at(r);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const bool header = (r == 0 && headerRow) || (c == 0 && headerColumn);
            const QLatin1String open = header ? QLatin1String("<th>") : QLatin1String("<td>");
            const QLatin1String close = header ? QLatin1String("</th>") : QLatin1String("</td>");
            body += open + encode(cells.at(c)) + close;
        }
        body += QLatin1String("</tr>\n");
    }
    const QString start = summary.isEmpty() ? QStringLiteral("<table>")
                                            : QLatin1String("<table summary=\"") + encode(summary) +
                                                  QLatin1String("\">");
    return start + QLatin1Char('\n') + body + QLatin1String("</table>");
}

} // namespace TableHTML
