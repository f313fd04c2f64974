/*
 * Checks the channel EQ and the LR4 crossover against scipy, against closed formulas and against
 * filters run one sample at a time. The tests that use scipy write a Python script as text, with
 * coefficients or impulse responses as literals, run it once and read back one line of numbers per
 * case. The reading loop must therefore walk the cases in the order in which the writing loop put
 * them. The other tests stay in C++ and cover the response curve's edges, the mapping of stages to
 * slots, block processing and allocations. The tests share only the small helpers at the top, no
 * state.
 */
#include "engine/channel_fx.h"
#include "engine/crossover.h"

#include "support/allocation_counter.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace filters_test {
namespace {

// Seventeen significant digits carry a double through text unchanged. Python accepts the comma
// after the last element, so {1, 2} becomes [1,2,] and an empty input []. Values must be finite:
// inf and nan are not names the scripts define.
std::string pythonList(const auto& values) {
  std::ostringstream out;
  out.precision(17);
  out << '[';
  for (const auto& v : values) out << v << ',';
  out << ']';
  return out.str();
}

// Stops at the first token that is no number, so a malformed line gives a short vector; the caller
// has to check the size before indexing.
std::vector<double> parseNumbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> numbers;
  for (double v; in >> v;) numbers.push_back(v);
  return numbers;
}

// An index into `expected` is also an index into the levels Python prints, because these
// frequencies are written first. A level of -INFINITY marks a notch's centre, which is judged by
// an upper bound instead of a tolerance.
struct DesignCase {
  TALVENFilterSpec filter;
  float rate;
  // Levels the design must have, by its defining formula: (frequency, dB).
  std::vector<std::pair<double, double>> expected;
};

// The gain of a second-order pass filter at its corner equals its Q, so db(0.707) ≈ −3.01 and
// db(2) ≈ 6.02 are the corner levels expected below.
double db(double linear) { return 20.0 * std::log10(linear); }

}  // namespace

