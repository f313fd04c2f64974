// The name classifier of import rows and the rows' fresh ids.
#include "import/adm_category.h"
#include "project/adm_class.h"
#include "project/ids.h"

#include <gtest/gtest.h>

#include <regex>

namespace adm_category_test {

namespace {

TEST(AdmCategory, KeywordGroupsInTheirOrder) {
  struct Case {
    const char* name;
    const char* kind;
    const char* category;
  };
  const Case cases[] = {
      {"Lead VOX", "object", "Vocals"},
      {"Bass Guitar", "object", "Bass"},          // bass comes before guitar
      {"Keyboard Strings", "object", "Strings"},  // strings before keys
      {"Crash Cymbal", "object", "FX"},           // crash is an effect
      {"HH Reverse", "object", "Drums"},          // drums before effects
      {"Snare Verb", "object", "Drums"},
      {"Rhythm GTR", "object", "Guitar"},
      {"Trumpet 2", "object", "Brass"},
      {"Riser", "object", "FX"},
      // Substrings count inside words.
      {"Monkey", "object", "Keys"},
      {"Bottom", "object", "Drums"},
      {"Voxel", "object", "Vocals"},
      {"What", "object", "Drums"},
      // Unicode case mapping, not ASCII only: the Kelvin sign lower-cases to "k".
      {"\u212AICK", "object", "Drums"},
      {"", "object", "Object"},
      {"Pad", "object", "Object"},
      {"Choir", "object", "Object"},
      // Only kind "bed", exactly, skips the name.
      {"Lead VOX", "bed", "Bed"},
      {"", "bed", "Bed"},
      {"Lead VOX", "Bed", "Vocals"},
      {"L", "Bed", "Object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.kind);
    EXPECT_EQ(admCategoryForName(c.name, c.kind), c.category);
  }
}

TEST(AdmCategory, RowsGetFreshLowerCaseIds) {
  const std::regex form("adm_[0-9a-f]{8}");
  const std::string first = newImportRowID();
  const std::string second = newImportRowID();
  EXPECT_EQ(first.size(), 12u);
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);

  // A new row: no features, no peaks, not excluded.
  const TLVADMClass row{.id = first, .name = "Kick", .kind = "object", .category = "Drums"};
  EXPECT_FALSE(row.features.has_value());
  EXPECT_TRUE(row.peaks.empty());
  EXPECT_FALSE(row.excluded);
}

}  // namespace

}  // namespace adm_category_test
