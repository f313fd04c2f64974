/*
 * Holds the fixed list of language choices and checks a code against it by exact comparison.
 * "system" is an entry too and passes the check, so callers must handle it separately.
 */
#include "app/languages.h"

#include <algorithm>

// The count is part of the type and is repeated in the header; entries fewer than the count would
// leave null pointers at the end.
const std::array<TALVENLanguage, 25> talvenLanguages = {{
    {"system", "System"},
    {"ar", "العربية"},
    {"ca", "Català"},
    {"de", "Deutsch"},
    {"en", "English"},
    {"es", "Español"},
    {"es-419", "Español (Latinoamérica)"},
    {"fr", "Français"},
    {"hi", "हिन्दी"},
    {"id", "Bahasa Indonesia"},
    {"it", "Italiano"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"nb", "Norsk bokmål"},
    {"nl", "Nederlands"},
    {"pl", "Polski"},
    {"pt-BR", "Português (Brasil)"},
    {"pt-PT", "Português (Portugal)"},
    {"ru", "Русский"},
    {"sv", "Svenska"},
    {"tr", "Türkçe"},
    {"uk", "Українська"},
    {"vi", "Tiếng Việt"},
    {"zh-Hans", "简体中文"},
    {"zh-Hant", "繁體中文"},
}};

bool isOfferedLanguage(const QString& code) {
  return std::any_of(talvenLanguages.begin(), talvenLanguages.end(),
                     [&](const TALVENLanguage& language) { return code == QLatin1String(language.code); });
}