// The designs judged twice by scipy's freqz on the emitted coefficients: against
// the levels that define each shape (gain at the centre, shelf plateaus, Q at a
// pass corner) and against the EQ's own response curve.
TEST(ChannelFXDesign, ResponseOfEmittedCoefficientsMatchesFreqz) {
  // 1 Hz and 23999.9 Hz probe the plateaus just inside the ends of the spectrum, 0 Hz and the
  // Nyquist frequency of 24 kHz.
  const std::vector<DesignCase> cases = {
      {{"peak", 1000, 1.0f, 6}, 48000, {{1000, 6}, {1, 0}}},
      {{"peak", 40, 4.0f, -12}, 48000, {{40, -12}}},
      {{"peak", 12000, 0.7f, 9.5f}, 96000, {{12000, 9.5}}},
      {{"lowshelf", 200, 0.707f, 6}, 48000, {{1, 6}, {23999, 0}}},
      {{"highshelf", 8000, 0.5f, -9}, 48000, {{1, 0}, {23999.9, -9}}},
      {{"lowpass", 1000, 0.707f, 0}, 48000, {{1, 0}, {1000, db(0.707)}}},
      {{"highpass", 80, 2.0f, 0}, 48000, {{23999.9, 0}, {80, db(2)}}},
      {{"notch", 3000, 5.0f, 0}, 48000, {{1, 0}, {23999.9, 0}, {3000, -INFINITY}}},
      // Held to 0.45 · rate: a 30 kHz corner is designed at 21.6 kHz.
      {{"lowpass", 30000, 0.707f, 0}, 48000, {{21600, db(0.707)}}},
      // q 0 is designed as q 0.1.
      {{"highpass", 500, 0.0f, 0}, 48000, {{500, db(0.1)}}},
      // An unknown type passes the signal unchanged.
      {{"Peak", 1000, 1.0f, 12}, 48000, {{1000, 0}, {50, 0}}},
  };
  constexpr int points = 40;
  std::ostringstream script;
  script.precision(9);  // floats round-trip exactly
  script << "import numpy as np\nfrom scipy.signal import freqz\ncases = [\n";
  for (const DesignCase& c : cases) {
    const TALVENBiquadCoefficients k = TALVENChannelFX::coefficients(c.filter, c.rate);
    std::vector<double> freqs;
    // Expected frequencies come first, then the curve's 40: a case with two expectations gets 42
    // levels, 0 and 1 for the formula and 2 … 41 for the curve.
    for (const auto& [f, level] : c.expected) freqs.push_back(f);
    for (const TALVENResponsePoint& p : TALVENChannelFX::responseCurve(std::vector{c.filter}, points, c.rate))
      freqs.push_back(p.freq_hz);
    // The order is b0, b1, b2, a1, a2 with a0 normalised to 1, so the script has to supply the
    // leading 1 of the denominator.
    script << "  ([" << k[0] << ',' << k[1] << ',' << k[2] << "], [1," << k[3] << ',' << k[4] << "], "
           << c.rate << ", " << pythonList(freqs) << "),\n";
  }
  // The raw string begins with the bracket that closes the case list. Magnitudes are floored at
  // 1e-12, which is −240 dB, so a perfect zero prints as a finite number that parseNumbers can
  // read.
  script << R"PY(]
for b, a, fs, freqs in cases:
    _, h = freqz(np.array(b, dtype=np.float64), np.array(a, dtype=np.float64), worN=np.array(freqs), fs=fs)
    print(' '.join('%.9f' % v for v in 20 * np.log10(np.maximum(np.abs(h), 1e-12))))
)PY";
  std::string printed;
  ASSERT_EQ(testenv::runPython(script.str(), &printed), 0);
  std::istringstream lines(printed);
  for (const DesignCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter.type << " " << c.filter.freq << " Hz q " << c.filter.q << " "
                                    << c.filter.gainDB << " dB at " << c.rate);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<double> levels = parseNumbers(line);
    // Guards the indexing of `levels` in both loops below.
    ASSERT_EQ(levels.size(), c.expected.size() + points);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      if (std::isinf(c.expected[i].second)) {
        // −60 dB is a thousandth of the input. The exact depth depends on how the coefficients
        // round, so only a bound makes sense here.
        EXPECT_LT(levels[i], -60.0) << "at " << c.expected[i].first << " Hz";  // a notch's centre
      } else {
        EXPECT_NEAR(levels[i], c.expected[i].second, 0.01) << "at " << c.expected[i].first << " Hz";
      }
    }
    const auto curve = TALVENChannelFX::responseCurve(std::vector{c.filter}, points, c.rate);
    // The curve is limited to −48 … 24 dB, so scipy's level gets the same limits before the
    // comparison. The 1 kHz low-pass needs this: at 20 kHz it is more than 50 dB down.
    for (int j = 0; j < points; ++j)
      EXPECT_NEAR(curve[j].level_db, std::clamp(levels[c.expected.size() + j], -48.0, 24.0), 0.01)
          << "curve at " << curve[j].freq_hz << " Hz";
  }
}

TEST(ChannelFXDesign, ResponseCurveEdges) {
  // No stages: flat; points spaced from 20 Hz to 20 kHz.
  const auto flat = TALVENChannelFX::responseCurve({}, 4, 48000);
  ASSERT_EQ(flat.size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    // Four points over three decades fall on 20, 200, 2000 and 20000 Hz, which is why the stages
    // below are tuned to 200 and 2000 Hz.
    EXPECT_NEAR(flat[j].freq_hz, 20.0 * std::pow(10.0, j), 1e-9);
    EXPECT_EQ(flat[j].level_db, 0.0);
  }
  EXPECT_TRUE(TALVENChannelFX::responseCurve({}, 0, 48000).empty());
  // A single point sits at 20 Hz instead of dividing by zero.
  const auto one = TALVENChannelFX::responseCurve({}, 1, 48000);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].freq_hz, 20.0);
  // A deep notch on a grid point is held at −48 dB; stages sum; "off" and ≤ 10 Hz stages are left out.
  const std::vector<TALVENFilterSpec> stages = {{"notch", 2000, 30, 0}, {"off", 100, 1, 0},
                                               {"peak", 5, 1, 12}, {"peak", 200, 1, 6}, {"peak", 200, 1, 6}};
  const auto curve = TALVENChannelFX::responseCurve(stages, 4, 48000);
  // Index 2 is the 2 kHz grid point, index 1 the 200 Hz one, where the two peaks give 6 + 6 = 12
  // dB and the narrow notch a decade above adds practically nothing.
  EXPECT_EQ(curve[2].level_db, -48.0);
  EXPECT_NEAR(curve[1].level_db, 12.0, 0.01);
  // More than five stages all count in the curve.
  const std::vector<TALVENFilterSpec> six(6, {"peak", 200, 1, 3});
  EXPECT_NEAR(TALVENChannelFX::responseCurve(six, 4, 48000)[1].level_db, 18.0, 0.01);
}

TEST(ChannelFX, StageAssignment) {
  struct Case {
    const char* what;
    std::vector<TALVENFilterSpec> specs;
    std::vector<bool> on;  // stages 0 … 4 of the channel
  };
  const std::vector<Case> cases = {
      {"off keeps its place", {{"off", 1000, 1, 0}, {"peak", 1000, 1, 3}}, {false, true, false, false, false}},
      {"5 Hz is not switched on", {{"peak", 5, 1, 3}, {"peak", 10.5f, 1, 3}}, {false, true, false, false, false}},
      {"unknown type is on", {{"bandpass", 1000, 1, 0}}, {true, false, false, false, false}},
      {"first five of seven", std::vector<TALVENFilterSpec>(7, {"peak", 1000, 1, 3}), {true, true, true, true, true}},
      {"empty list", {}, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TALVENChannelFX fx;
    fx.setChannelFilters(2, c.specs, 44100);
    EXPECT_EQ(fx.sampleRate(), 44100.0f);
    // Slots run channel by channel, five to each, so channel 2 owns 2 · 5 = 10 up to 14 and the
    // others must stay off. The range check comes first so that `c.on` is indexed with 0 … 4 only.
    for (int s = 0; s < TALVENChannelFX::slotCount; ++s)
      EXPECT_EQ(fx.slotOn(s), s >= 10 && s < 15 && c.on[s - 10]) << "slot " << s;
    EXPECT_EQ(fx.anyOn(), std::find(c.on.begin(), c.on.end(), true) != c.on.end());
  }
  // A switched-off stage keeps its coefficients.
  TALVENChannelFX fx;
  fx.setChannelFilters(0, std::vector<TALVENFilterSpec>{{"peak", 500, 1, 6}}, 48000);
  // A copy, not a reference, so that it still holds the old design after the next call.
  const TALVENBiquad designed = fx.slot(0);
  fx.setChannelFilters(0, std::vector<TALVENFilterSpec>{{"off", 500, 1, 6}}, 48000);
  EXPECT_FALSE(fx.anyOn());
  EXPECT_EQ(fx.slot(0).b0, designed.b0);
  // Channel index 16 (or negative) only changes the rate.
  fx.setChannelFilters(16, std::vector<TALVENFilterSpec>{{"peak", 500, 1, 6}}, 96000);
  fx.setChannelFilters(-1, std::vector<TALVENFilterSpec>{{"peak", 500, 1, 6}}, 96000);
  EXPECT_EQ(fx.sampleRate(), 96000.0f);
  EXPECT_FALSE(fx.anyOn());
  // A peak of 0 dB is an identity filter.
  const TALVENBiquadCoefficients unity = TALVENChannelFX::coefficients({"peak", 1000, 1, 0}, 48000);
  // At 0 dB the numerator equals the denominator: b0 = 1, b1 = a1 and b2 = a2, so poles and zeros
  // cancel.
  EXPECT_FLOAT_EQ(unity[0], 1.0f);
  EXPECT_FLOAT_EQ(unity[1], unity[3]);
  EXPECT_FLOAT_EQ(unity[2], unity[4]);
}

// The EQ's block processing equals the stages run one sample at a time, whatever
// the block size, and only the configured channels change.
TEST(ChannelFX, ProcessMatchesCascadedSectionsAtAnyBlockSize) {
  // The "off" stage sits in the middle to show that the stages around it still run in series; the
  // reference below uses only entries 0 and 2.
  const std::vector<TALVENFilterSpec> specs = {{"highpass", 60, 0.7f, 0}, {"off", 1, 1, 0}, {"peak", 2500, 2, -8}};
  constexpr int frames = 2000;
  std::vector<float> input(frames);
  for (int t = 0; t < frames; ++t) input[t] = std::sin(0.37f * t) + (t == 5 ? 1.0f : 0.0f);

  std::vector<float> expected = input;
  TALVENBiquad a, b;
  setCoefficients(a, TALVENChannelFX::coefficients(specs[0], 48000));
  setCoefficients(b, TALVENChannelFX::coefficients(specs[2], 48000));
  // Both sections keep their state from sample to sample. The results are compared with ==, so
  // block processing must yield the very same floats, not merely close ones.
  for (float& v : expected) v = b.process(a.process(v));

  // 64 and 480 do not divide 2000, so their last blocks are short: 16 and 80 frames. Filter state
  // has to carry over from block to block.
  for (int block : {1, 64, 480, frames}) {
    SCOPED_TRACE(testing::Message() << "block " << block);
    TALVENChannelFX fx;
    fx.setChannelFilters(3, specs, 48000);
    // Two buffers more than the 16 channels that can hold filters; the last one must come back
    // untouched.
    std::vector<std::vector<float>> channels(18, input);
    std::vector<float*> pointers;
    for (auto& ch : channels) pointers.push_back(ch.data());
    pointers[7] = nullptr;  // a missing buffer is skipped
    for (int at = 0; at < frames; at += block) {
      std::vector<float*> view;
      for (float* p : pointers) view.push_back(p ? p + at : nullptr);
      fx.process(view.data(), static_cast<int>(view.size()), std::min(block, frames - at));
    }
    EXPECT_EQ(channels[3], expected);
    EXPECT_EQ(channels[0], input);
    EXPECT_EQ(channels[17], input);
  }
  // clearStates restarts the filters as if new.
  TALVENChannelFX fx;
  fx.setChannelFilters(0, specs, 48000);
  std::vector<float> first = input, second = input;
  float* p = first.data();
  fx.process(&p, 1, frames);
  fx.clearStates();
  p = second.data();
  fx.process(&p, 1, frames);
  EXPECT_EQ(first, second);
  // Unlike clearStates, which leaves the stages in use, reset switches them off.
  fx.reset();
  EXPECT_FALSE(fx.anyOn());
}

TEST(ChannelFX, ProcessAllocatesNothing) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  TALVENChannelFX fx;
  // Every one of the 16 channels gets five active stages. All buffers are built before the count
  // is read, so only process and clearStates fall inside the measured span.
  for (int c = 0; c < 16; ++c) fx.setChannelFilters(c, std::vector<TALVENFilterSpec>(5, {"peak", 900, 1, 3}), 48000);
  std::vector<std::vector<float>> channels(16, std::vector<float>(512, 0.25f));
  std::vector<float*> pointers;
  for (auto& ch : channels) pointers.push_back(ch.data());
  const int64_t before = testalloc::allocationsOnThisThread();
  fx.process(pointers.data(), 16, 512);
  fx.clearStates();
  EXPECT_EQ(testalloc::allocationsOnThisThread() - before, 0);
}

// An LR4 low-pass and high-pass at the same corner: run as filters, each is
// −6.02 dB there and their sum is flat; by freqz, each emitted section is scipy's
// second-order Butterworth.
TEST(LinkwitzRiley, PairSumsFlatAndMatchesButterworth) {
  const std::pair<float, float> crossovers[] = {{80, 48000}, {1000, 48000}, {2500, 96000}};
  constexpr int length = 8192;  // the tails have died out long before
  std::ostringstream script;
  script.precision(9);
  script << "import numpy as np\nfrom scipy.signal import butter, freqz\ncases = [\n";
  for (const auto& [fc, rate] : crossovers) {
    TALVENLR4 low = TALVENLR4::lowpass(fc, rate), high = TALVENLR4::highpass(fc, rate);
    for (const TALVENLR4* f : {&low, &high}) {
      // An LR4 is one Butterworth section applied twice, −3.01 dB each at the corner. As both
      // halves are alike, only s1 is handed to scipy.
      EXPECT_EQ(f->s1.b0, f->s2.b0);
      EXPECT_EQ(f->s1.a2, f->s2.a2);
    }
    std::vector<float> lp(length), hp(length);
    for (int t = 0; t < length; ++t) {
      // A unit impulse makes the recorded outputs the impulse responses, whose Fourier transform
      // is the frequency response.
      const float x = t == 0 ? 1.0f : 0.0f;
      lp[t] = low.process(x);
      hp[t] = high.process(x);
    }
    const auto section = [](const TALVENBiquadSection<double>& s) {
      return "(" + pythonList(std::vector{s.b0, s.b1, s.b2}) + ", " + pythonList(std::vector{1.0, s.a1, s.a2}) +
             ")";
    };
    script << "  (" << fc << ", " << rate << ", np.array(" << pythonList(lp) << "), np.array(" << pythonList(hp)
           << "), " << section(low.s1) << ", " << section(high.s1) << "),\n";
  }
  // Zero-padding to 65536 points gives bins 0.73 Hz apart at 48 kHz. Flatness is the magnitude of
  // the complex sum L + H, so phase counts. `at` evaluates the transform at fc itself, which need
  // not fall on a bin.
  script << R"PY(]
for fc, fs, lp, hp, low, high in cases:
    n = 65536
    L, H = np.fft.rfft(lp, n), np.fft.rfft(hp, n)
    f = np.fft.rfftfreq(n, 1 / fs)
    band = (f >= 10) & (f <= 0.45 * fs)
    flat = np.max(np.abs(20 * np.log10(np.abs(L + H)[band])))
    at = lambda x: 20 * np.log10(abs(np.sum(x * np.exp(-2j * np.pi * fc / fs * np.arange(len(x))))))
    probe = np.geomspace(20, 0.45 * fs, 200)
    def dev(section, kind):
        b, a = section
        _, ours = freqz(b, a, worN=probe, fs=fs)
        _, ideal = freqz(*butter(2, fc, btype=kind, fs=fs), worN=probe, fs=fs)
        # Over the whole range, deep into the stop band: the sections are designed
        # and kept in double, so no rounding of coefficients sets the level there.
        return np.max(np.abs(20 * np.log10(np.abs(ours)) - 20 * np.log10(np.abs(ideal))))
    print('%.6f %.6f %.6f %.6f %.6f' % (flat, at(lp), at(hp), dev(low, 'low'), dev(high, 'high')))
)PY";
  std::string printed;
  ASSERT_EQ(testenv::runPython(script.str(), &printed), 0);
  std::istringstream lines(printed);
  for (const auto& [fc, rate] : crossovers) {
    SCOPED_TRACE(testing::Message() << fc << " Hz at " << rate);
    double flat = 0, lowAtFc = 0, highAtFc = 0, devLow = 0, devHigh = 0;
    ASSERT_TRUE(lines >> flat >> lowAtFc >> highAtFc >> devLow >> devHigh);
    EXPECT_LT(flat, 0.05);
    // 20 · log10(0.5) = −6.0206: each half passes half the amplitude at the corner, and in phase
    // they add up to 1.
    EXPECT_NEAR(lowAtFc, -6.0206, 0.01);
    EXPECT_NEAR(highAtFc, -6.0206, 0.01);
    EXPECT_LT(devLow, 0.01);
    EXPECT_LT(devHigh, 0.01);
  }
}

}  // namespace filters_test
