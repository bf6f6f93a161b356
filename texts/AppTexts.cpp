/*
 * Supplies the program's texts in a requested language, with built-in English as the fallback, and
 * composes messages from them. One table is expanded twice under different definitions of
 * VORN_TEXT, giving an accessor per entry and a list of the same entries, so the two stay in step.
 * Network failures come in as fixed English words, which are matched here and exchanged for
 * readable texts.
 */
#include "texts/AppTexts.h"

#include "texts/Translations.h"

namespace {
// Compares how often each mark occurs, not where, so a translation may reorder "[_1] of [_2]" as
// "[_2]: [_1]" but may not drop or repeat a mark.
bool SamePlaceholders(const QString& translation, const QString& english) {
    static const char* const kPlaceholders[] = {"[_1]", "[_2]", "[_3]", "[_4]"};
    for (const char* placeholder : kPlaceholders) {
        const QLatin1String mark(placeholder);
        if (translation.count(mark) != english.count(mark))
            return false;
    }
    return true;
}
} // namespace

QString LookupText(const char* key, const char* englishDefault, const QString& language) {
    const QString english = QString::fromUtf8(englishDefault);
    const QString found = Translations::Find(QLatin1String(key), language);
    // Tests for null rather than empty, so an empty but non-null translation still counts as
    // found.
    if (!found.isNull() && SamePlaceholders(found, english))
        return found;
    return english;
}

// The entry name becomes part of the lookup key, so renaming an entry in the table also detaches
// its existing translations.
#define VORN_TEXT(name, english)                                                                   \
    QString AppTexts::name(const QString& language) {                                              \
        return LookupText("App." #name, english, language);                                        \
    }
#include "texts/TextTable.inc"
#undef VORN_TEXT

namespace Texts {

const QList<TextInfo>& All() {
    static const QList<TextInfo> all = {
#define VORN_TEXT(name, english) {#name, english},
#include "texts/TextTable.inc"
#undef VORN_TEXT
    };
    return all;
}

QString WithBlogName(const QString& title, const QString& blogName) {
    const QString name = blogName.trimmed();
    return name.isEmpty() ? title : title + QStringLiteral(" - ") + name;
}

// Matching is exact and case-sensitive; an unknown kind comes back unchanged.
QString NetworkFailureText(const QString& kind) {
    const struct {
        const char* Kind;
        QString (*Text)(const QString&);
    } kinds[] = {{"Connection refused", &AppTexts::kNetworkConnectionRefused},
                 {"Timed out", &AppTexts::kNetworkTimedOut},
                 {"Host not found", &AppTexts::kNetworkHostNotFound},
                 {"Not an http or https address", &AppTexts::kNetworkNotWebAddress},
                 {"Too many redirects", &AppTexts::kNetworkTooManyRedirects},
                 {"Cancelled", &AppTexts::kNetworkCancelled},
                 {"Cut short", &AppTexts::kNetworkCutShort},
                 {"Error page", &AppTexts::kNetworkErrorPage}};
    for (const auto& known : kinds)
        if (kind == QLatin1String(known.Kind))
            return known.Text(QString());
    return kind;
}

// A missing or non-object "error" reads as an empty object and ends at the no-answer text. With no
// network word, a status such as 503 is put into the error page text.
QString UnansweredReason(const QJsonObject& reply) {
    const QJsonObject error = reply.value(QLatin1String("error")).toObject();
    const QString network = error.value(QLatin1String("network")).toString();
    if (network == QLatin1String("Timed out"))
        return AppTexts::kUnansweredTimedOut();
    if (network == QLatin1String("Cut short"))
        return AppTexts::kUnansweredCutShort();
    if (network.isEmpty()) {
        const QJsonValue status = error.value(QLatin1String("status"));
        if (status.isDouble() || status.isString())
            return AppTexts::kNetworkErrorPage().replace(QLatin1String("[_1]"),
                                                         status.toVariant().toString());
        return AppTexts::kUnansweredNoAnswer();
    }
    return AppTexts::kUnansweredClosed().replace(QLatin1String("[_1]"),
                                                 NetworkFailureText(network));
}

QString WithoutStop(const QString& sentence) {
    // Removes one stop at most: "Wait..." becomes "Wait..".
    if (sentence.endsWith(QLatin1Char('.')) || sentence.endsWith(QChar(0x3002)))
        return sentence.chopped(1);
    return sentence;
}

QString AsSentence(const QString& text) {
    const QString trimmed = text.trimmed();
    static const QString stops = QStringLiteral(".!?\u3002\uFF01\uFF1F");
    // The empty check must come first, because back() needs at least one character.
    if (trimmed.isEmpty() || stops.contains(trimmed.back()))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

} // namespace Texts
