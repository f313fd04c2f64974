#pragma once
// The text of a localisation key in the user's language, as UTF-8 bytes.
#include "core/localized_text.h"

#include <string>

inline std::string localizedUtf8(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }
