// The preset table and the round trip's dispatch and refusals.
#include "analysis/codec_preset.h"
#include "analysis_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace codec_preset_test {
namespace {

TEST(CodecPreset, TableAndLookup) {
  const auto& presets = codecPresets();
  std::vector<std::string> ids;
  for (const auto& preset : presets) ids.push_back(preset.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"apple", "spotify_vh", "spotify_h", "spotify_n", "spotify_web",
                                           "spotify_free", "ytm_high", "ytm_normal", "yt_video", "yt_mobile",
                                           "tidal", "worst"}));
  const auto worst = findCodecPreset("worst");
  ASSERT_TRUE(worst);
  EXPECT_EQ(*worst, (TLVCodecPreset{"worst", "Worst Case", "aac_he2", 24, "cc_n_worst"}));
  EXPECT_FALSE(findCodecPreset("Worst"));
  EXPECT_FALSE(findCodecPreset(""));
  const std::unordered_set<TLVCodecPreset> unique(presets.begin(), presets.end());
  EXPECT_EQ(unique.size(), presets.size());
}

TEST(CodecPreset, OpusAndVorbisRoundTrips) {
  const auto stereo = fixtures::sine(48000, 2, 1000, 48000);
  const auto opus = codecRoundTrip(stereo, 2, *findCodecPreset("ytm_normal"), 48000);
  ASSERT_TRUE(opus.decoded);
  // 50 whole frames; the lookahead delay stays in the output.
  EXPECT_EQ(opus.decoded->size(), stereo.size());
  // 128 kbit/s over one second, within what VBR allows.
  EXPECT_GT(opus.encodedBytes, 12000);
  EXPECT_LT(opus.encodedBytes, 24000);
  const std::span<const float> late(opus.decoded->begin() + 312 * 2, opus.decoded->end());
  EXPECT_GT(fixtures::snrDB(std::span(stereo).first(late.size()), late), 25.0);

  // An odd length is padded with zeros to whole 20 ms frames.
  const auto odd = fixtures::sine(1000, 1, 1000, 24000);
  const auto padded = codecRoundTrip(odd, 1, *findCodecPreset("yt_video"), 24000);
  ASSERT_TRUE(padded.decoded);
  EXPECT_EQ(padded.decoded->size(), 3u * 480u);

  const auto vorbis = codecRoundTrip(stereo, 2, *findCodecPreset("spotify_n"), 48000);
  ASSERT_TRUE(vorbis.decoded);
  EXPECT_EQ(vorbis.decoded->size(), stereo.size());
  EXPECT_GT(vorbis.encodedBytes, 6000);
  EXPECT_LT(vorbis.encodedBytes, 24000);
}

TEST(CodecPreset, RefusalsGiveNothingAndZero) {
  LogCapture log;
  const auto stereo = fixtures::sine(4410, 2, 1000, 44100);
  const auto six = fixtures::sine(4800, 6, 1000, 48000);
  struct Case {
    const char* what;
    std::span<const float> samples;
    int channels;
    TLVCodecPreset preset;
    double rate;
    const char* line;
  };
  const Case cases[] = {
      {"unknown codec", stereo, 2, {"x", "X", "mp3", 128, "n"}, 44100, "Codec Check: unbekannter Codec mp3"},
      {"opus at 44.1 kHz", stereo, 2, *findCodecPreset("ytm_high"), 44100,
       "Codec Check: Opus kann 44100 Hz nicht (nur 8/12/16/24/48 kHz)"},
      {"opus with six channels", six, 6, *findCodecPreset("ytm_high"), 48000,
       "Codec Check: Opus-Erzeugung fehlgeschlagen"},
      {"vorbis with six channels", six, 6, *findCodecPreset("spotify_vh"), 48000,
       "Vorbis: 6 Kanaele nicht unterstuetzt (nur 1 oder 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    const auto result = codecRoundTrip(c.samples, c.channels, c.preset, c.rate);
    EXPECT_FALSE(result.decoded);
    EXPECT_EQ(result.encodedBytes, 0);
    EXPECT_TRUE(log.has(TALVENLogLevel::error, c.line));
  }
}

}  // namespace

}  // namespace codec_preset_test
