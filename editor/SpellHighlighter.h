#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

#include <memory>

class Hunspell;

// Spell checking of a text area: misspelled words get a wavy red underline,
// and the context menu offers the dictionary's suggestions. The dictionary is
// Hunspell's for the user's locale, else en_US; with neither installed nothing
// is checked and nothing is reported. Words inside web addresses and mail
// addresses are not checked.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SpellHighlighter(QTextDocument* document);
    ~SpellHighlighter() override;

    bool Available() const { return mSpeller != nullptr; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return mEnabled; }
    bool IsMisspelled(const QString& word);
    QStringList Suggestions(const QString& word);

    // The .dic file of the dictionary for a locale name ("de_DE"), falling
    // back to en_US; empty when neither is installed.
    static QString DictionaryFor(const QString& localeName);

protected:
    void highlightBlock(const QString& text) override;

private:
    std::shared_ptr<Hunspell> mSpeller;
    QHash<QString, bool> mKnown;
    bool mEnabled = true;
};
