#include "import/adm_category.h"

#include <QString>

#include <array>
#include <initializer_list>

namespace {

struct KeywordGroup {
  std::initializer_list<const char*> keywords;  // lower case
  const char* category;
};

// In the order they are tested: a name with keywords of two groups takes the
// earlier group ("Bass Guitar" is bass, "HH Reverse" drums). "crash" is an
// effect here, not a drum.
const std::array<KeywordGroup, 8> kGroups{{
    {{"vox", "vocal"}, "Vocals"},
    {{"bass"}, "Bass"},
    {{"guitar", "gtr"}, "Guitar"},
    {{"horn", "brass", "trumpet"}, "Brass"},
    {{"string"}, "Strings"},
    {{"piano", "key"}, "Keys"},
    {{"kick", "snare", "hh", "hat", "clap", "shaker", "conga", "perc", "tom", "tambou", "block", "bell"}, "Drums"},
    {{"reverse", "riser", "crash", "fx", "rvb", "echo", "stab"}, "FX"},
}};

}  // namespace

std::string admCategoryForName(std::string_view name, std::string_view kind) {
  if (kind == "bed") return "Bed";
  const QString lower = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
  for (const KeywordGroup& group : kGroups)
    for (const char* keyword : group.keywords)
      if (lower.contains(QLatin1StringView(keyword))) return group.category;
  return "Object";
}
