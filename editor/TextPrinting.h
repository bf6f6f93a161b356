#pragma once

#include <QFont>
#include <QPageLayout>
#include <QString>

#include <optional>

class QPrinter;

// Printing the Markdown source of a text area, and the text form in which the
// editor and the application keep a confirmed page setup.
namespace TextPrinting {

// "size=A4;orientation=portrait;margins=10,10,10,10;units=mm": the paper (its
// Qt key, or "custom:<width>x<height>" in points), orientation and margins.
QString EncodePageSetup(const QPageLayout& layout);
// None for an empty or damaged text.
std::optional<QPageLayout> DecodePageSetup(const QString& text);

struct PrintResult {
    bool Started = false; // false: the printer could not be started
    int Pages = 0;
};

// The whole text in one font, wrapped at the printable width and filling the
// printable height page after page, from the top-left corner; no header,
// footer, page number or margin of its own. A font without a size prints at
// 12 points.
PrintResult PrintPlainText(QPrinter& printer, const QString& text, QFont font);

} // namespace TextPrinting
