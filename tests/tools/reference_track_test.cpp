// Measuring reference tracks: loudness, true peak, sample peak and crest of the
// EBU test tones against libebur128 and sox, width, the one-second levels and
// their range, normalisation, the codec round trip, unreadable and oversized
// files, and the set with its progress.
#include "tools/reference/ref_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/analysis_routines.h"
#include "core/jobs.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "support/wave_bytes.h"
#include "tools/reference/third_octave.h"

namespace reference_track_test {

using namespace testsignals;

namespace {

// Every generated signal uses this rate, and so do the files by default, so a count of 48000
// frames is exactly one second.
constexpr double kRate = 48000;

std::string folder() { return testenv::scratchFolder("reference_track"); }

// Takes one vector of samples per channel. The name becomes the file's stem, which the measured
// record reports as its own name, so tests can compare the two.
std::string fixture(const std::string& name, const Channels& planes, double rate = kRate) {
  const std::string path = folder() + "/" + name + ".wav";
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

// A 24-bit file sox makes from its null input of `channels` at 48 kHz and the effects.
std::string soxFixture(const std::string& name, int channels, const std::string& effects) {
  const std::string path = folder() + "/" + name + ".wav";
  // With `-n` as input sox reads no file and the effects generate the signal. The single quotes
  // around the path are needed because case names such as "one channel silent" become file names
  // with spaces.
  testenv::commandOutput("sox -r 48000 -c " + std::to_string(channels) + " -n -b 24 '" + path + "' " + effects);
  return path;
}

// Measures as a reference, not as the own master. A target of 0 means that nothing is normalised,
// and an empty codec means that the stored samples are measured.
TLVRefTrack measure(const std::string& path, float target = 0, const std::optional<TLVCodecPreset>& codec = {}) {
  return measureReferenceTrack(path, false, codec, target);
}

// The overall column of one row of `sox path -n stats`.
double soxStat(const std::string& path, const std::string& row) {
  // sox prints its statistics on the error stream, hence `2>&1`. Cutting off the row's label
  // leaves the columns, of which the overall figure is the first.
  const std::string line = testenv::commandOutput("sox '" + path + "' -n stats 2>&1 | grep '^" + row + "'");
  return testenv::numberIn(line.substr(row.size()));
}

// The test's own conversion to dB, with a floor of -120 so that a zero peak never reaches the
// logarithm. An amplitude of 0.5 gives -6.02.
float levelDB(double linear) { return linear > 1e-7 ? float(20 * std::log10(linear)) : -120.0f; }

TEST(ReferenceTrack, EbuTonesMeasureAsLibebur128AndSoxDo) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  // EBU Tech 3341 cases 1 and 2: stereo 1 kHz at -23 and -33 dBFS, 20 s.
  for (const double dbfs : {-23.0, -33.0}) {
    SCOPED_TRACE(testing::Message() << dbfs << " dBFS");
    // The level is the sine's peak, so -23 dBFS becomes an amplitude of 10^(-23/20), about 0.0708.
    // With the same tone in both channels the loudness in LUFS comes out at that same number,
    // which is why it is also compared with `dbfs` below.
    const std::vector<float> tone = sine(1000, std::pow(10.0, dbfs / 20), 20, kRate);
    const Channels planes{tone, tone};
    const std::string path = fixture("ebu" + std::to_string(int(-dbfs)), planes);
    // Must exist before the measurement, whose summary line is checked at the end of the loop.
    LogCapture log(TALVENLogLevel::info);
    const TLVRefTrack t = measureReferenceTrack(path, true, std::nullopt, 0);
    const Ebur128Reading judge = ebur128Measure(planes, kRate, {1, 1});
    EXPECT_EQ(t.err, "");
    EXPECT_TRUE(t.isMine);
    EXPECT_EQ(t.name, "ebu" + std::to_string(int(-dbfs)));
    EXPECT_NEAR(t.lufs, judge.integrated, 0.1);
    EXPECT_NEAR(t.lufs, dbfs, 0.1);
    EXPECT_NEAR(t.truePeak, judge.truePeakDB, 0.3);
    EXPECT_NEAR(t.peak, soxStat(path, "Pk lev dB"), 0.01);
    // Crest is peak minus RMS, both in dB. For a sine that is 3.01, which the log line shows as
    // 3.0.
    EXPECT_NEAR(t.crest, soxStat(path, "Pk lev dB") - soxStat(path, "RMS lev dB"), 0.01);
    EXPECT_NEAR(t.width, 1, 1e-5);
    EXPECT_EQ(t.seconds, 20);
    EXPECT_EQ(t.rate, kRate);
    EXPECT_EQ(t.channels, 2);
    EXPECT_EQ(t.bands.size(), 31u);
    EXPECT_EQ(t.overTime.size(), 20u);
    EXPECT_NEAR(t.lra, 0, 0.01);
    // The whole summary is matched as text, so a change to its wording, separators or decimals
    // fails here.
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Reference: " + t.name + " · " + testenv::fixedText(t.lufs, 1) +
                                                  " LUFS · LRA 0.0 · Crest 3.0 dB · Breite 1.00"));
  }
}

TEST(ReferenceTrack, WidthIsTheCorrelationOfExactlyTwoChannels) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  // Pink noise of three seconds; the cases append a remix that builds the second channel from it.
  const std::string noise = "synth 3 pinknoise vol -12dB";
  struct Case {
    const char* what;
    int channels;
    std::string effects;
    float width;
  };
  // In sox's remix, `1 1i` repeats the channel with its polarity inverted and `1 0` adds a silent
  // one. A silent channel has no defined correlation, so 0 is expected there and not NaN. Anything
  // other than two channels has to report 1.
  const Case cases[] = {
      {"equal channels", 1, noise + " remix 1 1", 1},
      {"one channel inverted", 1, noise + " remix 1 1i", -1},
      {"one channel silent", 1, noise + " remix 1 0", 0},
      {"mono", 1, noise, 1},
      {"six channels", 6, noise, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLVRefTrack t = measure(soxFixture(c.what, c.channels, c.effects));
    EXPECT_EQ(t.err, "");
    EXPECT_NEAR(t.width, c.width, 1e-4);
  }
}

TEST(ReferenceTrack, OneSecondLevelsAndTheirRange) {
  // 1 s: no whole second after the first is needed for a value, so none; one
  // frame more gives one.
  for (const size_t frames : {size_t{48000}, size_t{48001}}) {
    SCOPED_TRACE(testing::Message() << frames << " frames");
    // A single plane makes a mono file, which is enough for the time-based figures.
    const TLVRefTrack t = measure(fixture("short", {sineFrames(1000, 0.5, frames, kRate)}));
    EXPECT_EQ(t.overTime.size(), frames == 48000 ? 0u : 1u);
    EXPECT_EQ(t.lra, 0);
  }
  // Eleven seconds of a 1 kHz tone: ten counted levels (RMS = peak − 3.01 dB)
  // and one below the -70 gate. Sorted, the range is v[9] − v[1].
  const std::vector<double> peaks{-6, -9, -12, -15, -90, -18, -21, -24, -27, -30, -33};
  // Each pair is a duration in seconds and a peak in dBFS.
  std::vector<std::pair<double, double>> segments;
  for (const double p : peaks) segments.emplace_back(1.0, p);
  const TLVRefTrack t = measure(fixture("steps", {toneSequence(segments, kRate)}));
  ASSERT_EQ(t.overTime.size(), 11u);
  // The quiet second is still listed: -90 minus 3.01 is -93.01. The gate only keeps it out of the
  // range.
  EXPECT_NEAR(t.overTime[4], -93.01, 0.01);
  // The ten counted peaks sort to -33, -30, -27 up to -6. v[9] is -6 and v[1] is -30, so the range
  // is 24 dB; the 3.01 dB between peak and RMS cancels out.
  EXPECT_NEAR(t.lra, -6 - -30, 0.01);

  // Silence: every level at the floor, no range, nothing to normalise.
  const TLVRefTrack silent = measure(fixture("silence", {std::vector<float>(6 * 48000, 0.0f)}), -14);
  EXPECT_EQ(silent.overTime, std::vector<float>(6, -120));
  EXPECT_EQ(silent.lra, 0);
  EXPECT_EQ(silent.lufs, -70);
  EXPECT_EQ(silent.peak, -120);
  EXPECT_EQ(silent.crest, 0);
  EXPECT_EQ(silent.truePeak, -120);
  EXPECT_EQ(silent.bands, std::vector<float>(31, -120));
}

TEST(ReferenceTrack, NormalisationGainsTheSamplesButKeepsTheCrest) {
  // A stereo 1 kHz tone at -20 dBFS measures about -20 LUFS.
  const std::vector<float> tone = sine(1000, 0.1, 5, kRate);
  const std::string path = fixture("minus20", {tone, tone});
  const TLVRefTrack plain = measure(path, 0);
  const TLVRefTrack loud = measure(path, -14);
  ASSERT_NEAR(plain.lufs, -20, 0.1);
  // About +6 dB. It is taken from the measured loudness and not from the nominal -20, so the small
  // measuring error does not enter the comparisons.
  const float gain = -14 - plain.lufs;
  // Compared exactly, because a normalised track reports the target itself.
  EXPECT_EQ(loud.lufs, -14);
  EXPECT_NEAR(loud.peak - plain.peak, gain, 0.01);
  EXPECT_NEAR(loud.truePeak - plain.truePeak, gain, 0.01);
  // The gain raises peak and RMS alike, so their difference stays.
  EXPECT_NEAR(loud.crest, plain.crest, 0.01);
  EXPECT_NEAR(loud.overTime[0] - plain.overTime[0], gain, 0.01);
  // Counting the standard third octaves from 20 Hz, index 17 is 1 kHz, the band that holds the
  // tone.
  EXPECT_NEAR(loud.bands[17] - plain.bands[17], gain, 0.01);
}

TEST(ReferenceTrack, ACodecPresetMeasuresTheDecodedSamplesButTheStoredLoudness) {
  const std::optional<TLVCodecPreset> preset = findCodecPreset("ytm_normal");
  ASSERT_TRUE(preset);
  // Different seeds give the two channels different noise, so mixing them up would show.
  const Channels planes{noise(0.5, 3, kRate, 11), noise(0.5, 3, kRate, 12)};
  const std::string path = fixture("coded", planes);
  const TLVRefTrack plain = measure(path);
  const TLVRefTrack coded = measure(path, 0, preset);
  const std::vector<float> samples = interleave(planes);
  // The same round trip done directly serves as the judge; it takes interleaved samples, unlike
  // the planes written to the file.
  const CodecRoundTripResult judge = codecRoundTrip(samples, 2, *preset, kRate);
  ASSERT_TRUE(judge.decoded);
  float peak = 0;
  for (const float x : *judge.decoded) peak = std::max(peak, std::fabs(x));
  EXPECT_EQ(coded.lufs, plain.lufs);
  EXPECT_EQ(coded.seconds, plain.seconds);
  EXPECT_NEAR(coded.peak, levelDB(peak), 1e-4);
  // Shows that the codec really changed the samples; otherwise a measurement of the stored file
  // could pass the line above.
  EXPECT_NE(coded.peak, plain.peak);
  EXPECT_EQ(coded.bands, thirdOctaveLevels(*judge.decoded, 2, kRate));
}

