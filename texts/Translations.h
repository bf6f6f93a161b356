#pragma once

#include <QString>

// Translations beside the English defaults: one JSON file per language in the
// resources folder ("translations/<language>.json", an object from key to
// text). The current language follows the user's locale.
namespace Translations {

// The translation stored under key for language (empty: the current
// language), or a null string when there is none.
QString Find(const QString& key, const QString& language);

// The current language code, as the locale names it ("ja", "de", "en_us").
QString CurrentLanguage();

// Forget what was loaded and, when folder is not empty, read translations from
// that folder instead of the resources folder (tests use this).
void Reset(const QString& folder = QString());

} // namespace Translations
