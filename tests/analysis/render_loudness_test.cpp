// Render loudness of a package: which tracks reach which mix, the stereo law, bed
// channels, the loudness markers, cancelling, unsafe file names, and the binaural
// calibration. The keyframe interpolation is a stand-in made here, as the export
// job passes the package folder's own.
#include "analysis/render_loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/binaural.h"
#include "engine/speaker_rig.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_signals.h"

namespace render_loudness_test {

using namespace testsignals;

namespace {

// Volume and position ignore keyframes and time, so each track keeps its initial values and the
// expected levels can be worked out by hand. A track without a position gets a default-constructed
// one.
TALVENRenderLoudnessServices services() {
  TALVENRenderLoudnessServices s;
  s.volumeAt = [](const TALVENTrack& t, const std::vector<TALVENKeyframe>&, double) { return t.initialVolume; };
  s.positionAt = [](const TALVENTrack& t, const std::vector<TALVENKeyframe>&, double) {
    return t.initialPosition.value_or(TALVENPosition{});
  };
  return s;
}

struct Package {
  std::string folder;
  TALVENSpatial spatial;

  explicit Package(const std::string& name) : folder(testenv::scratchFolder("render/" + name)) {
    testenv::scratchFolder("render/" + name + "/tracks");
  }

  // The returned reference points into spatial.tracks. Another add may move the vector's elements,
  // so it has to be used before the next call.
  TALVENTrack& add(const std::string& id, const std::vector<float>& samples, TALVENPosition at = {}) {
    const std::string file = "tracks/" + id + ".wav";
    testenv::writeFloatWav(folder + "/" + file, {samples});
    TALVENTrack track;
    track.id = id;
    track.filename = file;
    track.initialVolume = 1;
    track.initialPosition = at;
    spatial.tracks.push_back(track);
    return spatial.tracks.back();
  }

