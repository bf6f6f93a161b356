#include "editor/SourceColouring.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace SourceColouring {

QByteArray Colours(const QString& text) {
    const qsizetype n = text.size();
    QByteArray colours(n, White);
    // Tags: each "<" through the first ">" that follows it before the next "<".
    for (qsizetype i = 0; i < n; ++i) {
        if (text.at(i) != QLatin1Char('<'))
            continue;
        qsizetype j = i + 1;
        while (j < n && text.at(j) != QLatin1Char('<') && text.at(j) != QLatin1Char('>'))
            ++j;
        if (j < n && text.at(j) == QLatin1Char('>')) {
            std::fill(colours.begin() + i, colours.begin() + j + 1, char(Tag));
            i = j;
        } else {
            i = j - 1; // the next "<" starts its own piece
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            colours[i] = Quote;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            colours[i] = Bracket;
    }
    return colours;
}

QColor ColourOf(char colour) {
    switch (colour) {
    case Tag:
        return QColor(224, 219, 116);
    case Quote:
        return QColor(255, 155, 255);
    case Bracket:
        return QColor(155, 255, 255);
    default:
        return QColor(255, 255, 255);
    }
}

Colourer::Colourer(QPlainTextEdit* area) : QObject(area), mArea(area) {
    connect(area, &QPlainTextEdit::textChanged, this, &Colourer::Restart);
}

void Colourer::Restart() {
    if (!mArea)
        return;
    mColours = Colours(mArea->toPlainText());
    mNext = 0;
    if (!mScheduled) {
        mScheduled = true;
        QTimer::singleShot(0, this, &Colourer::Slice);
    }
}

void Colourer::Finish() {
    while (ColourBlock()) {
    }
}

void Colourer::Slice() {
    mScheduled = false;
    // About a quarter of a frame per turn; the rest of the turn is the window's.
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < 4'000'000) {
        if (!ColourBlock())
            return;
    }
    mScheduled = true;
    QTimer::singleShot(0, this, &Colourer::Slice);
}

// Colours block mNext; false when none was left.
bool Colourer::ColourBlock() {
    if (!mArea || mNext < 0)
        return false;
    QTextDocument* document = mArea->document();
    const QTextBlock block = document->findBlockByNumber(mNext);
    if (!block.isValid()) {
        mNext = -1;
        emit Finished();
        return false;
    }
    QList<QTextLayout::FormatRange> ranges;
    const int start = block.position();
    const int length = block.length() - 1; // without the block separator
    for (int i = 0; i < length;) {
        const char colour = start + i < mColours.size() ? mColours.at(start + i) : char(White);
        int j = i + 1;
        while (j < length && start + j < mColours.size() && mColours.at(start + j) == colour)
            ++j;
        if (colour != White) {
            QTextLayout::FormatRange range;
            range.start = i;
            range.length = j - i;
            range.format.setForeground(ColourOf(colour));
            ranges.append(range);
        }
        i = j;
    }
    if (QTextLayout* layout = block.layout()) {
        if (!ranges.isEmpty() || !layout->formats().isEmpty()) {
            layout->setFormats(ranges);
            document->markContentsDirty(start, block.length());
        }
    }
    ++mNext;
    return true;
}

} // namespace SourceColouring
