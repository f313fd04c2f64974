#include "core/speaker_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace speaker_layout_test {
namespace {

std::string labelsOf(std::string_view key) {
  std::string out;
  for (const TLVLayoutSpeaker& row : speakerLayout(key)) {
    if (!out.empty()) out += ' ';
    out += row.label;
  }
  return out;
}

}  // namespace

TEST(SpeakerLayout, RowsInChannelOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.0", "M"},
      {"2.0", "L R"},
      {"5.1", "L R C LFE Ls Rs"},
      {"5.1.2", "L R C LFE Ls Rs Ltf Rtf"},
      {"5.1.4", "L R C LFE Ls Rs Ltf Rtf Ltb Rtb"},
      {"7.1", "L R C LFE Lss Rss Lrs Rrs"},
      {"7.1.2", "L R C LFE Lss Rss Lrs Rrs Lts Rts"},
      {"7.1.4", "L R C LFE Lss Rss Lrs Rrs Ltf Rtf Ltb Rtb"},
      {"9.1.6", "L R C LFE Lss Rss Lrs Rrs Lw Rw Ltf Rtf Lts Rts Ltb Rtb"},
      {"auro9.1", "L R C LFE Ls Rs Ltf Rtf Ltb Rtb"},
      {"auro10.1", "L R C LFE Ls Rs Ltf Rtf Ltb Rtb Cts"},
      {"auro11.1", "L R C LFE Ls Rs Ltf Rtf Ltb Rtb Ctf Cts"},
      {"22.2", "L R C LFE Lrs Rrs Lc Rc Cs LFE2 Lss Rss Ltf Rtf Ctf Cts Ltb Rtb Lts Rts Ctb Cbf "
               "Lbf Rbf"},
      // unknown keys, the empty one and near misses give the stereo table
      {"", "L R"}, {"7.1.4 ", "L R"}, {"AURO9.1", "L R"}, {"3.0", "L R"},
  };
  for (const auto& [key, labels] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(labelsOf(key), labels);
  }
}

TEST(SpeakerLayout, Positions) {
  struct Case {
    const char* key;
    size_t row;
    float x, y, z;
  };
  const Case cases[] = {
      {"1.0", 0, 0, 0, 1},           {"5.1", 3, -1, -1, 1},           {"5.1", 4, -1, 0, -0.36397f},
      {"5.1", 5, 1, 0, -0.36397f},   {"9.1.6", 8, -1, 0, 0.57735f},   {"auro9.1", 7, 0.57735f, 1, 1},
      {"auro9.1", 8, -1, 1, -0.36397f}, {"22.2", 9, 1, -1, 1},        {"22.2", 22, -0.57735f, -1, 1},
      {"7.1.4", 11, 1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " row " + std::to_string(c.row));
    const TLVLayoutSpeaker& row = speakerLayout(c.key)[c.row];
    EXPECT_EQ(row.x, c.x);
    EXPECT_EQ(row.y, c.y);
    EXPECT_EQ(row.z, c.z);
  }
}

TEST(SpeakerLayout, OfferedKeysAndDisplayNames) {
  std::string offered;
  for (std::string_view key : speakerLayoutKeys) offered += layoutDisplayName(key) + "|";
  EXPECT_EQ(offered,
            "2.0|5.1|5.1.2|5.1.4|7.1|7.1.2|7.1.4|9.1.6|Auro-3D 9.1|Auro-3D 10.1|Auro-3D 11.1|"
            "NHK 22.2|");
  EXPECT_EQ(layoutDisplayName("AURO9.1"), "AURO9.1");
  EXPECT_EQ(layoutDisplayName("1.0"), "1.0");
  EXPECT_EQ(layoutDisplayName("quad"), "quad");
}

TEST(SpeakerLayout, PackIdsAndChannelCounts) {
  const std::pair<const char*, std::optional<std::string>> packs[] = {
      {"1.0", "AP_00010001"}, {"2.0", "AP_00010002"}, {"5.1", "AP_00010003"}, {"5.1.2", "AP_00010004"},
      {"5.1.4", "AP_00010005"}, {"7.1", "AP_0001000f"}, {"7.1.4", "AP_00010017"}, {"7.1.2", std::nullopt},
      {"9.1.6", std::nullopt}, {"auro11.1", std::nullopt}, {"22.2", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [key, id] : packs) EXPECT_EQ(admPackFormatID(key), id) << key;

  const std::pair<int, const char*> counts[] = {
      {1, ""}, {2, "2.0"}, {6, "5.1"}, {8, "5.1.2 7.1"}, {10, "5.1.4 7.1.2 auro9.1"},
      {11, "auro10.1"}, {12, "7.1.4 auro11.1"}, {14, ""}, {16, "9.1.6"}, {24, "22.2"}, {0, ""},
  };
  for (const auto& [channels, keys] : counts) {
    std::string joined;
    for (const std::string& key : layoutsWithChannelCount(channels)) joined += (joined.empty() ? "" : " ") + key;
    EXPECT_EQ(joined, keys) << channels;
  }
  const std::pair<int, const char*> defaults[] = {{1, "1.0"},  {2, "2.0"},  {6, "5.1"},    {8, "5.1.2"},
                                                  {10, "5.1.4"}, {11, ""},  {12, "7.1.4"}, {14, ""},
                                                  {16, "9.1.6"}, {24, "22.2"}, {0, ""}};
  for (const auto& [channels, key] : defaults) EXPECT_EQ(layoutForChannelCount(channels), key) << channels;

  for (std::string_view key : speakerLayoutTableKeys) EXPECT_TRUE(isSpeakerLayoutKey(key)) << key;
  for (const char* key : {"", "7.1.4 ", "AURO9.1", "3.0"}) EXPECT_FALSE(isSpeakerLayoutKey(key)) << key;
}

}  // namespace speaker_layout_test
