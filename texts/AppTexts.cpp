#include "texts/AppTexts.h"

#include "texts/Translations.h"

QString LookupText(const char* key, const char* englishDefault, const QString& language) {
    const QString found = Translations::Find(QLatin1String(key), language);
    if (!found.isNull())
        return found;
    return QString::fromUtf8(englishDefault);
}

#define VORN_TEXT(name, english)                                                                   \
    QString AppTexts::name(const QString& language) {                                             \
        return LookupText("App." #name, english, language);                                       \
    }
#include "texts/TextTable.inc"
#undef VORN_TEXT