TEST(ReferenceTrack, UnreadableAndOversizedFilesGiveTheFailureRecord) {
  const std::string text = folder() + "/notes.wav";
  // The temporary stream closes at the end of the statement, so the text is on disk before it is
  // read.
  std::ofstream(text) << "not audio";
  // A float RF64 whose data chunk claims as many bytes as the memory available:
  // three copies of it cannot fit. The file is sparse, so it takes no disk.
  const std::string big = folder() + "/big.wav";
  const std::optional<uint64_t> available = availableMemoryBytes();
  ASSERT_TRUE(available);
  // Rounded down to whole frames: two channels of four-byte floats take 8 bytes, so 1003 would
  // become 1000.
  const uint64_t dataBytes = *available / 8 * 8;
  {
    std::ofstream out(big, std::ios::binary | std::ios::trunc);
    // In RF64 the data chunk's size of 0xFFFFFFFF refers the reader to the 64-bit size in ds64.
    // The 72 added bytes are the form type (4), the ds64 chunk (36), the fmt chunk (24) and the
    // data header (8). Format 3 is IEEE float.
    out << testenv::waveBytes("RF64", {{"ds64", testenv::ds64Body(dataBytes + 72, dataBytes, dataBytes / 8), {}},
                                       {"fmt ", testenv::fmtBody(3, 2, 48000, 32), {}},
                                       {"data", "", 0xFFFFFFFFu}});
  }
  // Runs after the block above has closed the stream, so the size read here includes the complete
  // header.
  std::filesystem::resize_file(big, std::filesystem::file_size(big) + dataBytes);

  for (const std::string& path : {text, folder() + "/missing.wav", big}) {
    SCOPED_TRACE(path);
    LogCapture log;
    const TLVRefTrack t = measureReferenceTrack(path, true, std::nullopt, -14);
    EXPECT_EQ(t.err, "rf_err_read");
    EXPECT_EQ(t.name, std::filesystem::path(path).stem().string());
    EXPECT_EQ(t.url, path);
    EXPECT_TRUE(t.isMine);
    EXPECT_EQ(t.lufs, -70);
    EXPECT_EQ(t.lra, 0);
    // A failed file reports -144, whereas silence that could be read reports -120, so the two can
    // be told apart.
    EXPECT_EQ(t.truePeak, -144);
    EXPECT_EQ(t.peak, -144);
    EXPECT_EQ(t.crest, 0);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.seconds, 0);
    // Rate and channel count are fixed fallbacks here, not values read from a file.
    EXPECT_EQ(t.rate, 48000);
    EXPECT_EQ(t.channels, 2);
    EXPECT_TRUE(t.bands.empty());
    EXPECT_TRUE(t.overTime.empty());
    if (path == big) {
      ASSERT_EQ(log.startingWith("Reference: big.wav braucht ").size(), 1u);
      EXPECT_TRUE(log.contains("[" + std::string(talvenLogPrefix(TALVENLogLevel::error)) + "] Reference: big.wav"));
    }
  }
  // Removed at once, since its apparent size is that of the available memory.
  std::filesystem::remove(big);
}

TEST(ReferenceTrack, ASetMeasuresTheMasterFirstAndReportsEachFile) {
  const std::vector<float> tone = sine(1000, 0.2, 2, kRate);
  const std::string master = fixture("master", {tone, tone});
  const std::string a = fixture("a", {tone});
  const std::string b = fixture("b", {tone, tone});
  const std::string bad = folder() + "/bad.txt";
  std::ofstream(bad) << "text";

  struct Call {
    std::string name;
    double fraction;
    // Lets EXPECT_EQ compare whole vectors of calls, and so their order and number too.
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  const TLVRefProgress record = [&calls](const QString& name, double fraction) {
    calls.push_back({name.toStdString(), fraction});
  };

  const std::vector<TLVRefTrack> set = measureReferenceSet(master, {a, bad, b}, std::nullopt, record, 0);
  // Each file is reported before it is measured, with its index over the number of files: the
  // third of four gives 2/4 = 0.5. A last call with an empty name and 1 marks the end. The
  // unreadable file counts like the others.
  EXPECT_EQ(calls, (std::vector<Call>{{"master.wav", 0}, {"a.wav", 0.25}, {"bad.txt", 0.5}, {"b.wav", 0.75}, {"", 1}}));
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set[0].name, "master");
  EXPECT_TRUE(set[0].isMine);
  EXPECT_EQ(set[1].channels, 1);
  EXPECT_FALSE(set[1].isMine);
  EXPECT_EQ(set[2].name, "bad");
  // A failed file keeps its place in the result, and the files after it are still measured.
  EXPECT_EQ(set[2].err, "rf_err_read");
  EXPECT_TRUE(set[2].bands.empty());
  EXPECT_EQ(set[3].name, "b");
  EXPECT_EQ(set[3].err, "");

  calls.clear();
  // Without a master the fractions are counted over the references alone.
  EXPECT_EQ(measureReferenceSet(std::nullopt, {a, b}, std::nullopt, record, 0).size(), 2u);
  EXPECT_EQ(calls, (std::vector<Call>{{"a.wav", 0}, {"b.wav", 0.5}, {"", 1}}));

  calls.clear();
  EXPECT_TRUE(measureReferenceSet(std::nullopt, {}, std::nullopt, record, 0).empty());
  // An empty set gives no progress at all, not even the closing call.
  EXPECT_TRUE(calls.empty());
}

}  // namespace

}  // namespace reference_track_test
