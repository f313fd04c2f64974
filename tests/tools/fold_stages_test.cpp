// The fold stages: which channels each one changes and by how much, the band
// splits against SciPy, the limiter against a NumPy transcription of its rules,
// and the binaural fold rendered in blocks against one render of the whole.
#include "tools/fold/fold_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "core/speaker_layout.h"
#include "engine/binaural.h"
#include "support/test_signals.h"
#include "tools/python_fixtures.h"

namespace fold_stages_test {

using namespace testsignals;

namespace {

constexpr double kRate = 48000;
constexpr double kUnchanged = std::numeric_limits<double>::quiet_NaN();

std::vector<float> silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// Level in dB of a channel after its first half second, when the filters have settled.
double settledDB(const std::vector<float>& channel) { return rmsDB(std::span(channel).subspan(24000)); }

TEST(FoldStages, BassMonoSharesTheLowBandOfTheFullRangeChannels) {
  const std::vector<float> tone = sine(40, 0.5, 2, kRate);
  // Shares of a 40 Hz tone in the low and high band of a crossover at 120 Hz: an
  // LR4 pair passes 1 / (1 + r^4) and 1 / (1 + r^-4), in phase, with r the ratio
  // of the frequencies on the bilinear transform's axis.
  const double r = std::tan(std::numbers::pi * 40 / kRate) / std::tan(std::numbers::pi * 120 / kRate);
  const double low = 1 / (1 + std::pow(r, 4)), high = 1 / (1 + std::pow(r, -4));
  const double fifth = 20 * std::log10(0.2 * low);
  const double fifthAndOwn = 20 * std::log10(0.2 * low + high);  // the tone's own channel keeps its highs
  struct Case {
    int channels;
    double crossoverHz;
    std::vector<double> expectedDB;  // per channel, re the tone; NaN: every sample as it was
  };
  const Case cases[] = {
      {6, 120, {fifthAndOwn, fifth, fifth, kUnchanged, fifth, fifth}},  // the LFE keeps its own content
      {5, 120, {fifthAndOwn, fifth, fifth, fifth, fifth}},              // Ch1 … Ch5: all full range
      {6, 20, {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged}},
      {1, 120, {kUnchanged}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, crossover " << c.crossoverHz);
    Channels planes(static_cast<size_t>(c.channels), silence(2));
    planes[0] = tone;
    const std::vector<std::string> names = channelNamesForCount(c.channels);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == "LFE") planes[i] = noise(0.3, 2, kRate, 5);
    const std::vector<float> in = interleave(planes);
    const std::vector<float> out = bassMono(in, c.channels, kRate, c.crossoverHz);
    ASSERT_EQ(out.size(), in.size());
    for (int i = 0; i < c.channels; ++i) {
      SCOPED_TRACE(names[static_cast<size_t>(i)]);
      const std::vector<float> got = extractChannel(out, c.channels, i);
      if (std::isnan(c.expectedDB[static_cast<size_t>(i)]))
        EXPECT_EQ(got, extractChannel(in, c.channels, i));
      else
        EXPECT_NEAR(settledDB(got) - settledDB(tone), c.expectedDB[static_cast<size_t>(i)], 0.05);
    }
  }
}

TEST(FoldStages, HeightLiftScalesOnlyTheHeightChannels) {
  struct Case {
    int channels;
    float gainDB;
    std::vector<int> heights;
  };
  const Case cases[] = {
      {10, 6, {6, 7, 8, 9}},                 // 5.1.4: Ltf Rtf Ltr Rtr
      {16, 6, {10, 11, 12, 13, 14, 15}},     // 9.1.6: Ltf Rtf Ltm Rtm Ltr Rtr
      {12, -3, {8, 9, 10, 11}},              // a negative lift cuts
      {6, 6, {}},                            // 5.1 has no heights
      {10, 0.05f, {}},                       // too small to apply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.gainDB << " dB");
    Channels planes;
    for (int i = 0; i < c.channels; ++i) planes.push_back(noise(0.5, 0.1, kRate, static_cast<uint64_t>(i + 1)));
    const std::vector<float> in = interleave(planes);
    const std::vector<float> out = heightLift(in, c.channels, c.gainDB);
    const auto factor = static_cast<float>(std::pow(10.0, c.gainDB / 20.0));
    for (int i = 0; i < c.channels; ++i) {
      const bool height = std::find(c.heights.begin(), c.heights.end(), i) != c.heights.end();
      for (size_t t = static_cast<size_t>(i); t < in.size(); t += static_cast<size_t>(c.channels))
        ASSERT_EQ(out[t], height ? in[t] * factor : in[t]) << "channel " << i << ", sample " << t;
    }
  }
  EXPECT_NEAR(std::pow(10.0, 6 / 20.0), 1.9953, 1e-4);
}

TEST(FoldStages, LowMidTameCutsTheSharedLowMidBandByItsCorrelation) {
  const double seconds = 8;
  const std::vector<float> common = noise(0.5, seconds, kRate, 100);
  // Each channel a·common + b·own: the pairs then correlate by a² / (a² + b²).
  const auto mix = [&](double shared) {
    Channels planes;
    for (uint64_t i = 0; i < 3; ++i) {
      const std::vector<float> own = noise(0.5, seconds, kRate, 200 + i);
      std::vector<float> channel(common.size());
      for (size_t t = 0; t < channel.size(); ++t)
        channel[t] = static_cast<float>(std::sqrt(shared) * common[t] + std::sqrt(1 - shared) * own[t]);
      planes.push_back(channel);
    }
    return planes;
  };
  struct Case {
    const char* what;
    double shared;
    float largestCutDB;
    double expectedCutDB;  // NaN: every sample as it was
  };
  const Case cases[] = {
      {"identical channels", 1.0, 2, 2.0},
      {"independent channels", 0.0, 2, kUnchanged},
      {"mean correlation 0.55", 0.55, 2, 1.0},
      {"cut of 0.1 dB is left out", 1.0, 0.1f, kUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Channels planes = mix(c.shared);
    const std::vector<float> in = interleave(planes);
    const std::vector<float> out = lowMidTame(in, 3, kRate, c.largestCutDB);
    if (std::isnan(c.expectedCutDB)) {
      EXPECT_EQ(out, in);
      continue;
    }
    // x − band + u·band: what left each channel is (1 − u) of its band.
    for (int i = 0; i < 3; ++i) {
      const std::vector<float> x = extractChannel(in, 3, i);
      const std::vector<float> y = extractChannel(out, 3, i);
      std::vector<float> removed(x.size());
      for (size_t t = 0; t < x.size(); ++t) removed[t] = x[t] - y[t];
      const double share = std::pow(10.0, (rmsDB(removed) - rmsDB(bandPassLR4(x, kRate, 150, 400))) / 20);
      EXPECT_NEAR(-20 * std::log10(1 - share), c.expectedCutDB, 0.15) << "channel " << i;
    }
  }
}

// The band splits the stages use, against SciPy's Butterworth sections applied twice.
TEST(FoldStages, BandSplitsMatchTwoButterworthSectionsOfSciPy) {
  struct Case {
    double rate, low, high;
  };
  const Case cases[] = {{48000, 0, 120}, {48000, 120, 0},  {48000, 150, 400}, {48000, 20, 180},
                        {48000, 180, 3000}, {48000, 3000, 0}, {96000, 150, 400}, {96000, 0, 180}};
  std::string script = "import numpy as np, scipy.signal as s\n";
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const std::vector<float> x = noise(0.5, 1, c.rate, 11 + k);
    const std::string in = toolstest::rawFloats("band_in_" + std::to_string(k), x);
    const std::string out = toolstest::rawFloats("band_out_" + std::to_string(k), bandPassLR4(x, c.rate, c.low, c.high));
    const std::string rate = testenv::fixedText(c.rate, 0);
    script += "x = np.fromfile('" + in + "', '<f4').astype(np.float64)\n"
              "y = np.fromfile('" + out + "', '<f4').astype(np.float64)\n"
              "sos = []\n";
    if (c.low > 0) script += "sos += [s.butter(2, " + testenv::fixedText(c.low, 1) + ", 'highpass', fs=" + rate + ", output='sos')] * 2\n";
    if (c.high > 0) script += "sos += [s.butter(2, " + testenv::fixedText(c.high, 1) + ", 'lowpass', fs=" + rate + ", output='sos')] * 2\n";
    script += "r = s.sosfilt(np.vstack(sos), x)\n"
              "rms = lambda v: np.sqrt(np.mean(v * v))\n"
              "print('%.6f %.6f' % (20 * np.log10(rms(y) / rms(r)), 20 * np.log10(rms(y - r) / rms(r))))\n";
  }
  const std::vector<double> numbers = toolstest::pythonNumbers(script);
  ASSERT_EQ(numbers.size(), 2 * std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(testing::Message() << cases[k].low << " .. " << cases[k].high << " Hz at " << cases[k].rate);
    EXPECT_NEAR(numbers[2 * k], 0, 0.01);  // level of the band, dB
    EXPECT_LT(numbers[2 * k + 1], -40);    // what differs sample by sample (single precision), dB re the band
  }
}

// The limiter's rules written out in NumPy with 32-bit arithmetic; it must agree
// with the limiter sample for sample.
constexpr const char* kNumpyLimiter = R"(
import math, sys, numpy as np
f32 = np.float32
def limit(x, rate, ceiling):
    frames = x.shape[0]
    L = int(rate * 0.005); R = int(rate * 0.05)
    g = max(L, 1); h = g // 8 if L >= 8 else 1
    k = f32(math.exp(-1.0 / max(R, 1)))
    p = np.abs(x).max(axis=1)
    r = np.where(p > ceiling, f32(ceiling) / p, f32(1)).astype(f32)
    over = (p > ceiling) & (p * r > ceiling)
    r[over] = np.nextafter(r[over], f32(0))
    s = np.empty(frames, f32)
    for t in range(frames):
        s[t] = r[t:min(t + g, frames - 1) + 1:h].min()
    u = f32(1); out = x.copy(); red = []
    for t in range(frames):
        u = s[t] if s[t] < u else f32(s[t] + k * f32(u - s[t]))
        out[t] = x[t] * u
        if u < f32(0.999): red.append(-20 * math.log10(float(u)))
    return out, (sum(red) / len(red) if red else 0.0)
)";

TEST(FoldStages, LimitPeaksFollowsItsRulesSampleForSample) {
  struct Case {
    const char* what;
    int channels;
    double rate;
    float ceiling;
    double amplitude;
  };
  const Case cases[] = {{"hot stereo at 48 kHz", 2, 48000, 0.891f, 1.6},
                        {"hot stereo at 44.1 kHz", 2, 44100, 0.5f, 1.2},
                        {"three channels at 1 kHz (look-ahead below 8 frames)", 3, 1000, 0.7f, 1.5},
                        {"below the ceiling", 2, 48000, 0.891f, 0.5}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    UniformSource random(40 + k);
    std::vector<float> in(static_cast<size_t>(0.3 * c.rate) * static_cast<size_t>(c.channels));
    for (float& x : in) x = static_cast<float>(c.amplitude * random.next());
    std::vector<float> out = in;
    const float figure = limitPeaks(out, c.channels, c.rate, c.ceiling);
    const std::string inPath = toolstest::rawFloats("limit_in", in);
    const std::string outPath = toolstest::rawFloats("limit_out", out);
    const std::vector<double> numbers = toolstest::pythonNumbers(
        std::string(kNumpyLimiter) + "x = np.fromfile('" + inPath + "', '<f4').reshape(-1, " +
        std::to_string(c.channels) + ")\n"
        "y = np.fromfile('" + outPath + "', '<f4').reshape(-1, " + std::to_string(c.channels) + ")\n"
        "ref, fig = limit(x, " + testenv::fixedText(c.rate, 0) + ", f32(" + testenv::fixedText(c.ceiling, 9) + "))\n"
        "print(int(np.count_nonzero(ref != y)), '%.6f' % fig)\n");
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0], 0) << "samples that differ";
    EXPECT_NEAR(figure, numbers[1], 1e-4);
    float peak = 0;
    for (const float x : out) peak = std::max(peak, std::fabs(x));
    EXPECT_LE(peak, c.ceiling);
    if (c.amplitude < c.ceiling) {
      EXPECT_EQ(out, in);
      EXPECT_EQ(figure, 0.0f);
    }
  }
}

TEST(FoldStages, LimitPeaksLooksAheadFiveAndReleasesOverFiftyMilliseconds) {
  // A steady 0.5 with one full-scale frame: the gain is down to 0.891 from 5 ms
  // (240 frames) before it and comes back by 1 − 1/e of the way in 50 ms.
  std::vector<float> buffer(2 * 24000, 0.5f);
  const size_t peak = 12000;
  buffer[2 * peak] = buffer[2 * peak + 1] = 1.0f;
  const float ceiling = 0.891f;
  limitPeaks(buffer, 2, kRate, ceiling);
  const auto gainAt = [&](size_t frame) { return buffer[2 * frame] / (frame == peak ? 1.0f : 0.5f); };
  EXPECT_FLOAT_EQ(buffer[2 * peak], ceiling);
  EXPECT_FLOAT_EQ(gainAt(peak - 240), ceiling);
  EXPECT_EQ(gainAt(peak - 241), 1.0f);
  EXPECT_NEAR(gainAt(peak + 2400), 1 - (1 - ceiling) / std::exp(1.0), 1e-3);
  EXPECT_NEAR(gainAt(peak + 4800), 1 - (1 - ceiling) / std::exp(2.0), 1e-3);
}

TEST(FoldStages, ThreeBandLimiterLimitsTheBandsAndTheirSum) {
  // Hot noise with a strong bass tone on the left, so every band needs limiting.
  Channels planes{noise(1.4, 0.5, kRate, 71), noise(1.4, 0.5, kRate, 72)};
  const std::vector<float> bass = sine(60, 0.9, 0.5, kRate);
  for (size_t t = 0; t < bass.size(); ++t) planes[0][t] += bass[t];
  const std::vector<float> in = interleave(planes);
  const float ceiling = 0.891f;
  struct Case {
    float low, mid, high;
  };
  for (const Case& c : {Case{0.72f, 0.85f, 0.85f}, Case{1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "band factors " << c.low << ", " << c.mid << ", " << c.high);
    const TLVLimitedBuffer limited = limitThreeBand(in, 2, kRate, ceiling, 180, 3000, c.low, c.mid, c.high);
    ASSERT_EQ(limited.samples.size(), in.size());
    float peak = 0;
    for (const float x : limited.samples) peak = std::max(peak, std::fabs(x));
    EXPECT_LE(peak, ceiling);

    // The figure: the mean of the bands' figures plus the figure of their sum.
    std::vector<float> bands[3];
    const double edges[3][2] = {{0, 180}, {180, 3000}, {3000, 0}};
    for (int b = 0; b < 3; ++b) {
      Channels split;
      for (int i = 0; i < 2; ++i) split.push_back(bandPassLR4(planes[static_cast<size_t>(i)], kRate, edges[b][0], edges[b][1]));
      bands[b] = interleave(split);
    }
    const float figures = limitPeaks(bands[0], 2, kRate, ceiling * c.low) +
                          limitPeaks(bands[1], 2, kRate, ceiling * c.mid) +
                          limitPeaks(bands[2], 2, kRate, ceiling * c.high);
    std::vector<float> sum(in.size());
    for (size_t s = 0; s < sum.size(); ++s) sum[s] = bands[0][s] + bands[1][s] + bands[2][s];
    const float sumFigure = limitPeaks(sum, 2, kRate, ceiling);
    EXPECT_GT(sumFigure, 0);
    EXPECT_EQ(limited.samples, sum);
    EXPECT_FLOAT_EQ(limited.figureDB, figures / 3 + sumFigure);
  }
  const TLVLimitedBuffer none = limitThreeBand({0.5f}, 2, kRate, ceiling, 180, 3000, 1, 1, 1);
  EXPECT_EQ(none.samples, std::vector<float>{0.5f});
  EXPECT_EQ(none.figureDB, 0);
}

TEST(FoldStages, BinauralFoldRendersEveryChannelThroughOneRendererInBlocks) {
  const std::vector<std::pair<int64_t, std::string>> keys{{6, "5.1"}, {8, "7.1"}, {10, "5.1.4"}, {12, "7.1.4"},
                                                          {16, "9.1.6"}, {14, ""}, {7, ""}};
  for (const auto& [count, key] : keys) EXPECT_EQ(binauralFoldLayoutKey(count), key) << count;

  // 10,000 frames are three blocks; the render of the whole in one go is the judge.
  const int channels = 8;
  Channels planes;
  for (int i = 0; i < channels; ++i) planes.push_back(noise(0.5, 10000 / kRate, kRate, 300 + static_cast<uint64_t>(i)));
  const std::vector<float> in = interleave(planes);
  const std::vector<float> out = binauralFold(in, channels, "7.1", kRate, 1.2f, 0.8f, 0.09f);

  std::vector<TALVENPosition> positions;
  for (const TLVLayoutSpeaker& s : speakerLayout("7.1")) positions.push_back({s.x, s.y, s.z});
  TALVENBinaural renderer;
  renderer.configure(positions, static_cast<float>(kRate), 1.2f, 0.8f, 0.09f);
  const std::vector<const float*> inputs = pointers(planes);
  const auto frames = static_cast<int>(planes[0].size());
  std::vector<float> left(planes[0].size()), right(planes[0].size());
  renderer.process(inputs.data(), channels, left.data(), right.data(), frames);
  EXPECT_EQ(out, interleave({left, right}));

  // A key without a table folds down plainly; fewer than 3 channels pass through.
  EXPECT_EQ(binauralFold(in, channels, "", kRate, 1, 1, 0.0875f), foldDownToStereo(in, channels));
  const std::vector<float> stereo(in.begin(), in.begin() + 1000);
  EXPECT_EQ(binauralFold(stereo, 2, "2.0", kRate, 1, 1, 0.0875f), stereo);
}

}  // namespace

}  // namespace fold_stages_test
