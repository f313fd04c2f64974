// The buffer routines every tool engine shares: reading files written by sox,
// channel handling, the LR4 band filter against the analytic response, the
// correlation lag and RMS levels.
#include "analysis/analysis_routines.h"
#include "analysis_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <numbers>
#include <random>

namespace analysis_routines_test {
namespace {

using fixtures::quoted;

// A file written by sox: `sox -D <input> <the file> <effects>`.
QString soxFile(const QString& name, const std::string& input, const std::string& effects) {
  const QString path = fixtures::folder("routines-" + name.toStdString()) + "/" + name;
  EXPECT_EQ(testenv::run("sox -D " + input + " " + quoted(path) + " " + effects + " 2>&1"), 0);
  return path;
}

TEST(AnalysisRoutines, ReadingFiles) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  LogCapture log;
  const QString stereo = soxFile("stereo.wav", "-n -r 48000 -c 2 -b 24", "synth 3 sine 440 sine 660");
  const auto limited = readInterleavedPCM(stereo.toStdString(), 1.5);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->samples.size(), 144000u);
  EXPECT_EQ(limited->channels, 2);
  EXPECT_EQ(limited->sampleRate, 48000);
  const auto whole = readInterleavedPCM(stereo.toStdString(), 0);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->samples.size(), 288000u);
  EXPECT_TRUE(std::equal(limited->samples.begin(), limited->samples.end(), whole->samples.begin()));
  // sox's 24-bit sine read back at full precision: left 440 Hz, right 660 Hz.
  EXPECT_NEAR(whole->samples[2 * 100], std::sin(2 * std::numbers::pi * 440 * 100 / 48000.0), 1e-6);
  EXPECT_NEAR(whole->samples[2 * 100 + 1], std::sin(2 * std::numbers::pi * 660 * 100 / 48000.0), 1e-6);
  EXPECT_TRUE(log.lines().empty());

  const QString empty = soxFile("empty.wav", "-n -r 48000 -c 1 -b 16", "trim 0 0");
  EXPECT_FALSE(readInterleavedPCM(empty.toStdString()));
  EXPECT_TRUE(log.lines().empty()) << "an empty file is not an error";

  EXPECT_FALSE(readInterleavedPCM((fixtures::folder("routines-missing") + "/missing.wav").toStdString()));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Codec Check: missing.wav nicht lesbar"));

  // A file whose audio breaks off before the length its header states fails as a whole.
  log.clear();
  const QString cut = soxFile("cut.flac", "-n -r 48000 -c 2 -b 16", "synth 2 sine 440");
  QFile file(cut);
  ASSERT_TRUE(file.resize(file.size() / 2));
  EXPECT_FALSE(readInterleavedPCM(cut.toStdString()));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Codec Check: cut.flac nicht lesbar"));
}

TEST(AnalysisRoutines, MonoAndChannels) {
  const std::vector<float> mono{0.1f, -0.2f, 0.3f};
  EXPECT_EQ(monoAverage(mono, 1), mono);
  const std::vector<float> five{1, 3, 5, 7, 9};
  EXPECT_EQ(monoAverage(five, 2), (std::vector<float>{2, 6}));
  EXPECT_TRUE(monoAverage(std::vector<float>{1}, 2).empty());
  EXPECT_EQ(extractChannel(five, 2, 1), (std::vector<float>{3, 7}));
  EXPECT_TRUE(extractChannel(five, 2, 2).empty());
  EXPECT_TRUE(extractChannel(five, 2, -1).empty());
  EXPECT_TRUE(extractChannel(five, 0, 0).empty());
  EXPECT_TRUE(extractChannel(std::vector<float>{1}, 2, 0).empty());
}

