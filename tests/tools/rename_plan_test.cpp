// The renamer's name plan on rows made by hand: the token table and the steps
// of the expansion as one table of cases (separators, case, forbidden
// characters, names that would hide their file), numbering with left/right
// pairs and the start number, collisions in one folder and across folders,
// and which rows a run takes.
#include "tools/filetools/rename_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rename_plan_test {

namespace {

TLVRenameRow row(const std::string& url, const std::string& role, const std::string& pairBase = "",
                 const std::string& side = "") {
  TLVRenameRow r;
  r.url = url;
  r.oldName = url.substr(url.rfind('/') + 1);
  r.base = r.oldName.substr(0, r.oldName.rfind('.'));
  r.ext = r.oldName.substr(r.oldName.rfind('.') + 1);
  r.descriptor = r.base;
  r.role = role;
  if (!pairBase.empty()) {
    r.lrBase = pairBase;
    r.lrSide = side;
  }
  return r;
}

// The pane's defaults with another pattern, start or case.
TLVRenameSetup setupOf(const std::string& pattern, int startAt = 1, bool lowercase = false) {
  TLVRenameSetup setup;
  setup.pattern = pattern;
  setup.startAt = startAt;
  setup.lowercase = lowercase;
  return setup;
}

std::vector<std::string> names(const std::vector<TLVRenameRow>& rows) {
  std::vector<std::string> out;
  for (const TLVRenameRow& r : rows) out.push_back(r.newName);
  return out;
}

TEST(RenamePlan, PatternsExpandStepByStep) {
  const struct {
    const char* pattern;
    const char* role;
    const char* side;
    int number;
    std::string project;
    const char* separator;
    bool lowercase;
    const char* expected;
  } cases[] = {
      {"{nnn};{nn};{n}", "kick", "", 7, "", "_", false, "007;07;7"},
      {"{nn}", "kick", "", 100, "", "_", false, "100"},  // a wider number keeps its digits
      {"{role} {ROLE} {Role}", "", "", 1, "", "_", false, "unknown_UNKNOWN_Unknown"},
      {"{Role}", "bgVox", "", 1, "", "_", false, "BgVox"},  // only the first character changes
      {"{name}/{desc}/{project}", "kick", "", 1, "Album", "_", false, "Kick_01-01-Kick-Album"},
      {"{Role}_{lr}_{nn}", "kick", "", 1, "", "_", false, "Kick_01"},      // doubled separator collapses
      {"{Role}_{lr}", "kick", "", 1, "", "_", false, "Kick"},              // trailing separator removed
      {"{Role}_{lr}", "pad", "L", 3, "", "_", false, "Pad_L"},
      {"{nn} {Role}", "kick", "", 1, "", "-", false, "01-Kick"},
      {"{nn}_{Role}", "kick", "", 1, "", "-", false, "01_Kick"},  // a written underscore stays
      {"{nn} {Role}", "kick", "", 1, "", "", false, "01Kick"},   // no separator: spaces go
      {"{project}_{nn}", "kick", "", 1, "A/B", "_", false, "A-B_01"},
      {"--x", "kick", "", 1, "", "--", false, "-x"},  // a remainder shorter than the separator stays
      {"  {Role}  ", "kick", "", 1, "", "_", false, "Kick"},
      {"{nn}_{Role}", "kick", "", 1, "", "_", true, "01_kick"},
      {"a:b*c?d\"e<f>g|h\\i\tj\nk", "kick", "", 1, "", "_", false, "a-b-c-d-e-f-g-h-i-j-k"},
      {"", "kick", "", 1, "", "_", false, "unnamed"},
      {"{lr}", "kick", "", 1, "", "_", false, "unnamed"},
      {" ", "kick", "", 1, "", " ", false, "unnamed"},
      // Expanded names become file names: never hidden, never a path.
      {".{name}", "kick", "", 1, "", "_", false, "-Kick_01"},
      {"{project}", "kick", "", 1, "../../etc", "_", false, "-.-..-etc"},
      {"{project}", "kick", "", 1, ".", "_", false, "-"},
      {"{project}", "kick", "", 1, std::string("a\0b", 3), "_", false, "a-b"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.pattern);
    TLVRenameRow r = row("/m/Kick 01.wav", each.role);
    r.descriptor = "01-Kick";
    if (*each.side) r.lrSide = each.side;
    r.number = each.number;
    TLVRenameSetup setup;
    setup.project = each.project;
    setup.separator = each.separator;
    setup.lowercase = each.lowercase;
    EXPECT_EQ(expandRenamePattern(each.pattern, r, setup), each.expected);
  }
}

TEST(RenamePlan, PairsShareANumberAndNamesStayUniqueInTheirFolder) {
  const std::vector<TLVRenameRow> rows{row("/s/a.wav", "kick"), row("/s/b.wav", "snare"),
                                       row("/s/Pad L.wav", "pad", "pad", "L"), row("/s/Pad R.wav", "pad", "pad", "R")};
  std::vector<TLVRenameRow> planned = planRenameNames(rows, {});
  EXPECT_EQ(names(planned), (std::vector<std::string>{"01_Kick.wav", "02_Snare.wav", "03_Pad.wav", "03_Pad-2.wav"}));
  std::vector<int> numbers;
  std::vector<bool> collisions;
  for (const TLVRenameRow& r : planned) {
    numbers.push_back(r.number);
    collisions.push_back(r.collision);
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 3}));
  EXPECT_EQ(collisions, (std::vector<bool>{false, false, false, true}));

  planned = planRenameNames(rows, setupOf("{nn}_{Role}_{lr}"));
  EXPECT_EQ(names(planned), (std::vector<std::string>{"01_Kick.wav", "02_Snare.wav", "03_Pad_L.wav", "03_Pad_R.wav"}));
  EXPECT_FALSE(planned[3].collision);

  // A pair met first uses up one number where it stands.
  planned = planRenameNames({rows[2], rows[0], rows[3], rows[1]}, setupOf("{n}"));
  EXPECT_EQ(names(planned), (std::vector<std::string>{"1.wav", "2.wav", "1-2.wav", "3.wav"}));

  // Start numbers below 1 count from 1; larger ones are taken.
  for (int start : {0, -5, 1}) EXPECT_EQ(planRenameNames(rows, setupOf("{nn}_{Role}", start))[0].newName, "01_Kick.wav");
  EXPECT_EQ(planRenameNames(rows, setupOf("{nn}_{Role}", 99))[1].newName, "100_Snare.wav");
}

