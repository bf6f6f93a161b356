#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QPlainTextEdit;

// The colours of the HTML source view. Every character starts white; a tag
// (a "<" up to the first ">" before the next "<") is yellow; every double
// quote is pink; every "<" and ">" is cyan. Later rules win, so a tag ends up
// with cyan brackets, a yellow body and pink quotes. Nothing else (comments,
// entities, attribute names) has a colour of its own.
namespace SourceColouring {

enum Colour : char { White = 'W', Tag = 'Y', Quote = 'P', Bracket = 'C' };

// One colour letter per character of `text`.
QByteArray Colours(const QString& text);
QColor ColourOf(char colour);

// Colours a read-only text area's text block by block, a slice of blocks per
// turn of the event loop, so that colouring a long source never stalls the
// window. A change colours again only what it can have changed: from the last
// "<" before it (a tag may begin there) to the first "<" after it (every "<"
// begins a piece of its own, so what follows is coloured as it was). Text
// set anew, or a change that cannot be followed, starts over.
class Colourer : public QObject {
    Q_OBJECT
public:
    explicit Colourer(QPlainTextEdit* area);
    // Starts over with the area's current text.
    void Restart();
    // True while blocks are still to be coloured.
    bool Busy() const { return mNext >= 0; }
    // Colours all remaining blocks now (tests, printing).
    void Finish();
    // How many blocks were coloured since the last change began.
    int Coloured() const { return mColoured; }

signals:
    void Finished();

private:
    void Changed(int from, int removed, int added);
    void Colour(int firstBlock, int lastBlock);
    void Slice();
    bool ColourBlock();

    QPointer<QPlainTextEdit> mArea;
    QString mText; // the area's text as last followed
    QByteArray mColours;
    int mNext = -1; // the next block to colour; -1: done
    int mLast = -1; // the last block to colour
    int mColoured = 0;
    bool mScheduled = false;
};

} // namespace SourceColouring
