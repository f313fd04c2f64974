// The one-pass stem measurement judged from outside: sox makes the fixtures
// and measures levels, soxi and ffprobe read the formats, and a NumPy script
// recomputes every sum from the samples of the blocks the analysis reads.
#include "stems/stem_feature_analysis.h"
#include "stems/stem_features_json.h"

#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace stem_features_test {

namespace {

std::string folder() { return testenv::scratchFolder("features"); }
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A fixture made by sox from `arguments` (written before the output file name
// and `effects` after it), without dither, so that silence stays digital.
std::string make(const std::string& name, const std::string& arguments, const std::string& effects) {
  const std::string path = folder() + "/" + name;
  testenv::commandOutput("sox -D " + arguments + " " + quoted(path) + " " + effects);
  return path;
}

// `sox -n stats` of a mono file: its overall column.
double soxStat(const std::string& path, const std::string& row) {
  const std::string out = testenv::commandOutput("sox " + quoted(path) + " -n stats 2>&1 | grep '^" + row + "'");
  return testenv::numberIn(out.substr(row.size()));
}

// The NumPy judge on the frames sox decodes from the file.
std::map<std::string, double> oracle(const std::string& path, int channels, double rate, int step) {
  const std::string raw = path + ".f32";
  testenv::commandOutput("sox " + quoted(path) + " -t f32 " + quoted(raw));
  std::string out;
  EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/stems/stem_features_oracle.py"),
                                   quoted(raw) + " " + std::to_string(channels) + " " + testenv::fixedText(rate, 0) +
                                       " " + std::to_string(step),
                                   &out),
            0)
      << out;
  std::map<std::string, double> values;
  std::istringstream words(out);
  for (std::string word; words >> word;)
    if (const size_t eq = word.find('='); eq != std::string::npos)
      values[word.substr(0, eq)] = testenv::numberIn(word.substr(eq + 1));
  return values;
}

void expectLikeOracle(const TLVStemFeatures& f, const std::map<std::string, double>& o) {
  EXPECT_NEAR(f.rmsDB, o.at("rmsDB"), 1e-4);
  EXPECT_NEAR(f.peakDB, o.at("peakDB"), 1e-4);
  EXPECT_NEAR(f.centroidHz, o.at("centroidHz"), 1e-6 * std::max(1.0, o.at("centroidHz")));
  EXPECT_NEAR(f.activity, o.at("activity"), 1e-6);
  EXPECT_NEAR(f.onsetRate, o.at("onsetRate"), 1e-6 * std::max(1.0, o.at("onsetRate")));
  EXPECT_NEAR(f.width, o.at("width"), 1e-6);
}

TEST(StemFeatures, AFullScaleSine) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string sine = make("sine.wav", "-n -r 48000 -c 1 -b 32 -e floating-point", "synth 10 sine 1000");
  const TLVStemFeatures f = analyzeStemFile(sine, 0.34);
  EXPECT_NEAR(f.centroidHz, 999.29, 1.0);
  EXPECT_NEAR(f.rmsDB, soxStat(sine, "RMS lev dB"), 0.1);
  EXPECT_NEAR(f.peakDB, soxStat(sine, "Pk lev dB"), 0.1);
  EXPECT_NEAR(f.crestDB, f.peakDB - f.rmsDB, 1e-6);
  EXPECT_FLOAT_EQ(f.activity, 1.0f);
  EXPECT_FLOAT_EQ(f.width, 0.0f);  // mono
  EXPECT_FLOAT_EQ(f.relLoud, 0.0f);
  EXPECT_EQ(f.sampleRate, 48000.0f);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.bitDepth, 32);
  EXPECT_FLOAT_EQ(f.durationSec, 10.0f);
  // Blocks 0, 3 and 6 are read; the loud first window is the only onset.
  EXPECT_NEAR(f.onsetRate, 48000.0 / (3 * 65536), 1e-4);
}

