// The club check engine on files whose answer is known (inverted, identical,
// silent, sub-heavy, 32 kHz, 5.1, unreadable, too large for memory, shorter
// than the length asked), its findings at their exact thresholds, its report
// read by jq, the listening transforms and versions on their edges; and judged
// from outside: SciPy's Linkwitz-Riley bands (two Butterworth sections) give
// the same correlations and shares, uncorrelated noise loses 3 dB in mono,
// sox measures the same sample peak and libebur128 the same true peak.
#include "analysis/analysis_routines.h"
#include "analysis/tool_report.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "python_fixtures.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "support/wave_bytes.h"
#include "tools/checks/club_check.h"
#include "tools/checks/club_listening.h"
#include "tools/checks/club_transforms.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

namespace club_check_test {

namespace {

constexpr double kRate = 48000;

std::string folder() { return testenv::scratchFolder("club_check"); }
std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// Noise of the frames, scaled.
std::vector<float> noise(size_t frames, float scale, unsigned seed) {
  // The same seed repeats the samples exactly; different seeds supply the channels treated as
  // uncorrelated. The samples reach half the scale: 0.3 gives values within 0.15 of zero.
  std::vector<float> wave(frames);
  for (float& x : wave) {
    seed = seed * 1664525u + 1013904223u;
    x = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * scale;
  }
  return wave;
}

std::vector<float> sine(size_t frames, double hz, double amplitude, double rate = kRate) {
  std::vector<float> wave(frames);
  // The phase is worked out from the index, so rounding errors do not add up over long files, and
  // two calls with the same arguments give identical samples.
  for (size_t i = 0; i < frames; ++i) wave[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
  return wave;
}

// Takes a copy, so the caller can still use the original beside it; a factor of -1 inverts the
// polarity.
std::vector<float> scaled(std::vector<float> wave, float factor) {
  for (float& x : wave) x *= factor;
  return wave;
}

std::string file(const std::string& name, const std::vector<std::vector<float>>& channels, double rate = kRate) {
  const std::string path = folder() + "/" + name;
  // The rate is passed on to the file as given. The samples are not resampled, so a tone must be
  // made for the same rate.
  testenv::writeFloatWav(path, channels, rate);
  return path;
}

struct Language {
  testenv::BundleLanguage language{QStringLiteral("en")};
};

// Keeps the order of the findings, so comparing the list also checks the sequence of the rules.
std::vector<std::string> codes(const TLVClubResult& r) {
  std::vector<std::string> found;
  for (const TLVDocFinding& f : r.findings) found.push_back(f.code);
  return found;
}

TLVClubBand band(double lo, double hi, float corr, float energy) {
  TLVClubBand b;
  // The name is the same for all edges: the rules go by the edges and the numbers, and the name
  // matters for the finding's text alone.
  b.nameKey = "club_b_bass";
  b.loHz = lo;
  b.hiHz = hi;
  b.corr = corr;
  b.energyPct = energy;
  return b;
}

// Power gain at f of the Linkwitz-Riley band (the analogue prototype: the
// bilinear warp is negligible at these frequencies).
double bandPowerGain(double f, double lo, double hi) {
  // A second-order Butterworth section passes 1 / (1 + (f/fc)^4) of the power, and two in series
  // square that: at an edge a quarter is left, 6 dB down. An edge of 0 means there is no filter on
  // that side.
  double gain = 1;
  if (lo > 0) gain *= std::pow(std::pow(f / lo, 4) / (1 + std::pow(f / lo, 4)), 2);
  if (hi > 0) gain *= std::pow(1 / (1 + std::pow(f / hi, 4)), 2);
  return gain;
}

TEST(ClubCheckRun, FilesOfTheEdgeList) {
  Language en;
  const size_t frames = 96000;
  const std::vector<float> mix = noise(frames, 0.3f, 7);
  const std::vector<float> silent(frames, 0.0f);

  // A length of 0 means the whole file, and the empty function means no progress is reported.
  const TLVClubResult inverted = runClubCheck(file("inverted.wav", {mix, scaled(mix, -1)}), 0, {});
  EXPECT_EQ(inverted.err, "");
  // The correlation is what tells this file from the next: the mono loss reads 0 for inverted
  // channels as well as for identical ones.
  EXPECT_FLOAT_EQ(inverted.corrOverall, -1);
  EXPECT_EQ(inverted.monoLossDB, 0);  // no mono energy at all
  ASSERT_FALSE(inverted.findings.empty());
  EXPECT_EQ(inverted.findings[0].code, "phase_flip");
  EXPECT_EQ(inverted.findings[0].severity, "fail");
  EXPECT_EQ(inverted.findings[0].file, "inverted.wav");
  EXPECT_EQ(inverted.verdict(), "fail");

  const TLVClubResult same = runClubCheck(file("same.wav", {mix, mix}), 0, {});
  EXPECT_FLOAT_EQ(same.corrOverall, 1);
  EXPECT_EQ(same.monoLossDB, 0);
  EXPECT_EQ(same.recommendMonoHz, 0);
  ASSERT_EQ(same.bands.size(), 7u);
  for (const TLVClubBand& b : same.bands) {
    SCOPED_TRACE(b.nameKey);
    EXPECT_NEAR(b.corr, 1, 1e-6);
    EXPECT_NEAR(b.monoLossDB, 0, 1e-6);
  }
  // Rules out the phase and mono codes alone, because the findings on bass and low-end share
  // depend on the noise and not on the channels being equal.
  for (const char* code : {"phase_flip", "band_corr", "mono_loss", "mono_below"})
    EXPECT_EQ(std::ranges::count(codes(same), code), 0) << code;
  EXPECT_EQ(same.channels, 2);
  EXPECT_EQ(same.rate, kRate);

  // Silence has no energy to divide by, so each ratio needs a defined value. Correlation 0 is not
  // below 0, a share of 0 is under the band rule's limit and a crest of 0 is not called flat,
  // which leaves the recommended crossover as the one finding.
  const TLVClubResult quiet = runClubCheck(file("silence.wav", {silent, silent}), 0, {});
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.corrOverall, 0);
  // -120 is the level measured for silence; a file that could not be analysed reports -144
  // instead.
  EXPECT_EQ(quiet.peakDB, -120);
  EXPECT_EQ(quiet.truePeakDB, -120);
  EXPECT_EQ(quiet.bassCrestDB, 0);
  EXPECT_EQ(quiet.subPct, 0);
  EXPECT_EQ(quiet.subsonicPct, 0);
  for (const TLVClubBand& b : quiet.bands) EXPECT_EQ(b.energyPct, 0);
  EXPECT_EQ(quiet.recommendMonoHz, 300);
  EXPECT_EQ(codes(quiet), std::vector<std::string>{"mono_below"});
  EXPECT_EQ(quiet.verdict(), "warn");
}

TEST(ClubCheckRun, BandsProgressAndLogLine) {
  Language en;
  std::vector<std::pair<std::string, double>> reports;
  const std::vector<float> mix = noise(48000, 0.3f, 11);
  TLVClubResult r;
  {
    // The capture lives for this one run, so the log line must come from it.
    LogCapture log;
    r = runClubCheck(file("mix.wav", {mix, mix}), 0,
                     [&](const QString& name, double fraction) { reports.emplace_back(name.toStdString(), fraction); });
    // The log line stays German although the texts are set to English; the language affects the
    // progress names and the findings.
    EXPECT_TRUE(log.has(TALVENLogLevel::info,
                        "Club Check: mix.wav · Korrelation 1.00 · Mono-Verlust 0.0 dB · Sub-Anteil " +
                            formatC("%.0f", double(r.subPct)) + "% · Mono-Empfehlung 0 Hz"));
  }
  // The fractions are compared exactly, so they are written as the same sum: the overall step and
  // the first band both report 0.1, the later bands 0.2 up to 0.7, then mono 0.85 and an empty
  // name at 1.
  std::vector<std::pair<std::string, double>> expected{{text("club_p_overall"), 0.1}};
  for (size_t i = 0; i < clubBandTable.size(); ++i)
    expected.emplace_back(text(clubBandTable[i].nameKey), 0.1 + 0.7 * double(i) / 7);
  expected.emplace_back(text("club_p_mono"), 0.85);
  expected.emplace_back("", 1.0);
  EXPECT_EQ(reports, expected);

  ASSERT_EQ(r.bands.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(r.bands[i].nameKey, clubBandTable[i].nameKey);
    EXPECT_EQ(r.bands[i].loHz, clubBandTable[i].loHz);
    EXPECT_EQ(r.bands[i].hiHz, clubBandTable[i].hiHz);
  }
  // Subsonic is the first band's share, and "sub" is the sum of the second and third.
  EXPECT_FLOAT_EQ(r.subsonicPct, r.bands[0].energyPct);
  EXPECT_FLOAT_EQ(r.subPct, r.bands[1].energyPct + r.bands[2].energyPct);
  // A second run measures the same with fresh ids.
  const TLVClubResult again = runClubCheck(folder() + "/mix.wav", 0, {});
  // The same samples must give bit-identical measures, while the ids are new for each run and so
  // cannot serve to compare two results.
  EXPECT_EQ(again.bands[3].corr, r.bands[3].corr);
  EXPECT_NE(again.bands[3].id, r.bands[3].id);
  // The first finding can be read without a check, since a result that breaks no rule still gets
  // the "clean" one.
  EXPECT_NE(again.findings[0].id, r.findings[0].id);
}

// 30 % of the energy in 25-60 Hz and 15 % in 60-120 Hz: 45 % "sub" and a warning.
TEST(ClubCheckRun, SubCountsTwentyFiveToOneHundredTwentyHertz) {
  Language en;
  // One tone inside each of the two bands and one far above them. The filters' slopes let each
  // tone leak into the neighbouring band, so the powers cannot simply be set to 30 and 15 %.
  const double tones[3] = {40, 90, 1000};
  const double want[2] = {0.30, 0.15};
  // Powers x, y, z of the three tones (summing to 1) that give the two shares.
  double m[3][4];
  for (int row = 0; row < 2; ++row) {
    // The table starts with the subsonic band, hence the offset of one.
    const TLVClubBandEdges& edges = clubBandTable[size_t(row) + 1];
    for (int k = 0; k < 3; ++k) m[row][k] = bandPowerGain(tones[k], edges.loHz, edges.hiHz);
    m[row][3] = want[row];
  }
  // The last equation is x + y + z = 1, which turns the powers into shares of the whole.
  for (int k = 0; k < 4; ++k) m[2][k] = 1;
  // Cramer's rule: the determinant with one column replaced by the right-hand side, over the plain
  // one. An index of -1 replaces no column and gives the plain determinant.
  const auto det = [&](int replaced) {
    double a[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] = c == replaced ? m[r][3] : m[r][c];
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  // In four seconds all three tones complete whole cycles, so their products cancel out and the
  // energy of the mix is the sum of the three powers.
  const size_t frames = 4 * 48000;
  std::vector<float> mix(frames, 0.0f);
  for (int k = 0; k < 3; ++k) {
    const double power = det(k) / det(-1);
    // A power of zero or less would mean the wanted shares cannot be reached with these tones, and
    // the square root below would be meaningless.
    ASSERT_GT(power, 0) << tones[k];
    // A sine of amplitude A has the power A²/2, so the square root of 2 * power gives the wanted
    // power. The common 0.4 drops out of the shares and keeps the sum of the three amplitudes
    // below 1 whatever the split.
    const std::vector<float> tone = sine(frames, tones[k], 0.4 * std::sqrt(2 * power));
    for (size_t i = 0; i < frames; ++i) mix[i] += tone[i];
  }
  const TLVClubResult r = runClubCheck(file("sub.wav", {mix, mix}), 0, {});
  EXPECT_NEAR(r.bands[1].energyPct, 30, 0.5);
  EXPECT_NEAR(r.bands[2].energyPct, 15, 0.5);
  EXPECT_NEAR(r.subPct, 45, 1);
  // 45 is above the limit of 40, which by itself raises no finding.
  EXPECT_EQ(std::ranges::count(codes(r), "sub_heavy"), 1);
}

TEST(ClubCheckRun, AtThirtyTwoKilohertzTheAirBandIsOnlyHighPassed) {
  Language en;
  // 15 kHz lies above any low-pass the band could still have below 16 kHz.
  const std::vector<float> air = sine(64000, 15000, 0.5, 32000);
  const TLVClubResult r = runClubCheck(file("air32k.wav", {air, air}, 32000), 0, {});
  EXPECT_EQ(r.rate, 32000);
  ASSERT_EQ(r.bands.size(), 7u);
  // A low-pass stage left in the band would take energy from the tone and pull the share below
  // 100.
  EXPECT_NEAR(r.bands[6].energyPct, 100, 0.5);
}

TEST(ClubCheckRun, FailuresAndLengths) {
  Language en;
  // 5.1: the file's own channels and rate, and a report that fails with empty lists.
  std::vector<std::vector<float>> six(6, noise(4800, 0.2f, 3));
  // 44100 differs from the fallback of 48000 seen below for an unreadable file, so the rate must
  // come from the file.
  const TLVClubResult surround = runClubCheck(file("mix51.wav", six, 44100), 0, {});
  EXPECT_EQ(surround.err, text("club_err_stereo"));
  EXPECT_EQ(surround.channels, 6);
  EXPECT_EQ(surround.rate, 44100);
  // -144 marks a level that was not measured.
  EXPECT_EQ(surround.peakDB, -144);
  EXPECT_EQ(surround.truePeakDB, -144);
  EXPECT_TRUE(surround.bands.empty());
  EXPECT_TRUE(surround.findings.empty());
  // The error alone makes the verdict fail, though there is no finding to carry it.
  EXPECT_EQ(surround.verdict(), "fail");
  const nlohmann::json report = clubCheckReport(surround, "mix51.wav");
  EXPECT_EQ(report["verdict"], "fail");
  // The lists are written as empty arrays and not as null or left out, so a reader of the report
  // can loop over them.
  EXPECT_EQ(report["bands"], nlohmann::json::array());
  EXPECT_EQ(report["issues"], nlohmann::json::array());

  // Unreadable: 2 channels at 48 kHz, and no progress.
  const std::string junk = folder() + "/junk.wav";
  // The temporary stream is closed at the end of the statement, before the check opens the file.
  std::ofstream(junk) << "not audio";
  int calls = 0;
  const TLVClubResult unreadable = runClubCheck(junk, 0, [&](const QString&, double) { ++calls; });
  // The read fails before the first progress step, which is why the counter below stays at 0.
  EXPECT_EQ(unreadable.err, text("club_err_read"));
  EXPECT_EQ(unreadable.channels, 2);
  EXPECT_EQ(unreadable.rate, 48000);
  EXPECT_EQ(unreadable.peakDB, -144);
  EXPECT_EQ(calls, 0);

  // 10 s: identical for two seconds, then inverted. 30 s analyses all of it, 1 s only the start.
  const size_t frames = 10 * 48000;
  const std::vector<float> left = noise(frames, 0.3f, 5);
  std::vector<float> right = left;
  // Two seconds at +1 and eight at -1 of about equal power give (2 - 8) / 10, a correlation near
  // -0.6 for the whole file.
  for (size_t i = 2 * 48000; i < frames; ++i) right[i] = -right[i];
  const std::string ten = file("ten.wav", {left, right});
  const TLVClubResult whole = runClubCheck(ten, 0, {});
  const TLVClubResult thirty = runClubCheck(ten, 30, {});
  const TLVClubResult one = runClubCheck(ten, 1, {});
  EXPECT_LT(whole.corrOverall, -0.5f);
  // A length beyond the end is the same as the whole file, down to the last bit.
  EXPECT_EQ(thirty.corrOverall, whole.corrOverall);
  EXPECT_EQ(thirty.bands[4].corr, whole.bands[4].corr);
  // The first second lies before the inversion at two seconds, so the channels are still
  // identical.
  EXPECT_FLOAT_EQ(one.corrOverall, 1);
}

TEST(ClubCheckRun, FiveStereoCopiesTooLargeForMemoryAreRefused) {
  Language en;
  // A float RF64 whose data chunk claims a fifth of the memory available: five
  // copies are more than 80 % of it. The file is sparse, so it takes no disk.
  const std::string big = folder() + "/big.wav";
  const std::optional<uint64_t> available = availableMemoryBytes();
  ASSERT_TRUE(available);
  // Rounded down to a multiple of 8, the bytes of one stereo frame of 32-bit floats. Five copies
  // then take nearly all the memory available, well over the 80 %.
  const uint64_t dataBytes = *available / 5 / 8 * 8;
  {
    // The inner scope closes the stream, so the header is on disk before the file's size is read
    // and extended.
    std::ofstream out(big, std::ios::binary | std::ios::trunc);
    // RF64 keeps 64-bit sizes in its ds64 chunk, and 0xFFFFFFFF in the data chunk refers the
    // reader there; a plain WAV's 32-bit size field ends at 4 GB.
    out << testenv::waveBytes("RF64", {{"ds64", testenv::ds64Body(dataBytes + 72, dataBytes, dataBytes / 8), {}},
                                       {"fmt ", testenv::fmtBody(3, 2, 48000, 32), {}},
                                       {"data", "", 0xFFFFFFFFu}});
  }
  // The added length reads back as zeros, that is, as silence.
  std::filesystem::resize_file(big, std::filesystem::file_size(big) + dataBytes);
  {
    LogCapture log;
    const TLVClubResult whole = runClubCheck(big, 0, {});
    EXPECT_EQ(whole.err, text("club_err_read"));
    // One refusal gives one line. It is counted before the call for the listening versions below,
    // which may log its own.
    ASSERT_EQ(log.startingWith("Club Check: big.wav braucht ").size(), 1u);
    EXPECT_TRUE(log.contains("[" + std::string(talvenLogPrefix(TALVENLogLevel::error)) + "] Club Check: big.wav"));
    // The versions are refused for the same length, so the caller gets no value rather than a
    // partial set.
    EXPECT_FALSE(buildListeningSlots(big, 0, 100));
  }
  // Its first second is silence, and fits.
  const TLVClubResult second = runClubCheck(big, 1, {});
  // Removed as soon as the last run has read it, because its nominal size is a large part of the
  // memory.
  std::filesystem::remove(big);
  EXPECT_EQ(second.err, "");
  // The same recommendation as for the silent file above, so the shortened read really was
  // analysed.
  EXPECT_EQ(second.recommendMonoHz, 300);
}

TEST(ClubFindings, RulesAtTheirThresholdsAndInOrder) {
  Language en;
  struct Case {
    const char* name;
    TLVClubResult r;
    std::vector<std::string> codes;
    std::vector<std::string> severities;
  };
  // Starts from a correlation of 0.9 that breaks no rule, so a case's findings come from its own
  // change.
  const auto with = [](auto change) {
    TLVClubResult r;
    r.corrOverall = 0.9f;
    change(r);
    return r;
  };
  // The limits are strict: a value exactly on one is fine and the first step beyond it is not. A
  // weak band fails when it ends by 120 Hz, warns when it ends by 300 Hz and is left alone above
  // that, even at -0.9 with 60 % of the energy.
  const Case cases[] = {
      {"nothing", with([](TLVClubResult&) {}), {"clean"}, {"ok"}},
      {"correlation 0", with([](TLVClubResult& r) { r.corrOverall = 0; }), {"clean"}, {"ok"}},
      {"correlation below 0", with([](TLVClubResult& r) { r.corrOverall = -0.01f; }), {"phase_flip"}, {"fail"}},
      {"band up to 120", with([](TLVClubResult& r) { r.bands = {band(60, 120, 0.3f, 1)}; }), {"band_corr"}, {"fail"}},
      {"band up to 300", with([](TLVClubResult& r) { r.bands = {band(120, 300, 0.3f, 1)}; }), {"band_corr"}, {"warn"}},
      {"mid band", with([](TLVClubResult& r) { r.bands = {band(300, 2000, -0.9f, 60)}; }), {"clean"}, {"ok"}},
      {"share exactly 0.5", with([](TLVClubResult& r) { r.bands = {band(60, 120, 0.3f, 0.5f)}; }), {"clean"}, {"ok"}},
      {"correlation exactly 0.5", with([](TLVClubResult& r) { r.bands = {band(25, 60, 0.5f, 9)}; }), {"clean"}, {"ok"}},
      {"loss exactly 3", with([](TLVClubResult& r) { r.monoLossDB = 3; }), {"clean"}, {"ok"}},
      {"loss above 3", with([](TLVClubResult& r) { r.monoLossDB = 3.01f; }), {"mono_loss"}, {"warn"}},
      {"subsonic exactly 1", with([](TLVClubResult& r) { r.subsonicPct = 1; }), {"clean"}, {"ok"}},
      {"subsonic above 1", with([](TLVClubResult& r) { r.subsonicPct = 1.01f; }), {"subsonic"}, {"warn"}},
      {"sub exactly 40", with([](TLVClubResult& r) { r.subPct = 40; }), {"clean"}, {"ok"}},
      {"sub 45", with([](TLVClubResult& r) { r.subPct = 45; }), {"sub_heavy"}, {"warn"}},
      {"crest exactly 0", with([](TLVClubResult& r) { r.bassCrestDB = 0; }), {"clean"}, {"ok"}},
      {"crest exactly 6", with([](TLVClubResult& r) { r.bassCrestDB = 6; }), {"clean"}, {"ok"}},
      {"crest 5.9", with([](TLVClubResult& r) { r.bassCrestDB = 5.9f; }), {"bass_flat"}, {"warn"}},
      {"all at once",
       with([](TLVClubResult& r) {
         // Breaks all the rules together to fix their order: phase, the bands in their own order,
         // mono loss, subsonic, sub, crest, crossover. The list is not sorted by severity; the
         // failures lead because their rules run first.
         r.corrOverall = -0.2f;
         r.bands = {band(0, 25, 0.1f, 2), band(120, 300, 0.2f, 3)};
         r.monoLossDB = 4;
         r.subsonicPct = 2;
         r.subPct = 50;
         r.bassCrestDB = 3;
         r.recommendMonoHz = 250;
       }),
       {"phase_flip", "band_corr", "band_corr", "mono_loss", "subsonic", "sub_heavy", "bass_flat", "mono_below"},
       {"fail", "fail", "warn", "warn", "warn", "warn", "warn", "warn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The findings are worked out from the numbers alone, so no audio is needed here.
    const std::vector<TLVDocFinding> found = clubFindings(c.r, "a.wav");
    std::vector<std::string> gotCodes, gotSeverities;
    for (const TLVDocFinding& f : found) {
      gotCodes.push_back(f.code);
      gotSeverities.push_back(f.severity);
      EXPECT_EQ(f.file, "a.wav");
    }
    EXPECT_EQ(gotCodes, c.codes);
    EXPECT_EQ(gotSeverities, c.severities);
  }

  // The texts come from the bundle's formats with the rule's arguments.
  TLVClubResult r;
  r.bands = {band(60, 120, 0.3f, 1)};
  // The fraction is cut off and not rounded: 250.7 is written as 250.
  r.recommendMonoHz = 250.7;
  const std::vector<TLVDocFinding> found = clubFindings(r, "a.wav");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text, talvenLocalizedFormat(QStringLiteral("club_f_bandcorr"),
                                                 {talvenLocalized(QStringLiteral("club_b_bass")), 60, 120, 0.3f})
                               .toStdString());
  // The literal pins the finished sentence, its order of arguments and the two decimals, which the
  // comparison through the same format cannot do.
  EXPECT_EQ(found[0].text, "Bass (60–120 Hz) correlates at only 0.30: it thins out in mono.");
  EXPECT_EQ(found[1].text, talvenLocalizedFormat(QStringLiteral("club_f_monobelow"), {250}).toStdString());
  // A result with nothing measured and no bands still gives one finding, the clean one.
  EXPECT_EQ(clubFindings(TLVClubResult{}, "a.wav")[0].text, text("club_f_clean"));
}

TEST(ClubReport, KeysDecimalsAndIssuesReadByJq) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  Language en;
  TLVClubResult r;
  // The values are picked to show the rounding: correlations keep three decimals, so 0.1234 gives
  // 0.123, and the other measures two, so 2.999 gives 3. The crossover is cut to whole hertz, 99.9
  // to 99.
  r.corrOverall = 0.1234f;
  r.monoLossDB = 2.999f;
  r.subsonicPct = 0.126f;
  r.subPct = 12.345f;
  r.bassCrestDB = 7.5f;
  r.recommendMonoHz = 99.9;
  r.peakDB = -3.456f;
  r.truePeakDB = 0.31f;
  r.bands = {band(60, 120, 0.5678f, 33.333f)};
  // The nearest float to 1.005 lies just below it, so two decimals give 1 and not 1.01.
  r.bands[0].monoLossDB = 1.005f;
  // Nothing but the crossover breaks a rule: the band's 0.5678 is above 0.5 and the loss of 2.999
  // below 3. Hence the verdict "warn" and the single issue.
  r.findings = clubFindings(r, "Song.wav");
  const std::string path = folder() + "/talven_clubcheck.json";
  ASSERT_TRUE(writeToolReport(clubCheckReport(r, "Song.wav"), QString::fromStdString(path)));
  // jq reads the file as an outside program would, and keys_unsorted lists the keys as they stand
  // in it, here in alphabetical order. The date is matched by its form because its value changes
  // from run to run.
  const std::string out = testenv::commandOutput(
      "jq -c '[keys_unsorted, .tool, .file, .verdict, .correlation, .mono_loss_db, .subsonic_pct, .sub_pct, "
      ".bass_crest_db, .recommend_mono_hz, .peak_db, .true_peak_db, (.bands[0] | keys_unsorted), .bands[0].band, "
      ".bands[0].low_hz, .bands[0].high_hz, .bands[0].correlation, .bands[0].energy_pct, .bands[0].mono_loss_db, "
      "(.issues | map(.code)), (.issues[0] | keys_unsorted), (.created | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$\"))]' '" +
      path + "'");
  EXPECT_EQ(out,
            "[[\"bands\",\"bass_crest_db\",\"correlation\",\"created\",\"file\",\"issues\",\"mono_loss_db\","
            "\"peak_db\",\"recommend_mono_hz\",\"sub_pct\",\"subsonic_pct\",\"tool\",\"true_peak_db\",\"verdict\"],"
            "\"" + toolReportTitle("Club Check") + "\",\"Song.wav\",\"warn\",0.123,3,0.13,12.35,7.5,99,-3.46,0.31,"
            "[\"band\",\"correlation\",\"energy_pct\",\"high_hz\",\"low_hz\",\"mono_loss_db\"],\"club_b_bass\",60,120,"
            "0.568,33.33,1,[\"mono_below\"],[\"code\",\"severity\",\"text\"],true]\n");

  // The clean finding is never an issue.
  TLVClubResult clean;
  clean.corrOverall = 0.9f;
  clean.bands = {band(60, 120, 0.9f, 10)};
  clean.findings = clubFindings(clean, "Song.wav");
  // The finding is there in the result, so the empty list below shows that the report leaves it
  // out.
  ASSERT_EQ(clean.findings.size(), 1u);
  ASSERT_TRUE(writeToolReport(clubCheckReport(clean, "Song.wav"), QString::fromStdString(path)));
  EXPECT_EQ(testenv::commandOutput("jq -c '[.verdict, .issues]' '" + path + "'"), "[\"ok\",[]]\n");
}

TEST(ClubTransforms, EdgesAndTheFoldBelowTheCrossover) {
  // Three interleaved frames: (1, 3), (2, -2) and (0.5, 0.5). The mono sum puts the mean on both
  // sides: 2, 0 and 0.5. The side is half the difference, inverted on the right: -1 and 1, then 2
  // and -2, then zero.
  const std::vector<float> stereo{1, 3, 2, -2, 0.5f, 0.5f};
  EXPECT_EQ(monoSumStereo(stereo, 2), (std::vector<float>{2, 2, 0, 0, 0.5f, 0.5f}));
  EXPECT_EQ(sideOnlyStereo(stereo, 2), (std::vector<float>{-1, 1, 2, -2, 0, -0.0f}));
  const std::vector<float> mono{0.1f, -0.2f, 0.3f};
  // One channel is already its own mono sum and has no side signal, so the side version is silence
  // of the same length.
  EXPECT_EQ(monoSumStereo(mono, 1), mono);
  EXPECT_EQ(sideOnlyStereo(mono, 1), std::vector<float>(3, 0.0f));
  // A crossover of 0 leaves nothing to fold, and the samples come back unchanged.
  EXPECT_EQ(monoBelowStereo(stereo, 2, kRate, 0), stereo);
  EXPECT_EQ(monoBelowStereo(mono, 1, kRate, 100), mono);
  // The shorter channel sets the length, so the surplus sample is dropped and an empty channel
  // gives an empty result.
  EXPECT_EQ(interleaveStereo(std::vector<float>{1, 2, 3}, std::vector<float>{4, 5}), (std::vector<float>{1, 4, 2, 5}));
  EXPECT_TRUE(interleaveStereo({}, std::vector<float>{4, 5}).empty());

  // Against the four filtered buffers the fold is defined by.
  const std::vector<float> left = noise(9600, 0.4f, 21), right = noise(9600, 0.4f, 22);
  const std::vector<float> folded = monoBelowStereo(interleaveStereo(left, right), 2, kRate, 120);
  // An edge of 0 leaves that side unfiltered: 0 to 120 is a plain low-pass, 120 to 0 a plain
  // high-pass at the same crossover.
  const std::vector<float> lowL = bandPassLR4(left, kRate, 0, 120), lowR = bandPassLR4(right, kRate, 0, 120);
  const std::vector<float> highL = bandPassLR4(left, kRate, 120, 0), highR = bandPassLR4(right, kRate, 120, 0);
  ASSERT_EQ(folded.size(), 2 * left.size());
  for (size_t k = 0; k < left.size(); ++k) {
    // The comparison is exact, so the sum must be formed in this order: add the two lows, halve,
    // then add the high part. ASSERT stops at the first differing sample instead of reporting up
    // to 19200 of them.
    const float low = (lowL[k] + lowR[k]) * 0.5f;
    ASSERT_EQ(folded[2 * k], low + highL[k]) << k;
    ASSERT_EQ(folded[2 * k + 1], low + highR[k]) << k;
  }
}

TEST(ClubListening, FiveVersionsNamedAndLevelled) {
  Language en;
  const size_t frames = 48000;
  const std::vector<float> left = noise(frames, 0.3f, 31), right = noise(frames, 0.3f, 32);
  const std::string path = file("versions.wav", {left, right});
  // The fraction of 40.9 separates the two uses of the crossover: the name is cut to 40 Hz, while
  // the filter works at the full 40.9, as the last gain check shows.
  const std::optional<TLVClubListening> listening = buildListeningSlots(path, 0, 40.9);
  ASSERT_TRUE(listening);
  EXPECT_EQ(listening->rate, kRate);
  ASSERT_EQ(listening->slots.size(), 5u);
  const std::vector<QString> names{talvenLocalized(QStringLiteral("club_s_stereo")),
                                   talvenLocalized(QStringLiteral("club_s_mono")),
                                   talvenLocalized(QStringLiteral("club_s_side")), QStringLiteral("Below 60 Hz +6 dB"),
                                   QStringLiteral("Mono below 40 Hz")};
  const std::vector<float> stereo = interleaveStereo(left, right);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(listening->slots[i].name, names[i]) << i;
    // All the versions are as long as the original, so a position in one is the same moment in the
    // others.
    EXPECT_EQ(listening->slots[i].pcm.size(), stereo.size()) << i;
  }
  // The first version is the untouched file at no gain, which the others are set against.
  EXPECT_EQ(listening->slots[0].pcm, stereo);
  EXPECT_EQ(listening->slots[0].gainDB, 0);
  EXPECT_EQ(listening->slots[1].pcm, monoSumStereo(stereo, 2));
  // Uncorrelated halves: the mono sum is 3 dB down, and brought back up.
  EXPECT_NEAR(listening->slots[1].gainDB, 3.01, 0.1);
  // The side and low-end versions carry a fixed 6 dB; the two mono versions are levelled by
  // measurement.
  EXPECT_EQ(listening->slots[2].gainDB, 6);
  EXPECT_EQ(listening->slots[3].gainDB, 6);
  // The gain is how far the folded version lies below the original, and it is applied on playback:
  // the samples are stored as the transform gave them.
  EXPECT_FLOAT_EQ(listening->slots[4].gainDB, rmsLevelDifferenceDB(stereo, monoBelowStereo(stereo, 2, kRate, 40.9)));

  // Nothing for a file that does not read as stereo.
  EXPECT_FALSE(buildListeningSlots(file("mono.wav", {left}), 0, 100));
  EXPECT_FALSE(buildListeningSlots(folder() + "/missing.wav", 0, 100));
}

TEST(ClubTexts, EveryClubKeyInEnglishAndGerman) {
  // The bundles are read directly, so neither language has to be made the current one.
  const QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  const QMap<QString, QString> de = testenv::readStringsBundle(QStringLiteral("de"));
  QStringList keys;
  for (auto it = en.keyBegin(); it != en.keyEnd(); ++it)
    if (it->startsWith(QLatin1String("club_")) || it->startsWith(QLatin1String("sd_sev_"))) keys << *it;
  // Keys found in one language only join the list too; a missing entry has an empty value and
  // fails below.
  for (auto it = de.keyBegin(); it != de.keyEnd(); ++it)
    if ((it->startsWith(QLatin1String("club_")) || it->startsWith(QLatin1String("sd_sev_"))) && !keys.contains(*it))
      keys << *it;
  // A key absent from both languages would not be in the list and would go unnoticed, so the keys
  // the code depends on are asked for by name.
  for (const TLVClubBandEdges& edges : clubBandTable) EXPECT_TRUE(keys.contains(QLatin1String(edges.nameKey)));
  for (const char* key : {"club_m_corr", "club_m_loss", "club_m_sub", "club_m_crest", "club_m_tp", "sd_sev_fail",
                          "sd_sev_warn", "sd_sev_ok", "club_v_fail", "club_v_warn", "club_v_ok"})
    EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_FALSE(en.value(key).isEmpty());
    EXPECT_FALSE(de.value(key).isEmpty());
  }
}

// SciPy's Linkwitz-Riley bands (each edge two second-order Butterworth sections)
// on the same samples: the same correlations and shares.
TEST(ClubCheckJudges, SciPyBandsGiveTheSameCorrelationsAndShares) {
  Language en;
  const size_t frames = 3 * 48000;
  const std::vector<float> a = noise(frames, 0.3f, 41), b = noise(frames, 0.3f, 42);
  std::vector<float> left(frames), right(frames);
  // 45 Hz lies in the 25-60 Hz band. The tone enters the right channel inverted and weaker, which
  // drives that band's correlation negative while the others stay positive.
  const std::vector<float> low = sine(frames, 45, 0.3), other = sine(frames, 45, 0.3);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = a[i] + low[i];
    // 0.6² + 0.8² = 1, so the right channel's noise is as strong as the left's and correlates with
    // it at about 0.6.
    right[i] = 0.6f * a[i] + 0.8f * b[i] - 0.2f * other[i];
  }
  const TLVClubResult r = runClubCheck(file("judge.wav", {left, right}), 0, {});
  ASSERT_EQ(r.err, "");
  // The samples go over as raw 32-bit floats, which the script reads back as '<f4' and widens to
  // double.
  const std::string l = toolstest::rawFloats("club_left", left);
  const std::string rr = toolstest::rawFloats("club_right", right);
  // Builds a Python list of (low, high) pairs from the engine's own table, so both sides use the
  // same edges. The trailing comma is allowed there.
  std::string edges;
  for (const TLVClubBandEdges& e : clubBandTable)
    edges += "(" + testenv::fixedText(e.loHz, 1) + ", " + testenv::fixedText(e.hiHz, 1) + "), ";
  // Stacking the section twice applies it twice in series. An upper edge at or above half the rate
  // gets no low-pass. The shares are taken of the unfiltered energy E and need not add up to 1.
  const std::vector<double> numbers = toolstest::pythonNumbers(
      "import numpy as np\n"
      "from scipy.signal import butter, sosfilt\n"
      "l = np.fromfile('" + l + "', dtype='<f4').astype(np.float64)\n"
      "r = np.fromfile('" + rr + "', dtype='<f4').astype(np.float64)\n"
      "fs = 48000.0\n"
      "def lr4(x, lo, hi):\n"
      "    if lo > 0:\n"
      "        s = butter(2, lo, 'highpass', fs=fs, output='sos'); x = sosfilt(np.vstack([s, s]), x)\n"
      "    if 0 < hi < fs / 2:\n"
      "        s = butter(2, hi, 'lowpass', fs=fs, output='sos'); x = sosfilt(np.vstack([s, s]), x)\n"
      "    return x\n"
      "E = (l*l).sum() + (r*r).sum()\n"
      "for lo, hi in [" + edges + "]:\n"
      "    bl, br = lr4(l, lo, hi), lr4(r, lo, hi)\n"
      "    print(np.dot(bl, br) / np.sqrt(np.dot(bl, bl) * np.dot(br, br)), (np.dot(bl, bl) + np.dot(br, br)) / E)\n");
  // Two numbers for each of seven bands; the loop below indexes them in pairs and needs them all.
  ASSERT_EQ(numbers.size(), 14u);
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(r.bands[i].nameKey);
    EXPECT_NEAR(r.bands[i].corr, numbers[2 * i], 1e-3);
    // The engine gives percent and the script a fraction.
    EXPECT_NEAR(r.bands[i].energyPct / 100, numbers[2 * i + 1], 1e-3);
  }
}

