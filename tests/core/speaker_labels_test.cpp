#include "core/speaker_labels.h"

#include <gtest/gtest.h>

#include <vector>

namespace speaker_labels_test {

TEST(SpeakerLabels, CanonicalForms) {
  const std::pair<const char*, const char*> cases[] = {
      // the alias table
      {"M+030", "L"}, {"M-030", "R"}, {"M+000", "C"}, {"LFE1", "LFE"}, {"M+090", "Lss"},
      {"M-090", "Rss"}, {"M+135", "Lrs"}, {"M-135", "Rrs"}, {"U+045", "Lts"}, {"U+090", "Lts"},
      {"U-045", "Rts"}, {"U-090", "Rts"},
      // the BS.2051 codes of one speaker each
      {"M+110", "Ls"}, {"M-110", "Rs"}, {"M+180", "Cs"}, {"U+030", "Ltf"}, {"U-030", "Rtf"},
      {"U+110", "Ltb"}, {"U-110", "Rtb"}, {"U+135", "Ltb"}, {"U-135", "Rtb"}, {"U+000", "Ctf"},
      {"U+180", "Ctb"}, {"T+000", "Cts"}, {"B+000", "Cbf"}, {"B+045", "Lbf"}, {"B-045", "Rbf"},
      {"RC_M+110", "Ls"},
      // canonical labels stand for themselves
      {"L", "L"}, {"R", "R"}, {"C", "C"}, {"LFE", "LFE"}, {"Lss", "Lss"}, {"Rss", "Rss"},
      {"Lrs", "Lrs"}, {"Rrs", "Rrs"}, {"Lts", "Lts"}, {"Rts", "Rts"}, {"Ltf", "Ltf"},
      {"Rtf", "Rtf"}, {"Ltb", "Ltb"}, {"Rtb", "Rtb"},
      // and so do the other labels of the layout tables
      {"Ls", "Ls"}, {"Rs", "Rs"}, {"Lw", "Lw"}, {"Rw", "Rw"}, {"Lc", "Lc"}, {"Rc", "Rc"},
      {"Cs", "Cs"}, {"Cts", "Cts"}, {"Ctf", "Ctf"}, {"Ctb", "Ctb"}, {"LFE2", "LFE2"},
      {"Cbf", "Cbf"}, {"Lbf", "Lbf"}, {"Rbf", "Rbf"},
      // clean-up: blanks and tabs around, then the prefixes
      {"  M+030\t", "L"}, {"RC_M-090", "Rss"}, {"speaker:LFE1", "LFE"}, {"speaker:L", "L"},
      {"RC_M+030", "L"}, {"xRC_speaker:Rtb", "Rtb"}, {" \tRC_C ", "C"},
      // not recognised
      {"speaker: L", ""}, {"l", ""}, {"lfe", ""}, {"Ltm", ""}, {"Rtm", ""},
      {"Ltr", ""}, {"Rtr", ""}, {"L\n", ""}, {"rc_L", ""}, {"", ""}, {"ls", ""}, {"M", ""},
      {"M+030 ", "L"}, {"M+060", ""}, {"U+060", ""}, {"B+090", ""},
  };
  for (const auto& [input, canonical] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(canonicalSpeakerLabel(input), canonical);
  }
}

TEST(SpeakerLabels, Directions) {
  struct Case {
    const char* label;
    float x, y, z;
  };
  const Case cases[] = {
      {"L", -1, 0, 1},   {"R", 1, 0, 1},     {"C", 0, 0, 1},     {"LFE", -1, -1, 1},
      {"Lss", -1, 0, 0}, {"Rss", 1, 0, 0},   {"Lrs", -1, 0, -1}, {"Rrs", 1, 0, -1},
      {"Lts", -1, 1, 0}, {"Rts", 1, 1, 0},   {"Ltf", -1, 1, 1},  {"Rtf", 1, 1, 1},
      {"Ltb", -1, 1, -1}, {"Rtb", 1, 1, -1}, {"Ltm", -1, 1, 0},  {"Rtm", 1, 1, 0},
      {"Ltr", -1, 1, -1}, {"Rtr", 1, 1, -1}, {"Lw", -1, 0, 0.6f}, {"Rw", 1, 0, 0.6f},
      // the other labels of the layout tables, as the first layout that has them
      {"Ls", -1, 0, -0.36397f}, {"Rs", 1, 0, -0.36397f}, {"Cts", 0, 1, 0}, {"Ctf", 0, 1, 1},
      {"Lc", -0.57735f, 0, 1}, {"Rc", 0.57735f, 0, 1}, {"Cs", 0, 0, -1}, {"LFE2", 1, -1, 1},
      {"Ctb", 0, 1, -1}, {"Cbf", 0, -1, 1}, {"Lbf", -0.57735f, -1, 1}, {"Rbf", 0.57735f, -1, 1},
      // exact match only: aliases and untrimmed text are unknown
      {"M+030", 0, 0, 0}, {" L", 0, 0, 0}, {"lfe", 0, 0, 0}, {"", 0, 0, 0}, {"M", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(neutralKeyForSpeakerLabel(c.label), (TALVENNeutralKey{0, c.x, c.y, c.z, 0}));
  }
}

TEST(SpeakerLabels, RigChannels) {
  const std::vector<TALVENRigSpeaker> rig{
      {"L", 1, 0, 0, 0},   {"R", 2, 0, 0, 0},   {"ls", 5, 0, 0, 0},  {"Lrs", 7, 0, 0, 0},
      {"Ltm", 9, 0, 0, 0}, {"Ltf", 11, 0, 0, 0}, {"LTF", 12, 0, 0, 0}, {"lfe", 4, 0, 0, 0},
      {"Rb", 14, 0, 0, 0}, {"Rbs", 15, 0, 0, 0}, {"Lw", 16, 0, 0, 0},
  };
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"Lss", 5},      // "Ls" stands in, case ignored
      {"M+135", 7},    // alias first, then the rig
      {"Lts", 9},      // "Ltm" is preferred to "Ltf"
      {"Ltf", 11},     // two speakers of one name: the first in the list
      {"LFE1", 4},
      {"Rrs", 15},     // "Rbs" before "Rb" whatever the rig's order
      {"Lw", 16},      // a label of the layout tables stands for itself
      {"C", std::nullopt},
      {"Rss", std::nullopt},
      {"nonsense", std::nullopt},
  };
  for (const auto& [label, channel] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(rigChannelForLabel(label, rig), channel);
  }
  EXPECT_EQ(rigChannelForLabel("L", {}), std::nullopt);
}

// A 5.1 bed's surrounds play on a 7.1 rig's side speakers, and a 7.1 bed's side
// pair on a 5.1 rig's surrounds.
TEST(SpeakerLabels, SurroundsFindEitherRig) {
  const std::vector<TALVENRigSpeaker> rig71{{"L", 1}, {"R", 2}, {"C", 3}, {"LFE", 4},
                                            {"Lss", 5}, {"Rss", 6}, {"Lrs", 7}, {"Rrs", 8}};
  const std::vector<TALVENRigSpeaker> rig51{{"L", 1}, {"R", 2}, {"C", 3}, {"LFE", 4}, {"Ls", 5}, {"Rs", 6}};
  EXPECT_EQ(rigChannelForLabel("Ls", rig71), 5);
  EXPECT_EQ(rigChannelForLabel("Rs", rig71), 6);
  EXPECT_EQ(rigChannelForLabel("M-110", rig71), 6);
  EXPECT_EQ(rigChannelForLabel("Ls", rig51), 5);
  EXPECT_EQ(rigChannelForLabel("Rss", rig51), 6);
}

}  // namespace speaker_labels_test
