#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

#include <memory>
#include <utility>

class Hunspell;

// Spell checking of a text area: misspelled words get a wavy red underline,
// and the context menu offers the dictionary's suggestions. The dictionary is
// Hunspell's for the user's locale, else en_US; with neither installed nothing
// is checked and nothing is reported. Only prose is checked: not HTML tags and
// entities, code spans and fenced code blocks, link destinations, nor words
// inside web and mail addresses, and no word in a writing system the
// dictionary has no words in.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SpellHighlighter(QTextDocument* document);
    ~SpellHighlighter() override;

    bool Available() const { return mSpeller != nullptr; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return mEnabled; }
    // A word in a writing system the dictionary has no words in (Japanese
    // beside an English dictionary) is never misspelled: it is not checked.
    bool IsMisspelled(const QString& word);
    QStringList Suggestions(const QString& word);

    // The .dic file of the dictionary for a locale name ("de_DE"), falling
    // back to en_US; empty when neither is installed.
    static QString DictionaryFor(const QString& localeName);

    // The stretches of one line that are no prose, as start and length: HTML
    // tags, comments and entities, code spans, link and image destinations and
    // reference definitions; the whole line inside a fenced code block (``` or
    // ~~~) and on its fences. `inFence` carries the block from line to line.
    static QList<std::pair<int, int>> MarkupSpans(const QString& line, bool* inFence);

protected:
    void highlightBlock(const QString& text) override;

private:
    bool CanJudge(const QString& word) const;

    std::shared_ptr<Hunspell> mSpeller;
    QSet<QChar::Script> mScripts; // the writing systems of the dictionary's words
    QHash<QString, bool> mKnown;
    bool mEnabled = true;
};
