/*
 * Checks the functions that decide which inspector sections a track has and which of them are
 * open. The closed sections live in one comma-separated text, so an empty text means that
 * everything is open. toggleSection returns the new text instead of changing the old one, and the
 * caller has to keep the result for the next isSectionOpen or toggleSection.
 */
#include "inspector/section_rules.h"

#include <gtest/gtest.h>

namespace section_rules_test {

// Closing appends the id at the end and opening takes it out, so the text keeps the order of
// closing: "motion", then "motion,level", then "level".
TEST(SectionRules, ClosedListTogglesInOrder) {
  // Each press toggles one id; the stored text after each press.
  struct Step {
    const char* press;
    const char* stored;
  };
  const Step steps[] = {{"motion", "motion"}, {"level", "motion,level"}, {"motion", "level"}, {"level", ""}};
  std::string closed;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.press);
    // A plain substring search will do as the expected answer here, because neither id contains
    // the other.
    EXPECT_TRUE(isSectionOpen(closed, step.press) == (closed.find(step.press) == std::string::npos));
    closed = toggleSection(closed, step.press);
    EXPECT_EQ(closed, step.stored);
    EXPECT_EQ(isSectionOpen(closed, step.press), std::string(step.stored).find(step.press) == std::string::npos);
  }
}

TEST(SectionRules, ReadsTheStoredTextLeniently) {
  struct Case {
    const char* stored;
    std::vector<std::string> ids;
  };
  // Empty pieces from outer or doubled commas are dropped, while repeated and unknown ids stay in
  // their order.
  const Case cases[] = {
      {"", {}},
      {",motion,,level,", {"motion", "level"}},
      {"fx,level", {"fx", "level"}},          // an unknown id is kept, and ignored
      {"Level", {"Level"}},                   // exact case
      {"level,level", {"level", "level"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(closedSectionIds(c.stored), c.ids);
  }
  EXPECT_TRUE(isSectionOpen("", "object"));
  EXPECT_TRUE(isSectionOpen("Level", "level"));
  EXPECT_FALSE(isSectionOpen(",motion,,level,", "level"));
  // Opening both sections of the lenient text stores the empty text.
  EXPECT_EQ(toggleSection(toggleSection(",motion,,level,", "motion"), "level"), "");
  // Only the first of two equal pieces goes; an unknown id stays.
  EXPECT_EQ(toggleSection("level,fx,level", "level"), "fx,level");
}

// Lists compare element by element, so the order counts too. The channel section comes with more
// than one channel, whatever the type.
TEST(SectionRules, SectionsFollowTypeAndChannels) {
  struct Case {
    const char* type;
    int64_t channels;
    std::vector<std::string> sections;
  };
  const Case cases[] = {
      {"spatial_object", 1, {"object", "position", "motion", "wobble", "physics", "level"}},
      {"spatial_object", 2, {"object", "position", "motion", "wobble", "physics", "level", "channel"}},
      {"stage", 1, {"object", "level"}},
      {"stage", 2, {"object", "level", "channel"}},
      {"bed", 6, {"object", "level", "channel"}},
      {"other", 1, {"object", "level"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.channels));
    EditTrack track;
    track.type = c.type;
    track.sourceChannels = c.channels;
    EXPECT_EQ(visibleSections(track), c.sections);
  }
}

}  // namespace section_rules_test
