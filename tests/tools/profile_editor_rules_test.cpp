// The profile editor's naming and number rules: copy ids, the file id Save
// derives (a hidden or escaping file name would lose the profile), the band
// rows' edge texts, the contrast stepper's ends, and the slider fields' table
// (steps from the lower end, widening on reading, narrowing on writing).
#include "analysis/ref_profile.h"
#include "tools/reference/profile_editor_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace profile_editor_rules_test {

TEST(ProfileEditorRules, CopyIDsTakeTheFirstFreeNumber) {
  EXPECT_EQ(uniqueCopyID("edm_club", {"default", "edm_club"}), "edm_club_copy");
  EXPECT_EQ(uniqueCopyID("edm_club", {"edm_club", "edm_club_copy"}), "edm_club_copy2");
  EXPECT_EQ(uniqueCopyID("edm_club", {"edm_club_copy", "edm_club_copy2", "edm_club_copy4"}), "edm_club_copy3");
  EXPECT_EQ(uniqueCopyID("Mix", {"mix_copy"}), "Mix_copy");  // the base keeps its case
  EXPECT_EQ(uniqueCopyID("", {}), "_copy");
}

TEST(ProfileEditorRules, FileIDsAreSafeVisibleFileNames) {
  const struct {
    const char* typed;
    const char* saved;
  } cases[] = {
      {"  My Mix/Club ", "my_mix-club"},
      {"   ", "unnamed"},
      {"", "unnamed"},
      {".mix", "mix"},
      {"...", "unnamed"},
      {" . hidden", "hidden"},
      {"../../x", "-..-x"},  // every "/" becomes "-", the leading dots go
      {"a\\b:c*d?e\"f<g>h|i\nj\tk", "a-b-c-d-e-f-g-h-i-j-k"},
      {"Club Mix 2", "club_mix_2"},
      {"Bässe ÄÖÜ", "bässe_äöü"},
      {"v1.2", "v1.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(profileFileID(c.typed), c.saved);
  }
}

TEST(ProfileEditorRules, BandEdgesAreTruncatedWholeHertz) {
  const struct {
    double lo, hi;
    const char* text;
  } cases[] = {
      {9000, 20000, "9000+ Hz"},
      {9000, 19999.9, "9000\u201319999 Hz"},
      {62.7, 180, "62\u2013180 Hz"},
      {20, 60, "20\u201360 Hz"},
      {3000, 25000, "3000+ Hz"},
      {std::nan(""), 60, "?\u201360 Hz"},
      {1e300, std::numeric_limits<double>::infinity(), "?+ Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bandEdgeText(c.lo, c.hi), c.text);
  }
  EXPECT_EQ(bandTolText(3.0f), "\u00B13.0 dB");
  EXPECT_EQ(bandTolText(1.5f), "\u00B11.5 dB");
}

TEST(ProfileEditorRules, TheContrastStepperStopsAtTwoAndFiveAndMovesOnlyInward) {
  EXPECT_EQ(steppedContrast(3, 1), 4);
  EXPECT_EQ(steppedContrast(3, -1), 2);
  EXPECT_EQ(steppedContrast(2, -1), std::nullopt);
  EXPECT_EQ(steppedContrast(5, 1), std::nullopt);
  // A stored value beyond an end (from a file): one step inward lands on the end.
  EXPECT_EQ(steppedContrast(7, -1), 5);
  EXPECT_EQ(steppedContrast(7, 1), std::nullopt);
  EXPECT_EQ(steppedContrast(0, 1), 2);
  EXPECT_EQ(steppedContrast(0, -1), std::nullopt);
}

TEST(ProfileEditorRules, SliderFieldsNarrowWhatTheyWriteAndShowWhatIsStored) {
  const auto field = [](std::string_view key) -> const ProfileSliderField& {
    for (const ProfileSliderField& each : profileSliderFields)
      if (each.labelKey == key) return each;
    ADD_FAILURE() << key;
    return profileSliderFields[0];
  };
  TLVRefProfile profile = defaultRefProfile();
  field("fo_itd").write(profile, 0.85);
  EXPECT_EQ(profile.itdScale, 0.85f);  // the float nearest to 0.85
  EXPECT_EQ(sliderFieldText(field("fo_itd"), profile), "0.85");
  EXPECT_EQ(field("fo_itd").read(profile), static_cast<double>(0.85f));  // widened, not re-rounded
  EXPECT_EQ(sliderFieldText(field("fo_head"), profile), "8.75");
  EXPECT_EQ(sliderFieldText(field("pe_f_binlufs"), profile), "-14.0");
  EXPECT_EQ(sliderFieldText(field("pe_f_limlow"), profile), "180");
  EXPECT_EQ(sliderFieldText(field("pe_f_lowceil"), profile), "0.72");
  profile.bassMonoHz = 300;  // outside its slider's 40 … 250, as a file may hold it
  EXPECT_EQ(sliderFieldText(field("pe_f_bassmono"), profile), "300");
  field("pe_f_minseg").write(profile, 12);
  EXPECT_EQ(profile.minSegmentSec, 12.0);

  // Each card's rows as the window lays them out: fold 3 + 3, binaural 3 + 2,
  // limiter 2 + 3, structure 2 (and the stepper).
  const auto count = [](ProfileSection section, int row) {
    int n = 0;
    for (const ProfileSliderField& each : profileSliderFields) n += each.section == section && each.row == row;
    return n;
  };
  EXPECT_EQ(count(ProfileSection::fold, 1), 3);
  EXPECT_EQ(count(ProfileSection::fold, 2), 3);
  EXPECT_EQ(count(ProfileSection::binaural, 1), 3);
  EXPECT_EQ(count(ProfileSection::binaural, 2), 2);
  EXPECT_EQ(count(ProfileSection::limiter, 1), 2);
  EXPECT_EQ(count(ProfileSection::limiter, 2), 3);
  EXPECT_EQ(count(ProfileSection::structure, 1), 2);
}

}  // namespace profile_editor_rules_test