TEST(StemFeatures, SilenceShortFilesAndWidth) {
  const std::string silence = make("silence.wav", "-n -r 44100 -c 2 -b 16", "trim 0 2");
  const TLVStemFeatures quiet = analyzeStemFile(silence, 0.34);
  EXPECT_EQ(quiet.rmsDB, -120.0f);
  EXPECT_EQ(quiet.peakDB, -120.0f);
  EXPECT_EQ(quiet.crestDB, 0.0f);
  EXPECT_EQ(quiet.activity, 0.0f);
  EXPECT_EQ(quiet.centroidHz, 0.0f);
  EXPECT_EQ(quiet.width, 0.0f);
  EXPECT_EQ(quiet.sampleRate, 44100.0f);
  EXPECT_EQ(quiet.bitDepth, 16);
  EXPECT_EQ(quiet.channels, 2);
  EXPECT_FLOAT_EQ(quiet.durationSec, 2.0f);

  // 1,000 frames: no complete window, but levels and brightness.
  const std::string shortFile = make("short.wav", "-n -r 48000 -c 1 -b 24", "synth 1000s sine 300 vol 0.5");
  const TLVStemFeatures brief = analyzeStemFile(shortFile, 0.34);
  EXPECT_EQ(brief.activity, 0.0f);
  EXPECT_EQ(brief.onsetRate, 0.0f);
  expectLikeOracle(brief, oracle(shortFile, 1, 48000, 3));
  EXPECT_GT(brief.rmsDB, -10.0f);

  // Width: mono and identical channels 0, one channel inverted 1 (clamped).
  const std::string noise = make("noise.wav", "-n -r 48000 -c 1 -b 24", "synth 3 noise vol 0.5");
  const std::string same = make("same.wav", quoted(noise), "remix 1 1");
  const std::string inverted = make("inverted.wav", quoted(noise), "remix 1 1v-1");
  const std::string stereo = make("stereo.wav", "-n -r 48000 -c 2 -b 24", "synth 3 whitenoise pinknoise vol 0.5");
  const struct {
    std::string path;
    float width;
  } widths[] = {{noise, 0.0f}, {same, 0.0f}, {inverted, 1.0f}};
  for (const auto& w : widths) EXPECT_FLOAT_EQ(analyzeStemFile(w.path, 0.34).width, w.width) << w.path;
  const TLVStemFeatures wide = analyzeStemFile(stereo, 0.34);
  EXPECT_GT(wide.width, 0.8f);  // independent noise
  expectLikeOracle(wide, oracle(stereo, 2, 48000, 3));
}

TEST(StemFeatures, ReadsEveryStepthBlockButReportsTheWholeFile) {
  // Ten blocks of noise bursts: the level changes from block to block, so
  // reading other blocks than 0, 3, 6 and 9 would change every sum.
  const int64_t frames = 10 * 65536;
  const std::string bursts =
      make("bursts.wav", "-n -r 48000 -c 2 -b 24",
           "synth " + std::to_string(frames) + "s whitenoise pinknoise tremolo 3.7 90 vol 0.7");
  const TLVStemFeatures f = analyzeStemFile(bursts, 0.34);
  expectLikeOracle(f, oracle(bursts, 2, 48000, 3));
  EXPECT_FLOAT_EQ(f.durationSec, static_cast<float>(frames / 48000.0));
  EXPECT_GT(f.onsetRate, 0.0f);
  EXPECT_GT(f.activity, 0.0f);

  // The whole file at fraction 1; a fraction too small for a second block reads one.
  expectLikeOracle(analyzeStemFile(bursts, 1.0), oracle(bursts, 2, 48000, 1));
  expectLikeOracle(analyzeStemFile(bursts, 1e-300), oracle(bursts, 2, 48000, 1000));
  // Fractions that are not positive and finite give the empty record.
  for (double fraction : {0.0, -0.5, std::nan(""), HUGE_VAL}) EXPECT_EQ(analyzeStemFile(bursts, fraction), TLVStemFeatures{});
}