TEST(ClubCheckJudges, MonoLossPeakAndTruePeak) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  Language en;
  // Uncorrelated noise of equal level loses 3.01 dB in mono.
  const size_t frames = 4 * 48000;
  // Independent channels add in power, not in amplitude: the mean of the two has half the power of
  // one, and 10 * log10(2) is 3.01 dB.
  std::vector<float> left = noise(frames, 0.4f, 51), right = noise(frames, 0.4f, 52);
  EXPECT_NEAR(monoLossDB(left, right), 3.01, 0.05);
  // A sine near full scale between its samples: true peak above the sample peak.
  const std::vector<float> tone = sine(frames, 11025.5, 0.97);
  // The tone reaches about 0.87 and the remaining noise 0.01, so the left channel peaks below full
  // scale and holds the file's peak; the noise on the right stays within 0.2.
  for (size_t i = 0; i < frames; ++i) left[i] = tone[i] * 0.9f + left[i] * 0.05f;
  const std::string path = file("peaks.wav", {left, right});
  const TLVClubResult r = runClubCheck(path, 0, {});
  ASSERT_EQ(r.err, "");
  // The loss in the result is that of the same samples measured directly, apart from rounding.
  EXPECT_NEAR(r.monoLossDB, monoLossDB(left, right), 1e-4);

  std::string stats;
  // sox writes its statistics to the error stream, which is why it is redirected into the captured
  // output.
  testenv::run("sox '" + path + "' -n stats 2>&1", &stats);
  const size_t at = stats.find("Pk lev dB");
  ASSERT_NE(at, std::string::npos) << stats;
  const size_t line = stats.find('\n', at);
  // The first column is the whole file's, across channels.
  EXPECT_NEAR(r.peakDB, testenv::numberIn(stats.substr(at + 9, line - at - 9)), 0.01);

  testsignals::Ebur128Meter meter(2, kRate, {1, 1}, EBUR128_MODE_TRUE_PEAK);
  const std::vector<float> stereo = interleaveStereo(left, right);
  // The count is in frames; the buffer holds two samples for each.
  meter.addInterleaved(stereo.data(), frames);
  // The margin is wider than for the sample peak, since a true peak is estimated between samples
  // and depends on the interpolation used.
  EXPECT_NEAR(r.truePeakDB, meter.truePeakDB(), 0.3);
}

}  // namespace

}  // namespace club_check_test
