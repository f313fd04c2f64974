/*
 * Pins how text placeholders are filled from a list of variants, and how a text key turns into
 * shown text. The lookup behind the keys is a shared hook: while it is empty a key comes back as
 * itself, so a test that fills the hook has to clear it before it ends.
 */
#include "core/localized_text.h"

#include <gtest/gtest.h>

namespace localized_text_test {

TEST(LocalizedText, FormatsTheLanguageFilesConversions) {
  const struct {
    const char* format;
    // Too few arguments leave a gap and surplus ones are dropped. 2.25 is exact in binary, so one
    // decimal is a tie and gives 2.2.
    QVariantList arguments;
    const char* expected;
  } cases[] = {
      {"%@ holds %d items", {"/p", 3}, "/p holds 3 items"},
      {"%d objects need %.2f GB of %.2f GB", {64, 0.3072, 12.5}, "64 objects need 0.31 GB of 12.50 GB"},
      {"%2$@ before %1$@", {"a", "b"}, "b before a"},
      {"%ld%% and %lld", {qlonglong(5000000000), -2}, "5000000000% and -2"},
      {"%5.1f|%-3d|", {2.25, 7}, "  2.2|7  |"},
      {"missing %@ and %d", {}, "missing  and "},
      {"trailing %", {}, "trailing %"},
      {"%2 of %1.", {"a", "b"}, "b of a."},
      {"%1 Dateien in %2", {3, "/p"}, "3 Dateien in /p"},
      {"%9 and %1", {"x"}, " and x"},
      {"%1%%", {50}, "50%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(talvenFormat(c.format, c.arguments), QString::fromUtf8(c.expected));
  }
}

TEST(LocalizedText, KeysResolveToThemselvesWithoutALookup) {
  EXPECT_EQ(talvenLocalized("job_aborted"), "job_aborted");
  languageLookup.fill([](const QString& key) { return "«" + key + "»"; });
  EXPECT_EQ(talvenLocalized("job_aborted"), "«job_aborted»");
  EXPECT_EQ(talvenLocalizedFormat("n", {1}), "«n»");
  languageLookup.clear();
}

}  // namespace localized_text_test