  // The default of 4 seconds matches the length of the test signals.
  std::map<std::string, TALVENLoudnessSet> measure(double seconds = 4) const {
    return measureRenderLoudness(folder, spatial, nullptr, seconds, services());
  }
};

// Amplitude to decibels: 0.5 gives -6.02.
float dB(float linear) { return 20 * std::log10(linear); }

TEST(RenderLoudness, StereoLawAndBedChannels) {
  const std::vector<float> tone = sine(1000, 0.5, 4, 48000);
  // The pan follows a constant-power law: at the centre each side gets cos 45° = 0.707, so a tone
  // of 0.5 peaks at 0.354, or -9.03 dB. The position 1.5 lies outside the range and must give the
  // same result as 1.
  const struct {
    const char* name;
    float x;
    float stereoPeak;  // linear, relative to the tone's amplitude
  } pans[] = {{"left", -1, 1}, {"centre", 0, std::cos(static_cast<float>(M_PI) / 4)}, {"right", 1.5f, 1}};
  for (const auto& pan : pans) {
    SCOPED_TRACE(pan.name);
    Package pkg(std::string("pan_") + pan.name);
    pkg.add("t", tone, {pan.x, 0, 1});
    const auto results = pkg.measure();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_NEAR(results.at("stereo").peak, dB(0.5f * pan.stereoPeak), 0.01);
    // The mono sum does not depend on the pan. Adding the two centred stereo sides would peak at
    // 0.707 and halving that would give 0.354, but 0.5 is expected in each case.
    EXPECT_NEAR(results.at("monosum").peak, dB(0.5f), 0.01);
    // An object's speaker gains share the tone: no speaker carries more than it.
    EXPECT_LE(results.at("9.1.6").peak, dB(0.5f) + 0.01f);
  }

  // A bed lands whole on the channel its label names, in both speaker mixes; a label
  // without a speaker is panned like an object.
  for (const char* label : {"Ltf", "Xyz"}) {
    SCOPED_TRACE(label);
    Package beds(std::string("bed_") + label);
    TALVENTrack& bed = beds.add("bed", tone);
    bed.type = TALVENTrackType::bed;
    bed.bedLabel = label;
    const auto results = beds.measure();
    for (const char* mix : {"9.1.6", "7.1.4"}) {
      // Converting to std::string makes this compare the text; two char pointers would be compared
      // by address. The panned label must end at least 0.5 dB lower, since its level is shared
      // among speakers.
      if (label == std::string("Ltf"))
        EXPECT_NEAR(results.at(mix).peak, dB(0.5f), 0.01) << mix;
      else
        EXPECT_LT(results.at(mix).peak, dB(0.5f) - 0.5f) << mix;
    }
  }
}

TEST(RenderLoudness, WhichTracksAreMeasured) {
  const std::vector<float> tone = sine(1000, 0.5, 4, 48000);
  Package one("one");
  one.add("a", tone);
  const auto reference = one.measure();

  Package pkg("muted");
  pkg.add("a", tone);
  // The tracks to be left out carry loud noise, so even one of them slipping into a mix would
  // change the result.
  pkg.add("m", noise(0.9, 4, 48000, 1)).muted = true;
  pkg.add("d", noise(0.9, 4, 48000, 2)).enabled = false;
  // File names from a package never leave its folder.
  pkg.add("outside", noise(0.9, 4, 48000, 3)).filename = "../one/tracks/a.wav";
  // Both this path and the relative one above lead to a file that exists and can be read, so they
  // are left out for where they point and not because opening fails.
  pkg.add("absolute", noise(0.9, 4, 48000, 4)).filename = one.folder + "/tracks/a.wav";
  pkg.add("missing", tone).filename = "tracks/none.wav";
  // The comparison is exact: skipped tracks must not alter a single value.
  EXPECT_EQ(pkg.measure(), reference);

  Package silent("silent");
  silent.add("s", std::vector<float>(48000 * 4, 0.0f));
  const auto quiet = silent.measure();
  // -999 marks a value that could not be measured. The dictionary leaves such values out, so only
  // the gate remains.
  EXPECT_EQ(quiet.at("stereo"), (TALVENLoudnessSet{-999, -999, -999, -999}));
  EXPECT_EQ(loudnessMixesDictionary(quiet, "stereo")["mixes"]["stereo"].dump(), R"({"gate":"bs1770-4"})");

  // This is 0.48 of a sample at 48 kHz, so there is not one whole sample to measure.
  EXPECT_TRUE(one.measure(0.00001).empty());
  Package empty("empty");
  EXPECT_TRUE(empty.measure().empty());
}

TEST(RenderLoudness, ProgressCancelAndLog) {
  Package pkg("progress");
  pkg.add("a", sine(1000, 0.5, 4, 48000));
  std::vector<double> reports;
  std::atomic<bool> cancel{false};
  TALVENRenderLoudnessServices s = services();
  // The service holds only a pointer, so the flag has to outlive both measurements.
  s.cancelRequested = &cancel;
  LogCapture log(TALVENLogLevel::info);
  const auto results = measureRenderLoudness(pkg.folder, pkg.spatial, [&](double p) { reports.push_back(p); }, 4, s);
  ASSERT_EQ(results.size(), 5u);
  ASSERT_GT(reports.size(), 20u);
  EXPECT_EQ(reports.back(), 1.0);
  // The closing report of 1.0 is left out, as it may follow the one before by less than the usual
  // step.
  for (size_t i = 1; i + 1 < reports.size(); ++i) EXPECT_GT(reports[i] - reports[i - 1], 0.02);
  std::vector<std::string> loudnessLines;
  for (const std::string& line : log.lines())
    if (line.find("] Loudness ") != std::string::npos) loudnessLines.push_back(line.substr(line.find("Loudness ")));
  ASSERT_EQ(loudnessLines.size(), 5u);
  // The lines come in the order of the map's keys, where 7.1.4 sorts first and stereo last.
  EXPECT_EQ(loudnessLines[0].substr(0, 16), "Loudness 7.1.4: ");
  // The centred tone peaks at -9.03 dB on each side. A sine reads 3.01 below its peak in one
  // channel, giving -12.04, and two equal channels add 3.01, which brings the loudness back to
  // -9.03.
  EXPECT_NE(loudnessLines[4].find("Loudness stereo: -9.0 LUFS · Peak -9.0 · TP -9.0 · LRA 0.0"), std::string::npos)
      << loudnessLines[4];

  reports.clear();
  const auto cancelled = measureRenderLoudness(pkg.folder, pkg.spatial, [&](double p) {
    reports.push_back(p);
    // The flag is set from inside the progress callback, in the middle of the run. The measurement
    // must then stop within a few reports and return nothing, not partial values.
    if (p > 0.5) cancel = true;
  }, 4, s);
  EXPECT_TRUE(cancelled.empty());
  EXPECT_LT(reports.back(), 0.6);
}

TEST(BinauralCalibration, MatchesTheEarsToTheSpeakers) {
  std::vector<TALVENPosition> positions;
  for (const TALVENRigSpeaker& s : SpeakerRig::builtinRig916()) positions.push_back({s.x, s.y, s.z});
  const float c = calibrateBinaural(positions, weights916, 48000);
  // With no speakers there is nothing to match, so the gain is neutral.
  EXPECT_EQ(calibrateBinaural({}, weights916, 48000), 1.0f);

  // Noise of the calibration's kind (uniform in [0, 0.25)) from another
  // generator: the scaled ears carry the speakers' weighted energy within 0.1 dB.
  TALVENBinaural binaural;
  binaural.configure(positions, 48000, 1, 1, binauralHeadRadius);
  // A fixed seed gives the same noise in each run.
  std::mt19937 generator(7);
  std::uniform_real_distribution<float> uniform(0.0f, 0.25f);
  Channels speakers(positions.size(), std::vector<float>(96000));
  for (auto& channel : speakers)
    for (float& x : channel) x = uniform(generator);
  const std::vector<const float*> at = pointers(speakers);
  const int64_t n = static_cast<int64_t>(speakers[0].size());
  std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  renderBinauralBus(binaural, at, n, left.data(), right.data());
  double speakerEnergy = 0, earEnergy = 0;
  for (size_t i = 0; i < speakers.size(); ++i)
    for (float x : speakers[i]) speakerEnergy += weights916[i] * x * x;
  // The first 4,800 samples, 0.1 s, are left out so that the start of the binaural rendering does
  // not count. The gain c applies to amplitude, so it enters the energy squared.
  for (int64_t k = 4800; k < n; ++k) earEnergy += c * c * (left[k] * left[k] + right[k] * right[k]);
  // The speaker sum covers all 96,000 samples, so it is scaled by 91,200 / 96,000 = 0.95 to match
  // the shorter span of the ears.
  speakerEnergy *= static_cast<double>(n - 4800) / static_cast<double>(n);
  EXPECT_NEAR(10 * std::log10(earEnergy / speakerEnergy), 0.0, 0.1);
}

}  // namespace

}  // namespace render_loudness_test
