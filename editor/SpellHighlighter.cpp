#include "editor/SpellHighlighter.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QTextCharFormat>

#include <hunspell/hunspell.hxx>

namespace {

const QStringList kDictionaryFolders = {QStringLiteral("/usr/share/hunspell"),
                                        QStringLiteral("/usr/share/myspell/dicts")};

// One loaded dictionary per file, shared by every text area while any uses it.
std::shared_ptr<Hunspell> LoadDictionary(const QString& dic) {
    static QMap<QString, std::weak_ptr<Hunspell>> loaded;
    if (auto existing = loaded.value(dic).lock())
        return existing;
    const QString aff = dic.left(dic.size() - 4) + QStringLiteral(".aff");
    auto speller = std::make_shared<Hunspell>(QFile::encodeName(aff).constData(),
                                              QFile::encodeName(dic).constData());
    loaded.insert(dic, speller);
    return speller;
}

// The writing systems of a dictionary's words (Latin for English), read from
// the first few thousand of them. A word written in another one (Japanese in
// an English text) is no word the dictionary can judge. Empty when the words
// cannot be read: then every word is checked.
QSet<QChar::Script> ScriptsOfDictionary(const QString& dic, bool utf8) {
    static QMap<QString, QSet<QChar::Script>> known;
    const auto found = known.constFind(dic);
    if (found != known.constEnd())
        return found.value();
    QSet<QChar::Script> scripts;
    QFile file(dic);
    if (file.open(QIODevice::ReadOnly)) {
        file.readLine(); // the number of words
        for (int read = 0; read < 5000 && !file.atEnd(); ++read) {
            const QByteArray line = file.readLine();
            const QString entry = utf8 ? QString::fromUtf8(line) : QString::fromLatin1(line);
            for (const QChar c : QStringView(entry).left(entry.indexOf(u'/')))
                if (c.isLetter())
                    scripts.insert(c.script());
        }
    }
    scripts.remove(QChar::Script_Common);
    scripts.remove(QChar::Script_Inherited);
    known.insert(dic, scripts);
    return scripts;
}

// Whether a character goes on with a word of this writing system: its own
// letters, and the marks and signs all systems share.
bool SameScript(QChar c, QChar::Script script) {
    const QChar::Script own = c.script();
    return own == script || own == QChar::Script_Common || own == QChar::Script_Inherited;
}

// The part of a text that holds no blank around position at.
bool InsideAddress(const QString& text, int start, int end) {
    int from = start;
    while (from > 0 && !text.at(from - 1).isSpace())
        --from;
    int to = end;
    while (to < text.size() && !text.at(to).isSpace())
        ++to;
    const QStringView chunk = QStringView(text).mid(from, to - from);
    return chunk.contains(QStringLiteral("://")) || chunk.contains(QChar('@')) ||
           chunk.startsWith(QStringLiteral("www."));
}

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    const QString dic = DictionaryFor(QLocale::system().name());
    if (!dic.isEmpty()) {
        mSpeller = LoadDictionary(dic);
        mScripts = ScriptsOfDictionary(dic, mSpeller->get_dict_encoding() == "UTF-8");
    }
}

bool SpellHighlighter::CanJudge(const QString& word) const {
    if (mScripts.isEmpty())
        return true;
    for (const QChar c : word)
        if (c.isLetter() && !mScripts.contains(c.script()))
            return false;
    return true;
}

SpellHighlighter::~SpellHighlighter() = default;

QString SpellHighlighter::DictionaryFor(const QString& localeName) {
    for (const QString& name : {localeName, QStringLiteral("en_US")}) {
        for (const QString& folder : kDictionaryFolders) {
            const QString dic = folder + QChar('/') + name + QStringLiteral(".dic");
            if (!name.isEmpty() && QFileInfo::exists(dic) &&
                QFileInfo::exists(folder + QChar('/') + name + QStringLiteral(".aff")))
                return dic;
        }
    }
    return QString();
}

void SpellHighlighter::SetEnabled(bool enabled) {
    if (mEnabled == enabled)
        return;
    mEnabled = enabled;
    rehighlight();
}

bool SpellHighlighter::IsMisspelled(const QString& word) {
    if (!mSpeller || word.isEmpty() || !CanJudge(word))
        return false;
    const auto known = mKnown.constFind(word);
    if (known != mKnown.constEnd())
        return !known.value();
    const bool correct = mSpeller->spell(word.toStdString());
    mKnown.insert(word, correct);
    return !correct;
}

QStringList SpellHighlighter::Suggestions(const QString& word) {
    QStringList out;
    if (!mSpeller)
        return out;
    for (const std::string& s : mSpeller->suggest(word.toStdString()))
        out << QString::fromStdString(s);
    return out;
}

QList<std::pair<int, int>> SpellHighlighter::MarkupSpans(const QString& line, bool* inFence) {
    QList<std::pair<int, int>> spans;
    const QString trimmed = line.trimmed();
    const bool fence =
        trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
    if (fence)
        *inFence = !*inFence;
    if (fence || *inFence) {
        spans.append({0, int(line.size())});
        return spans;
    }
    static const QRegularExpression markup(
        QStringLiteral("(`+).*?\\1"          // a code span
                       "|<!--.*?(?:-->|$)"   // an HTML comment
                       "|</?[A-Za-z][^<>]*>" // an HTML tag, an autolink
                       "|&(?:#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);" // an entity
                       "|\\]\\([^)\\s]*"                 // a link's or image's destination
                       "|^\\s*\\[[^\\]]+\\]:\\s*\\S+")); // a reference definition
    for (auto it = markup.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        spans.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    return spans;
}

void SpellHighlighter::highlightBlock(const QString& text) {
    bool inFence = previousBlockState() == 1;
    const QList<std::pair<int, int>> skipped = MarkupSpans(text, &inFence);
    setCurrentBlockState(inFence ? 1 : 0);
    if (!mEnabled || !mSpeller)
        return;
    const auto inMarkup = [&skipped](int start, int end) {
        for (const auto& [from, length] : skipped)
            if (start < from + length && end > from)
                return true;
        return false;
    };
    static const QRegularExpression word(
        QStringLiteral("[\\p{L}\\p{M}]+(?:['\\x{2019}][\\p{L}\\p{M}]+)*"));
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wrong.setUnderlineColor(Qt::red);
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int start = int(m.capturedStart());
        const int end = int(m.capturedEnd());
        // A word glued to digits ("3rd", "h264") is not a dictionary word.
        if ((start > 0 && text.at(start - 1).isDigit()) ||
            (end < text.size() && text.at(end).isDigit()))
            continue;
        if (InsideAddress(text, start, end) || inMarkup(start, end))
            continue;
        // Letters of several writing systems run together ("日本語でHelo"):
        // each run of one system is a word of its own.
        for (int from = start; from < end;) {
            const QChar::Script script = text.at(from).script();
            int to = from + 1;
            while (to < end && SameScript(text.at(to), script))
                ++to;
            if (IsMisspelled(text.mid(from, to - from)))
                setFormat(from, to - from, wrong);
            from = to;
        }
    }
}
