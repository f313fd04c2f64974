// The JSON loudness object of a package and of each mix.
#include "analysis/loudness_dictionary.h"

#include <gtest/gtest.h>

namespace loudness_dictionary_test {
namespace {

TEST(LoudnessDictionary, RoundsAndLeavesOutMissingValues) {
  // The arguments are loudness, peak, true peak and range, while the keys come out in alphabetical
  // order. Values are rounded to one decimal with halves away from zero, so -14.25 becomes -14.3.
  EXPECT_EQ(loudnessDictionary(-14.25f, -0.96f, -999, 6.04f).dump(),
            R"({"gate":"bs1770-4","lra":6.0,"lufs":-14.3,"peak":-1.0})");
  // -998 itself already counts as missing, as does everything below it.
  EXPECT_EQ(loudnessDictionary(-999, -998, -998.5f, -1000).dump(), R"({"gate":"bs1770-4"})");
  // The check for a missing value comes before rounding: -997.96 is kept although it prints as
  // -998.0. Zeros are real values and stay.
  EXPECT_EQ(loudnessDictionary(-997.96f, 0.05f, 0, 0).dump(),
            R"({"gate":"bs1770-4","lra":0.0,"lufs":-998.0,"peak":0.1,"tpeak":0.0})");
}

TEST(LoudnessDictionary, PackageObjectWithReferenceMix) {
  const std::map<std::string, TALVENLoudnessSet> results{
      {"stereo", {-14.2f, -1.1f, -0.8f, 5.0f}},
      {"monosum", {-17.0f, -999, -999, -999}},
  };
  // The reference mix's values are repeated at the top level, beside the full set of mixes.
  const nlohmann::json object = loudnessMixesDictionary(results, "stereo");
  EXPECT_EQ(object.dump(),
            R"({"gate":"bs1770-4","lra":5.0,"lufs":-14.2,"mixes":{"monosum":{"gate":"bs1770-4","lufs":-17.0},)"
            R"("stereo":{"gate":"bs1770-4","lra":5.0,"lufs":-14.2,"peak":-1.1,"tpeak":-0.8}},)"
            R"("peak":-1.1,"ref":"stereo","tpeak":-0.8})");
  // A reference that is not among the results is still named, but then no values and no gate
  // appear at the top level.
  EXPECT_EQ(loudnessMixesDictionary(results, "binaural").dump(),
            R"({"mixes":{"monosum":{"gate":"bs1770-4","lufs":-17.0},"stereo":{"gate":"bs1770-4","lra":5.0,)"
            R"("lufs":-14.2,"peak":-1.1,"tpeak":-0.8}},"ref":"binaural"})");
  // Without results even the reference name is dropped.
  EXPECT_EQ(loudnessMixesDictionary({}, "stereo").dump(), "{}");
}

}  // namespace

}  // namespace loudness_dictionary_test
