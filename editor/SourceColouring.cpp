#include "editor/SourceColouring.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <limits>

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
    connect(area->document(), &QTextDocument::contentsChange, this, &Colourer::Changed);
}

void Colourer::Restart() {
    if (!mArea)
        return;
    mText = mArea->toPlainText();
    mColours = Colours(mText);
    Colour(0, std::numeric_limits<int>::max());
}

void Colourer::Changed(int from, int removed, int added) {
    if (!mArea)
        return;
    QTextDocument* document = mArea->document();
    const qsizetype length = document->characterCount() - 1;
    // Text set anew counts the document's last separator as well.
    if (from < 0 || from > mText.size() - removed || mText.size() - removed + added != length ||
        from + added > length) {
        Restart();
        return;
    }
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(from + added, QTextCursor::KeepAnchor);
    const QString piece =
        cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (piece.size() != added) {
        Restart();
        return;
    }
    mText.replace(from, removed, piece);
    const qsizetype shift = added - removed;
    // What lies before the last "<" ahead of the change, and from the first
    // "<" after it, keeps its colours (the latter moved with the change).
    const qsizetype start =
        from > 0 ? std::max<qsizetype>(mText.lastIndexOf(QLatin1Char('<'), from - 1), 0) : 0;
    qsizetype end = mText.indexOf(QLatin1Char('<'), from + added);
    if (end < 0)
        end = mText.size();
    mColours =
        mColours.left(start) + Colours(mText.mid(start, end - start)) + mColours.mid(end - shift);
    const int first = document->findBlock(int(start)).blockNumber();
    // The block after an inserted line break is a new one, without colours.
    const int last =
        document
            ->findBlock(
                int(std::min<qsizetype>(std::max<qsizetype>(end, from + added + 1), length)))
            .blockNumber();
    // A slice still to be coloured goes on to the end.
    if (Busy())
        Colour(std::min(first, mNext), std::numeric_limits<int>::max());
    else
        Colour(first, last < 0 ? std::numeric_limits<int>::max() : last);
}

void Colourer::Colour(int firstBlock, int lastBlock) {
    mNext = firstBlock;
    mLast = lastBlock;
    mColoured = 0;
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
    if (!block.isValid() || mNext > mLast) {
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
    ++mColoured;
    return true;
}

} // namespace SourceColouring
