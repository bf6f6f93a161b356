// The Open Text Summarizer's header needs <cstdio> first.
#include <cstdio>

#include <ots/libots.h>

#include "metadata/Summary.h"
#include "texts/HtmlEntities.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QThreadPool>

namespace Summary {

namespace {

// The one line-break mark used inside these functions: the patterns below look only for it, so
// text goes through ToCR before they run.
const QChar kCR(13);

// Line breaks of any kind as one carriage return each.
QString ToCR(QString text) {
    // The pair has to go first; with the line feeds replaced first, "\r\n" would end up as two
    // carriage returns.
    text.replace(QStringLiteral("\r\n"), QString(kCR));
    text.replace(QLatin1Char('\n'), kCR);
    return text;
}

QString ReplaceAll(QString text, const QRegularExpression& pattern, const QString& with) {
    return text.replace(pattern, with);
}

const QRegularExpression& CRRun() {
    static const QRegularExpression pattern(QStringLiteral("\\r{1,}"));
    return pattern;
}

// The grader keeps no state between articles, but its word lists are read
// through libxml2; one grading at a time keeps that out of harm's way.
QMutex& GradingLock() {
    static QMutex lock;
    return lock;
}

} // namespace

QString RemoveHTMLTags(const QString& html) {
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The character after "<" must be able to open a tag, so "a < b" stays in the text.
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z/!?][^>]*>"));
    // Comments go before tags: in "<!-- a > b -->" the tag pattern would stop at the first ">" and
    // leave " b -->" behind.
    return ReplaceAll(ReplaceAll(html, comment, QString()), tag, QString());
}

