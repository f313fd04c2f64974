// The catalogue's names and group labels are looked up by keys made from the
// ids, which the bundle test's scan of literal keys cannot see: every one has
// a text in both shipped bundles.
#include "motion/pattern_texts.h"
#include "project/pattern_catalogue.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

namespace pattern_texts_test {

TEST(PatternTexts, EveryPatternAndGroupHasATextInBothBundles) {
  for (const char* language : {"en", "de"}) {
    const QMap<QString, QString> bundle = testenv::readStringsBundle(QLatin1String(language));
    for (const TALVENPatternCategory& group : patternCatalogue()) {
      EXPECT_FALSE(bundle.value(patternGroupKey(group.name)).isEmpty()) << language << " " << group.name;
      for (std::string_view id : group.ids)
        EXPECT_FALSE(bundle.value(patternNameKey(id)).isEmpty()) << language << " " << id;
    }
  }
  EXPECT_EQ(patternGroupKey("Spirograph"), "pattern.group.spirograph");
  EXPECT_EQ(patternNameKey("pass_lr"), "pattern.pass_lr");
}

}  // namespace pattern_texts_test
