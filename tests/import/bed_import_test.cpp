// The names of a bed import: the base name keeps all but the last extension,
// and the readings' keys and shown names.
#include "import/bed_import.h"
#include "import/mch_import_rules.h"

#include <gtest/gtest.h>

namespace bed_import_test {

TEST(BedImport, BaseNamesDropOnlyTheLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/m/Concert.wav", "Concert"},
      {"/m/Concert.7.1.4.wav", "Concert.7.1.4"},
      {"/m/concert.IAMF", "concert"},
      {"/m/Take 3", "Take 3"},
      {"/m/.hidden", ".hidden"},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(importBaseName(path), base) << path;
}

TEST(BedImport, AmbisonicsReadingsAndTheirNames) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"ambi1", 1, "FOA"},      {"ambi2", 2, "HOA2"},    {"ambi3", 3, "HOA3"},
      {"auro11.1", 0, "Auro-3D 11.1"}, {"5.1", 0, "5.1"}, {"ambi", 0, "ambi"},
      {"ambix", 0, "ambix"},
  };
  for (const auto& [key, order, text] : cases) {
    EXPECT_EQ(mchAmbisonicsOrder(key), order) << key;
    EXPECT_EQ(mchChoiceText(key), text) << key;
  }
}

}  // namespace bed_import_test