TEST(AnalysisRoutines, BandFilterFollowsTheLinkwitzRileyResponse) {
  constexpr double rate = 48000;
  const auto tone = [](double hz) { return fixtures::sine(48000, 1, hz, rate, 0.5f); };
  // Steady-state gain in dB of a tone through the filter (the first 0.25 s let it settle).
  const auto gainDB = [&](double hz, double low, double high) {
    const auto in = tone(hz);
    const auto out = bandPassLR4(in, rate, low, high);
    return rmsDB(std::span(out).subspan(12000)) - rmsDB(std::span(in).subspan(12000));
  };
  // An LR4 low-pass passes 1 / (1 + r^4) of the amplitude, a high-pass 1 / (1 + 1/r^4), with
  // r = f / fc on the frequency axis of the bilinear transform: tan(pi f / fs) / tan(pi fc / fs).
  const auto r = [](double f, double fc) { return std::tan(std::numbers::pi * f / rate) / std::tan(std::numbers::pi * fc / rate); };
  const auto lp = [&](double f, double fc) { return 20 * std::log10(1 / (1 + std::pow(r(f, fc), 4))); };
  const auto hp = [&](double f, double fc) { return 20 * std::log10(1 / (1 + std::pow(r(f, fc), -4))); };
  struct Case {
    double hz, low, high, expectedDB;
  };
  const Case cases[] = {
      {1000, 1000, 0, -6.0206}, {1000, 0, 1000, -6.0206},          {1000, 500, 2000, hp(1000, 500) + lp(1000, 2000)},
      {200, 500, 2000, hp(200, 500) + lp(200, 2000)},             {8000, 500, 2000, hp(8000, 500) + lp(8000, 2000)},
      {5000, 100, 23999, hp(5000, 100) + lp(5000, 23999)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz through " << c.low << " .. " << c.high);
    EXPECT_NEAR(gainDB(c.hz, c.low, c.high), c.expectedDB, 0.05);
  }
  // Open edges leave the buffer exactly as it was.
  const auto noise = tone(3000);
  EXPECT_EQ(bandPassLR4(noise, rate, 0, 30000), noise);
  EXPECT_EQ(bandPassLR4(noise, rate, -5, 24000), noise);
}

TEST(AnalysisRoutines, CorrelationAndLag) {
  std::mt19937 random(7);
  std::normal_distribution<float> gauss(0, 0.3f);
  std::vector<float> a(4000);
  for (float& x : a) x = gauss(random);
  std::vector<float> delayed(a.size(), 0), inverted(a.size(), 0);
  for (size_t i = 10; i < a.size(); ++i) delayed[i] = a[i - 10];
  for (size_t i = 0; i < a.size(); ++i) inverted[i] = -delayed[i];

  EXPECT_FLOAT_EQ(normalizedCorrelation(a, a), 1.0f);
  // Only the common length counts.
  EXPECT_FLOAT_EQ(normalizedCorrelation(std::span(a).first(100), a), 1.0f);
  std::vector<float> negated(a.size());
  for (size_t i = 0; i < a.size(); ++i) negated[i] = -a[i];
  EXPECT_FLOAT_EQ(normalizedCorrelation(a, negated), -1.0f);
  EXPECT_EQ(normalizedCorrelation(a, std::vector<float>(100, 0)), 0.0f);
  EXPECT_EQ(normalizedCorrelation({}, a), 0.0f);

  const auto lag = crossCorrelationLag(a, delayed, 50);
  EXPECT_EQ(lag.lag, -10);
  EXPECT_NEAR(lag.correlation, 1.0f, 0.01f);
  const auto flipped = crossCorrelationLag(a, inverted, 50);
  EXPECT_EQ(flipped.lag, -10);
  EXPECT_NEAR(flipped.correlation, -1.0f, 0.01f);
  // a's content later than b's: a positive lag.
  EXPECT_EQ(crossCorrelationLag(delayed, a, 50).lag, 10);

  const std::vector<float> sixteen(a.begin(), a.begin() + 16);
  EXPECT_EQ(crossCorrelationLag(sixteen, sixteen, 8), CorrelationLag{});
  EXPECT_EQ(crossCorrelationLag({}, a, 8), CorrelationLag{});
  EXPECT_EQ(crossCorrelationLag(a, a, 0), CorrelationLag{});
  EXPECT_EQ(crossCorrelationLag(a, std::vector<float>(100, 0), 8), CorrelationLag{});

  // Equal magnitudes at -5 and +5: the most negative lag wins.
  std::vector<float> impulse(40, 0), pair(40, 0);
  impulse[20] = 1;
  pair[15] = pair[25] = 1;
  EXPECT_EQ(crossCorrelationLag(impulse, pair, 8).lag, -5);
}

TEST(AnalysisRoutines, Levels) {
  EXPECT_EQ(rmsDB(std::vector<float>(100, 0)), -120.0f);
  EXPECT_EQ(rmsDB({}), -120.0f);
  EXPECT_EQ(rmsDB(std::vector<float>(10, 5e-8f)), -120.0f);
  EXPECT_NEAR(rmsDB(std::vector<float>(10, 0.5f)), -6.0206f, 1e-4f);
  EXPECT_NEAR(rmsDB(fixtures::sine(48000, 1, 1000, 48000, 1.0f)), -3.0103f, 1e-3f);

  const auto stereo = [](double seconds) { return std::vector<float>(size_t(seconds * 48000) * 2, 0.5f); };
  EXPECT_TRUE(windowedRMSDB(stereo(1), 2, 48000).empty());
  EXPECT_EQ(windowedRMSDB(stereo(2), 2, 48000).size(), 2u);
  EXPECT_EQ(windowedRMSDB(stereo(2.5), 2, 48000), (std::vector<float>(2, rmsDB(std::vector<float>{0.5f}))));
  EXPECT_TRUE(windowedRMSDB(stereo(2), 0, 48000).empty());
  EXPECT_TRUE(windowedRMSDB(stereo(2), 2, 0.5).empty());
  // Each window has its own level.
  std::vector<float> steps(4 * 10, 0.0f);
  std::fill(steps.begin() + 10, steps.begin() + 20, 1.0f);
  const auto levels = windowedRMSDB(steps, 1, 10);
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_EQ(levels[0], -120.0f);
  EXPECT_EQ(levels[1], 0.0f);
}

}  // namespace

}  // namespace analysis_routines_test
