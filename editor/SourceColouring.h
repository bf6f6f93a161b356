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
// window. Every change of the area's text starts over.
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

signals:
    void Finished();

private:
    void Slice();
    bool ColourBlock();

    QPointer<QPlainTextEdit> mArea;
    QByteArray mColours;
    int mNext = -1; // the next block to colour; -1: done
    bool mScheduled = false;
};

} // namespace SourceColouring