TEST(RenamePlan, CollisionsCompareCaseInsensitivelyPerFolder) {
  std::vector<TLVRenameRow> rows{row("/f/a.wav", ""), row("/f/b.wav", ""), row("/f/c.wav", "")};
  EXPECT_EQ(names(planRenameNames(rows, setupOf(""))),
            (std::vector<std::string>{"unnamed.wav", "unnamed-2.wav", "unnamed-3.wav"}));

  rows[0].descriptor = "Kick";
  rows[1].descriptor = "Kick";
  rows[2].descriptor = "kick";
  const std::vector<TLVRenameRow> planned = planRenameNames(rows, setupOf("{desc}"));
  EXPECT_EQ(names(planned), (std::vector<std::string>{"Kick.wav", "Kick-2.wav", "kick-3.wav"}));

  // The same name in two folders is no collision; the extension keeps its case.
  std::vector<TLVRenameRow> apart{row("/x/k.WAV", "kick"), row("/y/k.WAV", "kick")};
  apart = planRenameNames(apart, setupOf("{nn}_{Role}", 1, true));
  EXPECT_EQ(names(apart), (std::vector<std::string>{"01_kick.WAV", "02_kick.WAV"}));
  apart = planRenameNames(apart, setupOf("{role}", 1, true));
  EXPECT_EQ(names(apart), (std::vector<std::string>{"kick.WAV", "kick.WAV"}));
  EXPECT_FALSE(apart[1].collision);

  // Planning leaves what runs wrote alone.
  rows[1].err = "No such file";
  rows[2].done = true;
  const std::vector<TLVRenameRow> again = planRenameNames(rows, {});
  EXPECT_EQ(again[1].err, "No such file");
  EXPECT_TRUE(again[2].done);
  EXPECT_EQ(again[0].id, rows[0].id);
}

TEST(RenamePlan, CandidatesHaveANewNameAndNoError) {
  std::vector<TLVRenameRow> rows{row("/f/a.wav", "kick"), row("/f/b.wav", "kick"), row("/f/c.wav", "kick"),
                                 row("/f/d.wav", "kick")};
  rows[0].newName = "01_Kick.wav";
  rows[1].newName = "b.wav";  // unchanged
  rows[2].newName = "03_Kick.wav";
  rows[2].err = "Permission denied";
  EXPECT_EQ(renameCandidates(rows), (std::vector<size_t>{0}));
  rows[1].newName = "B.wav";  // exact comparison
  EXPECT_EQ(renameCandidates(rows), (std::vector<size_t>{0, 1}));
}

}  // namespace

}  // namespace rename_plan_test
