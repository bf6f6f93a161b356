#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// Looks a text up by its key for a language: the translation stored under the
// key, or the English default when there is none. The empty language code
// stands for the current language. A translation that does not hold the same
// placeholders ("[_1]" to "[_4]") as the English default is not used, so a
// caller's value always finds its place.
QString LookupText(const char* key, const char* englishDefault,
                   const QString& language = QString());

// Every localizable text of VORN as a class-wide getter named after it:
// AppTexts::kButtonCancel() returns the text of the key "App.kButtonCancel" in
// the current language. App derives from this class, so App::kButtonCancel()
// reads the same.
struct AppTexts {
#define VORN_TEXT(name, english) static QString name(const QString& language = QString());
#include "texts/TextTable.inc"
#undef VORN_TEXT
};

namespace Texts {

struct TextInfo {
    const char* name;    // "kButtonCancel"; the key is "App." followed by it
    const char* english; // the English default, UTF-8
};

// Every localizable text, in table order.
const QList<TextInfo>& All();

// A window title with the blog it belongs to: "List Entries - My Blog"; the
// title alone while the blog's name is not known.
QString WithBlogName(const QString& title, const QString& blogName);

// A kind of network failure as the server exchanges name it in English
// ("Connection refused", "Timed out", "Host not found", "Not an http or https
// address", "Too many redirects"), in the current language; any other text (Qt's
// own error text) as it is. Safe on any thread.
QString NetworkFailureText(const QString& kind);

// How the answer of a request that may have reached the server was lost, as
// one sentence: the connection timed out or closed (with the kind of
// failure) before the answer came, the answer was cut short, a page came
// that is no answer of the server's (its HTTP status), or nothing readable
// came. `reply` is the Data API client's unknown-error object
// ({"error": {"network": ..., "status": ...}}).
QString UnansweredReason(const QJsonObject& reply);

// Joining texts into one message, so no stop is doubled or missing where
// they meet. A sentence without its closing full stop ("." or "。"): for a
// sentence that goes on with a detail after it.
QString WithoutStop(const QString& sentence);
// A text that goes before another sentence, ending in a stop: the text
// (trimmed) with "." added when it ends in no ".", "!", "?", "。", "！" or "？".
QString AsSentence(const QString& text);

} // namespace Texts