QString SourceText(const QString& html) {
    static const QRegularExpression pre(QStringLiteral("<pre.*?pre>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    // Preformatted blocks have to go while their tags still mark them out.
    QString t = ReplaceAll(ToCR(html), pre, QString());
    // Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" stays as text
    // instead of being removed as a tag.
    t = Texts::DecodeHTMLEntities(RemoveHTMLTags(t));
    return ReplaceAll(ToCR(t), CRRun(), QString(kCR));
}

QString Tidy(const QString& summary) {
    static const QRegularExpression space(QStringLiteral("\\s{1,}"));
    static const QRegularExpression crSpace(QStringLiteral("\\r\\s{1,}"));
    QString t = ReplaceAll(ToCR(summary), CRRun(), QString(kCR));
    t = t.trimmed();
    // This also turns the remaining carriage returns into blanks, so from here on a carriage
    // return can only come from "...". "One.\r\rTwo... three" becomes "One. Two... three", then
    // "One. Two\r three", and ends as "One. Two\nthree".
    t = ReplaceAll(t, space, QStringLiteral(" "));
    t = ReplaceAll(t, CRRun(), QString());
    t.replace(QStringLiteral("..."), QString(kCR));
    t = ReplaceAll(t, crSpace, QString(kCR));
    t = t.trimmed();
    t = ReplaceAll(t, CRRun(), QString(kCR));
    t.replace(kCR, QLatin1Char('\n'));
    return t;
}

QString LanguageCode(const QString& interfaceLanguage) {
    QString code = interfaceLanguage.trimmed().toLower();
    // Cuts at the first separator, whichever it is: "pt-BR.UTF-8" gives "pt".
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[_\\-.@]")));
    if (cut >= 0)
        code.truncate(cut);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

// ---- GradedText ----

struct GradedText::Article {
    OtsArticle* Doc = nullptr;
    mutable QMutex Lock; // selection marks the article's lines
    ~Article() {
        if (Doc)
            ots_free_article(Doc);
    }
};

// Each sentence that is not blank is stored twice: as text in mSentences and as a line of words in
// the article, tied together by its index. Grading runs once at the end, when all words are
// counted.
GradedText::GradedText(const QString& text, const QString& language)
    : mArticle(std::make_unique<Article>()) {
    QMutexLocker grading(&GradingLock());
    mArticle->Doc = ots_new_article();
    OtsArticle* doc = mArticle->Doc;
    // Asking the library for a list it does not have makes libxml2 complain
    // on the standard error; look first.
    QString code = LanguageCode(language);
    if (!QFileInfo::exists(QStringLiteral(VORN_OTS_DICTIONARIES "/") + code +
                           QStringLiteral(".xml")))
        code = QStringLiteral("en");
    const QByteArray name = code.toUtf8();
    ots_load_xml_dictionary(doc, reinterpret_cast<const unsigned char*>(name.constData()));

    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = sentences.toNextBoundary();
        // No further boundary: the rest of the text becomes the last piece, which also guarantees
        // that the loop ends.
        if (end < 0 || end <= start)
            end = text.size();
        const QString sentence = text.mid(start, end - start);
        start = end;
        if (sentence.trimmed().isEmpty())
            continue;
        OtsSentence* line = ots_append_line(doc);
        // The index is taken before the append, so the first sentence gets 0; Summary uses it to
        // find the text again.
        line->user_data = reinterpret_cast<void*>(quintptr(mSentences.size()));
        mSentences.append(sentence);

        QTextBoundaryFinder words(QTextBoundaryFinder::Word, sentence);
        qsizetype from = 0;
        while (from < sentence.size()) {
            // Must be read before toNextBoundary moves on, as it describes the start of this
            // piece. Blanks and punctuation do not start a word and are skipped.
            const bool startsWord =
                words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem);
            qsizetype to = words.toNextBoundary();
            if (to < 0 || to <= from)
                to = sentence.size();
            if (startsWord) {
                // Lower case makes "The" and "the" count as the same word.
                const QByteArray word = sentence.mid(from, to - from).toLower().toUtf8();
                const auto* bytes = reinterpret_cast<const unsigned char*>(word.constData());
                ots_append_word(line, bytes);
                ots_add_wordstat(doc, bytes);
            }
            from = to;
        }
    }
    if (!mSentences.isEmpty())
        ots_grade_doc(doc);
}

// Defined here because the unique_ptr can only delete an Article where that type is complete.
GradedText::~GradedText() = default;

QString GradedText::Summary(int n) const {
    if (n <= 0 || mSentences.isEmpty())
        return QString();
    QMutexLocker lock(&mArticle->Lock);
    OtsArticle* doc = mArticle->Doc;
    // The marks of the previous call are still on the lines; without clearing them, a step from 5
    // down to 2 could still return the earlier sentences.
    for (GList* item = doc->lines; item; item = item->next)
        static_cast<OtsSentence*>(item->data)->selected = FALSE;
    ots_highlight_doc_lines(doc, n);
    QString out;
    // Sentences need no separator, since each kept the white space that followed it.
    for (GList* item = doc->lines; item; item = item->next) {
        const auto* line = static_cast<const OtsSentence*>(item->data);
        if (line->selected)
            out += mSentences.at(qsizetype(reinterpret_cast<quintptr>(line->user_data)));
    }
    return out;
}

// ---- Summarizer ----

Summarizer::Summarizer(QObject* parent) : QObject(parent) {}

Summarizer::~Summarizer() = default;

// A request still waiting is kept and will be answered from the new text. A worker already running
// is not stopped; its result is simply no longer used.
void Summarizer::SetHTML(const QString& html, const QString& language) {
    mHTML = html;
    ++mGeneration;
    mGraded.reset();
    mWatcher.reset();
    mFuture = {};
    if (html.isEmpty())
        return;
    // Shared because a QPromise can only be moved, while the task given to the pool holds it by
    // copy.
    auto promise = std::make_shared<QPromise<std::shared_ptr<GradedText>>>();
    mFuture = promise->future();
    promise->start();
    // The task captures copies and not this, so the summarizer may be destroyed while grading
    // still runs.
    QThreadPool::globalInstance()->start([promise, html, language] {
        promise->addResult(std::make_shared<GradedText>(SourceText(html), language));
        promise->finish();
    });
    mWatcher = std::make_unique<QFutureWatcher<std::shared_ptr<GradedText>>>();
    const quint64 generation = mGeneration;
    // Connected before setFuture, so that a grading that finishes quickly is not missed.
    connect(mWatcher.get(), &QFutureWatcherBase::finished, this,
            [this, generation] { Take(generation, mFuture); });
    mWatcher->setFuture(mFuture);
}

// Reached from the watcher and from WaitForGrading; whichever comes second finds mGraded set and
// does nothing. An outdated generation or a future without a result is ignored too.
void Summarizer::Take(quint64 generation, const QFuture<std::shared_ptr<GradedText>>& future) {
    if (generation != mGeneration || mGraded || future.resultCount() == 0)
        return;
    mGraded = future.result();
    if (!mPending)
        return;
    // Moved out before the callback runs, so the callback can call Request again without
    // destroying the request being served.
    const std::unique_ptr<Pending> pending = std::move(mPending);
    if (!pending->StillWanted || pending->StillWanted())
        pending->Callback(Tidy(mGraded->Summary(pending->Level)));
}

void Summarizer::Request(int n, Deliver deliver, std::function<bool()> stillWanted) {
    if (mHTML.isEmpty() || n <= 0) {
        // An older waiting request must go, or its late delivery would replace this newer excerpt.
        mPending.reset();
        deliver(Tidy(QString()));
        return;
    }
    if (mGraded) {
        mPending.reset();
        deliver(Tidy(mGraded->Summary(n)));
        return;
    }
    mPending = std::make_unique<Pending>(Pending{n, std::move(deliver), std::move(stillWanted)});
}

void Summarizer::WaitForGrading() {
    if (mGraded || mFuture.isCanceled() || mHTML.isEmpty())
        return;
    mFuture.waitForFinished();
    // The watcher reports through the event loop, which has not run during the wait, so the result
    // is taken directly here.
    Take(mGeneration, mFuture);
}

} // namespace Summary