TEST(StemFeatures, FormatsAndBrokenFiles) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  const std::string wav24 = make("deep.wav", "-n -r 48000 -c 2 -b 24", "synth 1 sine 440");
  EXPECT_EQ(analyzeStemFile(wav24, 0.34).bitDepth, std::stoi(testenv::commandOutput("soxi -b " + quoted(wav24))));
  const std::string aac = folder() + "/tone.m4a";
  testenv::commandOutput("ffmpeg -v error -y -i " + quoted(wav24) + " -c:a aac -b:a 128k " + quoted(aac));
  const TLVStemFeatures compressed = analyzeStemFile(aac, 0.34);
  EXPECT_EQ(compressed.bitDepth, 0);
  EXPECT_EQ(compressed.channels, 2);
  EXPECT_GT(compressed.rmsDB, -10.0f);
  const std::string flac = make("tone.flac", quoted(wav24), "");
  EXPECT_EQ(analyzeStemFile(flac, 0.34).bitDepth, 0);

  // Not audio, or no frames: the empty record.
  const std::string notes = folder() + "/notes.wav";
  testenv::commandOutput("echo 'not audio' > " + quoted(notes));
  const std::string empty = folder() + "/empty.wav";
  testenv::writeFloatWav(empty, {{}});
  for (const std::string& path : {notes, empty, folder() + "/absent.wav"})
    EXPECT_EQ(analyzeStemFile(path, 0.34), TLVStemFeatures{}) << path;

  // Cut short behind its header: the frames before the cut.
  const std::string whole = make("whole.wav", "-n -r 48000 -c 2 -b 24", "synth 300000s whitenoise pinknoise tremolo 2 80");
  const std::string cut = folder() + "/cut.wav";
  testenv::commandOutput("head -c 1000000 " + quoted(whole) + " > " + quoted(cut));
  const TLVStemFeatures truncated = analyzeStemFile(cut, 1.0);
  expectLikeOracle(truncated, oracle(cut, 2, 48000, 1));
  EXPECT_GT(truncated.rmsDB, -30.0f);
}

TEST(StemFeatures, JsonFormAndTheEmptyRecord) {
  const TLVStemFeatures empty;
  EXPECT_EQ(empty.rmsDB, -120.0f);
  EXPECT_EQ(empty.peakDB, -120.0f);
  const TLVStemFeatures f{0.5f, -18.25f, -3.5f, 14.75f, 1234.5f, 2.25f, 0.125f, 0.75f, 44100, 24, 2, 12.5f};
  const nlohmann::ordered_json json = encodeStemFeatures(f);
  EXPECT_EQ(json.dump(),
            R"({"activity":0.5,"rmsDB":-18.25,"peakDB":-3.5,"crestDB":14.75,"centroidHz":1234.5,"onsetRate":2.25,)"
            R"("width":0.125,"relLoud":0.75,"sampleRate":44100.0,"bitDepth":24,"channels":2,"durationSec":12.5})");
  EXPECT_EQ(decodeStemFeatures(nlohmann::json::parse(json.dump())), f);
  // Every key required, with its type.
  for (const char* key : {"activity", "durationSec", "bitDepth"}) {
    nlohmann::json missing = nlohmann::json::parse(json.dump());
    missing.erase(key);
    EXPECT_FALSE(decodeStemFeatures(missing)) << key;
  }
  nlohmann::json fractional = nlohmann::json::parse(json.dump());
  fractional["channels"] = 2.5;
  EXPECT_FALSE(decodeStemFeatures(fractional));
  fractional["channels"] = "2";
  EXPECT_FALSE(decodeStemFeatures(fractional));
  EXPECT_FALSE(decodeStemFeatures(nlohmann::json::array()));
}

}  // namespace

}  // namespace stem_features_test
