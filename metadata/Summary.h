#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The automatic excerpt of the metadata sheet: the entry's HTML is turned into
// plain text, split into sentences and graded once (slow, off the GUI thread);
// each slider step then only picks the best n sentences and tidies them.
namespace Summary {

// The text between the tags, with every tag and comment removed.
QString RemoveHTMLTags(const QString& html);

// The summary source of an entry's HTML: preformatted blocks dropped, tags
// removed, entities decoded, every run of line breaks made one. Line breaks
// come back as carriage returns.
QString SourceText(const QString& html);

// The excerpt made of a summary: one line of text with every run of white
// space made one blank, except that each "..." becomes a line break ("\n");
// no line starts with white space and the whole is trimmed.
QString Tidy(const QString& summary);

// The language code of an interface language: "en_us" gives "en", "ja" "ja".
// The grader uses its word list, or the English one where none is installed.
QString LanguageCode(const QString& interfaceLanguage);

// A text split into sentences (by Unicode sentence boundaries, so "。" ends a
// sentence too) and graded by the Open Text Summarizer.
class GradedText {
public:
    // Slow: splits and grades the whole text.
    GradedText(const QString& text, const QString& language);
    ~GradedText();
    GradedText(const GradedText&) = delete;
    GradedText& operator=(const GradedText&) = delete;

    const QStringList& Sentences() const { return mSentences; }
    // Fast: the n best sentences in text order, joined as they stood.
    QString Summary(int n) const;

private:
    struct Article;
    QStringList mSentences;
    std::unique_ptr<Article> mArticle;
};

// The excerpt of one sheet opening. SetHTML starts cleaning and grading on a
// worker thread; Request(n) delivers the excerpt of level n through the
// callback on the GUI thread, at once when the grading is done, else as soon
// as it is (only the latest request is kept). Level 0 and an empty HTML give
// the empty excerpt at once.
class Summarizer : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(const QString& excerpt)>;
    explicit Summarizer(QObject* parent = nullptr);
    ~Summarizer() override;

    void SetHTML(const QString& html, const QString& language);
    const QString& HTML() const { return mHTML; }
    // Delivers the excerpt of level n; `stillWanted`, when given, is asked again
    // before a late delivery (a request the user has overtaken is dropped).
    void Request(int n, Deliver deliver, std::function<bool()> stillWanted = {});
    // Drops the request still waiting for the grading: nothing is delivered
    // for it (the slider went to 0).
    void Cancel() { mPending.reset(); }
    bool Ready() const { return mGraded != nullptr; }
    // Blocks until the grading of the current HTML is done (tests, benchmarks).
    void WaitForGrading();

private:
    void Take(quint64 generation, const QFuture<std::shared_ptr<GradedText>>& future);

    struct Pending {
        int Level = 0;
        Deliver Callback;
        std::function<bool()> StillWanted;
    };
    QString mHTML;
    quint64 mGeneration = 0;
    std::shared_ptr<GradedText> mGraded;
    std::unique_ptr<Pending> mPending;
    QFuture<std::shared_ptr<GradedText>> mFuture;
    std::unique_ptr<QFutureWatcher<std::shared_ptr<GradedText>>> mWatcher;
};

} // namespace Summary
