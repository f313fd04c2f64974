#include "motion/pattern_texts.h"

#include "app/lang.h"

namespace {

QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

QString patternNameKey(std::string_view id) { return QStringLiteral("pattern.") + utf8(id); }

QString patternGroupKey(std::string_view group) { return QStringLiteral("pattern.group.") + utf8(group).toLower(); }

QString patternName(std::string_view id) { return localized(patternNameKey(id)); }

QString patternGroupLabel(std::string_view group) { return localized(patternGroupKey(group)); }
