// The format bridge's formats and pairs: names, extensions, the format a
// source's extension selects, the pair states that follow the conversion, the
// result file's place, and the pairs answered with their to-do texts.
#include "export/format_bridge_rules.h"

#include <gtest/gtest.h>

namespace format_bridge_rules_test {

TEST(FormatBridgeRules, FormatsPairsAndToDoAnswers) {
  EXPECT_EQ(bridgeFormatCodes(), (QStringList{"adm", "tlv", "iamf", "iab"}));
  for (const auto& [code, name, extension] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"adm", "ADM-BWF", "wav"}, {"tlv", "TLV", "tlv"}, {"iamf", "IAMF / Eclipsa", "iamf"},
           {"iab", "IAB (Dolby)", "iab"}, {"mp4", "MP4", "wav"}}) {
    EXPECT_EQ(bridgeFormatDisplayName(QLatin1String(code)), QLatin1String(name));
    EXPECT_EQ(bridgeFormatExtension(QLatin1String(code)), QLatin1String(extension));
  }
  for (const auto& [path, code] : std::vector<std::pair<const char*, const char*>>{
           {"/a/mix.bw64", "adm"}, {"/a/mix.WAV", "adm"}, {"/a/mix.bwf", "adm"}, {"/a/mix.xyz", "adm"},
           {"/a/mix", "adm"}, {"/a/show.iamf", "iamf"}, {"/a/take.TLV", "tlv"}, {"/a/film.Iab", "iab"}})
    EXPECT_EQ(bridgeFormatForURL(QLatin1String(path)), QLatin1String(code)) << path;

  for (const QString& from : bridgeFormatCodes())
    for (const QString& to : bridgeFormatCodes()) {
      const BridgePairState expected = from == to ? BridgePairState::same
                                       : from == "adm" && to == "iamf" ? BridgePairState::ready
                                                                      : BridgePairState::notBuilt;
      EXPECT_EQ(bridgePairState(from, to), expected) << from.toStdString() << " " << to.toStdString();
    }

  EXPECT_EQ(bridgeDestination("/in/mix.final.wav", "/out", "iamf"), "/out/mix.final.iamf");
  EXPECT_EQ(bridgeDestination("/in/take.tlv", "/out/", "adm"), "/out/take.wav");

  // Pairs the conversion does not carry out touch no file, not even the source.
  for (const auto& [from, to, key] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"adm", "tlv", "fb_todo_adm_tlv"}, {"tlv", "adm", "fb_todo_tlv_adm"}, {"tlv", "iamf", "fb_todo_iamf"},
           {"iamf", "iab", "fb_todo_iamf"}, {"adm", "iab", "fb_todo_iab"}, {"tlv", "iab", "fb_todo_iab"},
           {"tlv", "tlv", "fb_todo_generic"}})
    EXPECT_EQ(runFormatBridge("/missing/source.wav", "/missing/out/result", QLatin1String(from), QLatin1String(to)),
              QLatin1String(key))
        << from << " " << to;
}

}  // namespace format_bridge_rules_test
