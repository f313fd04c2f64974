// The codec check engine on buffers whose answer is known (an identical copy,
// a delayed one, too short, beyond full scale, a given encoded size), on real
// files through the program's round trips (presets in order with one failing,
// Opus's own delay, an unreadable file, one too large for memory), and judged
// from outside: NumPy measures the difference and the worst spots on the same
// aligned buffers, and opusenc/opusdec's own round trip at 128 kbit/s lands
// near ours.
#include "analysis/analysis_routines.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "python_fixtures.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "support/wave_bytes.h"
#include "tools/checks/codec_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace codec_check_test {

namespace {

constexpr double kRate = 48000;

std::string folder() { return testenv::scratchFolder("codec_check"); }
std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// Interleaved noise of the frames and channels, scaled.
std::vector<float> noise(size_t frames, int channels, float scale, unsigned seed = 7) {
  std::vector<float> wave(frames * size_t(channels));
  for (float& x : wave) {
    seed = seed * 1664525u + 1013904223u;
    x = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * scale;
  }
  return wave;
}

// The buffer later by `frames` frames (silence first), as long as it was plus the delay.
std::vector<float> delayed(const std::vector<float>& wave, int channels, size_t frames) {
  std::vector<float> later(frames * size_t(channels), 0.0f);
  later.insert(later.end(), wave.begin(), wave.end());
  return later;
}

std::string stereoFile(const std::string& name, const std::vector<float>& interleaved) {
  std::vector<std::vector<float>> planes(2);
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    planes[0].push_back(interleaved[i]);
    planes[1].push_back(interleaved[i + 1]);
  }
  const std::string path = folder() + "/" + name;
  testenv::writeFloatWav(path, planes, kRate);
  return path;
}

struct Language {
  testenv::BundleLanguage language{QStringLiteral("en")};
};

TEST(CodecCheckCompare, KnownBuffers) {
  Language en;
  const std::vector<float> source = noise(96000, 2, 0.25f);
  std::vector<float> overs = source;
  overs[1000] = 1.5f;   // left
  overs[1001] = -1.2f;  // right of the same frame
  overs[50001] = 1.01f;
  struct Case {
    const char* name;
    std::vector<float> source, decoded;
    int64_t bytes;
    int64_t latency;
    std::string err;
  } cases[] = {
      {"identical", source, source, 64000, 0, ""},
      {"delayed by 312 frames", noise(72000, 2, 0.25f), delayed(noise(72000, 2, 0.25f), 2, 312), 0, 312, ""},
      {"0.4 s", noise(19200, 2, 0.25f), noise(19200, 2, 0.25f), 0, 0, "cc_err_short"},
      {"0.6 s", noise(28800, 2, 0.25f), noise(28800, 2, 0.25f), 0, 0, ""},
      {"beyond full scale", source, overs, 0, 0, ""},
      {"nothing decoded", source, {}, 0, 0, "cc_err_empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLVCodecResult r = compareCodecRoundTrip(c.source, c.decoded, 2, c.bytes, "apple", kRate);
    EXPECT_EQ(r.presetID, "apple");
    EXPECT_EQ(r.latency, c.latency);
    EXPECT_EQ(r.err, c.err.empty() ? "" : text(c.err.c_str()));
    if (!c.err.empty()) {
      EXPECT_EQ(r.verdict(), "fail");
      EXPECT_EQ(r.deltaRMSDB, -144);
      EXPECT_TRUE(r.worstSpots.empty());
    }
  }

  const TLVCodecResult same = compareCodecRoundTrip(source, source, 2, 64000, "apple", kRate);
  EXPECT_EQ(same.deltaRMSDB, -120);
  EXPECT_EQ(same.deltaPeakDB, -120);
  EXPECT_EQ(same.levelShiftDB, 0);
  EXPECT_EQ(same.overs, 0);
  EXPECT_EQ(same.origPeakDB, same.codedPeakDB);
  EXPECT_LE(same.origTPDB, 0);
  EXPECT_EQ(same.verdict(), "ok");
  // 64,000 bytes over two seconds: 32 kB per second is 256 kbit/s.
  EXPECT_DOUBLE_EQ(same.kbpsActual, 256);
  EXPECT_EQ(same.worstSpots.size(), 5u);

  // The delay is removed before the comparison.
  const std::vector<float> later = noise(72000, 2, 0.25f);
  EXPECT_EQ(compareCodecRoundTrip(later, delayed(later, 2, 312), 2, 0, "x", kRate).deltaRMSDB, -120);

  // 0.6 s: 28,800 frames are six whole windows of 4,800, the loudest five kept.
  const TLVCodecResult short06 = compareCodecRoundTrip(noise(28800, 2, 0.25f), noise(28800, 2, 0.25f, 9), 2, 0,
                                                       "x", kRate);
  ASSERT_EQ(short06.worstSpots.size(), 5u);
  for (size_t i = 1; i < 5; ++i) EXPECT_GE(short06.worstSpots[i - 1].db, short06.worstSpots[i].db);

  // Every channel's sample beyond ±1.0 counts, and any makes it fail.
  const TLVCodecResult over = compareCodecRoundTrip(source, overs, 2, 0, "x", kRate);
  EXPECT_EQ(over.overs, 3);
  EXPECT_EQ(over.verdict(), "fail");
}

TEST(CodecCheckCompare, VerdictBoundaries) {
  struct Case {
    float codedTP, delta;
    int64_t overs;
    const char* err;
    const char* verdict;
  } cases[] = {
      {0.0f, -60, 0, "", "ok"},        {0.01f, -60, 0, "", "warn"},   {-1, -40, 0, "", "ok"},
      {-1, -39.9f, 0, "", "warn"},     {-1, -60, 1, "", "fail"},      {-1, -60, 0, "no", "fail"},
  };
  for (const Case& c : cases) {
    TLVCodecResult r;
    r.codedTPDB = c.codedTP;
    r.deltaRMSDB = c.delta;
    r.overs = c.overs;
    r.err = c.err;
    EXPECT_EQ(r.verdict(), c.verdict) << c.codedTP << " " << c.delta << " " << c.overs << " " << c.err;
  }
}

TEST(CodecCheckCompare, HelpersOnEdges) {
  const std::vector<float> a = noise(4800, 2, 0.5f);
  std::vector<float> half = a;
  for (float& x : half) x *= 0.5f;
  EXPECT_NEAR(rmsLevelDifferenceDB(a, half), 6.02, 0.01);
  EXPECT_EQ(rmsLevelDifferenceDB(a, {}), 0);

  // source(k) − decoded(k + lag) over the frames both hold after the lag.
  const std::vector<float> source{1, 2, 3, 4, 5, 6};
  const std::vector<float> coded{9, 9, 1, 1, 2, 2, 3, 3};
  EXPECT_EQ(alignedDifference(source, coded, 2, 1), (std::vector<float>{0, 1, 1, 2, 2, 3}));
  EXPECT_EQ(alignedDifference(source, coded, 2, 3), (std::vector<float>{-2, -1}));
  EXPECT_TRUE(alignedDifference(source, coded, 2, 4).empty());
  EXPECT_TRUE(alignedDifference(source, coded, 2, 9).empty());

  std::vector<TLVCodecSpot> spots{{0.0, -30}, {0.1, -20}, {0.2, -30}, {0.3, -10}, {0.4, -20}};
  sortSpotsByLevel(spots);
  EXPECT_EQ(spots, (std::vector<TLVCodecSpot>{{0.3, -10}, {0.1, -20}, {0.4, -20}, {0.0, -30}, {0.2, -30}}));

  // Mono buffers of at most 48,000 frames have no measured delay.
  const std::vector<float> mono = noise(48000, 1, 0.3f);
  EXPECT_EQ(codecLatencyFrames(mono, delayed(mono, 1, 100), 1), 0);
  const std::vector<float> longer = noise(48001, 1, 0.3f);
  EXPECT_EQ(codecLatencyFrames(longer, delayed(longer, 1, 100), 1), 100);
}

TEST(CodecCheckRun, PresetsInOrderWithOneFailingAndTheirProgress) {
  Language en;
  const std::string path = stereoFile("mix.wav", noise(72000, 2, 0.2f));
  const TLVCodecPreset bogus{"bogus", "Bogus", "mp3", 128, ""};
  std::vector<std::pair<std::string, double>> reports;
  const std::vector<TLVCodecResult> results =
      runCodecCheck(path, {*findCodecPreset("ytm_normal"), bogus, *findCodecPreset("spotify_n")},
                    [&](const QString& name, double fraction) { reports.emplace_back(name.toStdString(), fraction); },
                    0);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].presetID, "ytm_normal");
  EXPECT_EQ(results[0].err, "");
  EXPECT_EQ(results[1].presetID, "bogus");
  EXPECT_EQ(results[1].err, text("cc_err_codec"));
  EXPECT_EQ(results[1].latency, 0);
  EXPECT_EQ(results[2].presetID, "spotify_n");
  EXPECT_EQ(results[2].err, "");
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, double>>{
                         {"YouTube Music Normal", 0}, {"Bogus", 1.0 / 3}, {"Spotify Normal", 2.0 / 3}, {"", 1}}));

  // Opus delays by its encoder's look-ahead: 312 frames at 48 kHz.
  EXPECT_EQ(results[0].latency, 312);
  EXPECT_GT(results[0].kbpsActual, 100);
  EXPECT_LT(results[0].kbpsActual, 160);

  // An unreadable file is one result for the whole check, without progress.
  const std::string junk = folder() + "/junk.wav";
  std::ofstream(junk) << "not audio";
  reports.clear();
  const std::vector<TLVCodecResult> unreadable =
      runCodecCheck(junk, {*findCodecPreset("apple")},
                    [&](const QString& name, double fraction) { reports.emplace_back(name.toStdString(), fraction); },
                    0);
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].presetID, "");
  EXPECT_EQ(unreadable[0].err, text("cc_err_read"));
  EXPECT_EQ(unreadable[0].verdict(), "fail");
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(runCodecCheck(path, {}, {}, 0).empty());
}

TEST(CodecCheckRun, ALengthTooLargeForMemoryIsRefusedAndAShorterOneRuns) {
  Language en;
  // A float RF64 whose data chunk claims as many bytes as the memory available.
  // The file is sparse, so it takes no disk; its first second is silence.
  const std::string big = folder() + "/big.wav";
  const std::optional<uint64_t> available = availableMemoryBytes();
  ASSERT_TRUE(available);
  const uint64_t dataBytes = *available / 8 * 8;
  {
    std::ofstream out(big, std::ios::binary | std::ios::trunc);
    out << testenv::waveBytes("RF64", {{"ds64", testenv::ds64Body(dataBytes + 72, dataBytes, dataBytes / 8), {}},
                                       {"fmt ", testenv::fmtBody(3, 2, 48000, 32), {}},
                                       {"data", "", 0xFFFFFFFFu}});
  }
  std::filesystem::resize_file(big, std::filesystem::file_size(big) + dataBytes);
  const TLVCodecPreset vorbis = *findCodecPreset("spotify_n");
  {
    LogCapture log;
    const std::vector<TLVCodecResult> whole = runCodecCheck(big, {vorbis}, {}, 0);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].err, text("cc_err_read"));
    ASSERT_EQ(log.startingWith("Codec Check: big.wav braucht ").size(), 1u);
    EXPECT_TRUE(log.contains("[" + std::string(talvenLogPrefix(TALVENLogLevel::error)) + "] Codec Check: big.wav"));
  }
  const std::vector<TLVCodecResult> second = runCodecCheck(big, {vorbis}, {}, 1);
  std::filesystem::remove(big);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].presetID, "spotify_n");
  EXPECT_NE(second[0].err, text("cc_err_read"));
}

// NumPy's difference level and worst spots on the same aligned buffers.
TEST(CodecCheckJudges, NumPyMeasuresTheSameDifferenceAndSpots) {
  const std::vector<float> source = noise(96000, 2, 0.3f);
  std::vector<float> coded = delayed(source, 2, 200);
  const std::vector<float> wobble = noise(coded.size() / 2, 2, 0.01f, 3);
  for (size_t i = 0; i < coded.size(); ++i) coded[i] += wobble[i] * float(1 + (i / 9600) % 7);
  const TLVCodecResult r = compareCodecRoundTrip(source, coded, 2, 0, "x", kRate);
  ASSERT_EQ(r.latency, 200);
  const std::string a = toolstest::rawFloats("cc_source", source);
  const std::string b = toolstest::rawFloats("cc_coded", coded);
  const std::vector<double> numbers = toolstest::pythonNumbers(
      "import numpy as np\n"
      "o = np.fromfile('" + a + "', dtype='<f4').astype(np.float64).reshape(-1, 2)\n"
      "d = np.fromfile('" + b + "', dtype='<f4').astype(np.float64).reshape(-1, 2)[200:]\n"
      "n = min(len(o), len(d)); e = o[:n] - d[:n]\n"
      "db = lambda v: 20*np.log10(v) if v > 1e-7 else -120.0\n"
      "print(db(np.sqrt((e*e).mean())))\n"
      "w = 4800; k = n // w\n"
      "spots = [(i*w/48000.0, db(np.sqrt((e[i*w:(i+1)*w]**2).mean()))) for i in range(k)]\n"
      "spots.sort(key=lambda s: -s[1])\n"
      "for t, v in spots[:5]: print(t, v)\n");
  ASSERT_EQ(numbers.size(), 11u);
  EXPECT_NEAR(r.deltaRMSDB, numbers[0], 0.01);
  ASSERT_EQ(r.worstSpots.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(r.worstSpots[i].t, numbers[1 + 2 * i]) << i;
    EXPECT_NEAR(r.worstSpots[i].db, numbers[2 + 2 * i], 0.01) << i;
  }
}

// Steady tones correlate almost as strongly in anti-phase as in phase at lags
// half a period apart, and as well in phase at lags whole periods apart.
// Through no codec they are not late at all. Through each preset's round trip,
// and through ffmpeg's own with the same codec and bit rate, the difference
// level is the one NumPy finds aligning the decoded copy where it correlates
// best with the source over the whole file.
TEST(CodecCheckJudges, SteadyTonesAreAlignedInPhaseAsNumPyAlignsThem) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  const std::map<std::string, std::string> encoders{{"aac", "aac"}, {"vorbis", "libvorbis"}, {"opus", "libopus"}};
  for (const auto& [tone, synth] : {std::pair{"tone440", "sine 440 gain -6"}, {"square100", "square 100 gain -12"}}) {
    const std::string source = folder() + "/" + tone + ".wav";
    testenv::commandOutput("sox -n -r 48000 -c 2 -b 24 '" + source + "' synth 4 " + synth);
    const std::optional<InterleavedPCM> pcm = readInterleavedPCM(source);
    ASSERT_TRUE(pcm);
    const TLVCodecResult identity = compareCodecRoundTrip(pcm->samples, pcm->samples, 2, 0, "identity", kRate);
    EXPECT_EQ(identity.latency, 0) << tone;
    EXPECT_EQ(identity.deltaRMSDB, -120) << tone;
    const std::string raw = folder() + "/" + tone + ".f32";
    testenv::commandOutput("sox '" + source + "' -t f32 '" + raw + "'");
    // NumPy's delay (0 … 4096) and the difference's RMS level in dB.
    const auto judged = [&raw](const std::string& decoded) {
      return toolstest::pythonNumbers(
          "import numpy as np\n"
          "o = np.fromfile('" + raw + "', dtype='<f4').astype(np.float64).reshape(-1, 2)\n"
          "d = np.fromfile('" + decoded + "', dtype='<f4').astype(np.float64).reshape(-1, 2)\n"
          "a, b = o.mean(1), d.mean(1)\n"
          "size = 1 << int(np.ceil(np.log2(len(a) + len(b))))\n"
          "x = np.fft.irfft(np.fft.rfft(b, size) * np.conj(np.fft.rfft(a, size)), size)\n"
          "lag = int(np.argmax(x[:4097]))\n"
          "n = min(len(d) - lag, len(o)); e = o[:n] - d[lag:lag + n]\n"
          "print(lag, 10 * np.log10((e * e).mean()))\n");
    };
    for (const TLVCodecPreset& preset : codecPresets()) {
      const auto encoder = encoders.find(preset.codec);
      if (encoder == encoders.end()) continue;  // HE-AAC v2 has no encoder here
      const std::string name = std::string(tone) + "_" + preset.id;
      const CodecRoundTripResult ours = codecRoundTrip(pcm->samples, 2, preset, kRate);
      ASSERT_TRUE(ours.decoded) << name;
      const std::string coded = folder() + "/" + name + ".mka";
      const std::string theirs = folder() + "/" + name + "_ffmpeg.f32";
      testenv::commandOutput("ffmpeg -v error -y -i '" + source + "' -c:a " + encoder->second + " -b:a " +
                             std::to_string(preset.kbps) + "k '" + coded + "'");
      testenv::commandOutput("ffmpeg -v error -y -i '" + coded + "' -f f32le -ac 2 -ar 48000 '" + theirs + "'");
      std::ifstream file(theirs, std::ios::binary);
      std::vector<float> ffmpeg(size_t(std::filesystem::file_size(theirs)) / sizeof(float));
      file.read(reinterpret_cast<char*>(ffmpeg.data()), std::streamsize(ffmpeg.size() * sizeof(float)));
      const std::pair<const char*, std::vector<float>> trips[] = {{"ours", *ours.decoded}, {"ffmpeg", ffmpeg}};
      for (const auto& [who, decoded] : trips) {
        SCOPED_TRACE(name + " " + who);
        const std::vector<double> numpy = judged(toolstest::rawFloats(name + "_" + who, decoded));
        ASSERT_EQ(numpy.size(), 2u);
        const TLVCodecResult r = compareCodecRoundTrip(pcm->samples, decoded, 2, 0, preset.id, kRate);
        EXPECT_NEAR(r.deltaRMSDB, numpy[1], 0.5) << "NumPy's delay " << numpy[0] << ", ours " << r.latency;
      }
    }
  }
}

// opus-tools' own round trip at 128 kbit/s differs from ours by about as much.
TEST(CodecCheckJudges, OpusToolsRoundTripLandsNearOurs) {
  ASSERT_TRUE(testenv::toolInstalled("opusenc"));
  ASSERT_TRUE(testenv::toolInstalled("opusdec"));
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string source = folder() + "/music.wav";
  testenv::commandOutput("sox -R -n -r 48000 -c 2 -b 24 '" + source +
                         "' synth 4 pinknoise sine 440 sine 1250 gain -12");
  const std::vector<TLVCodecResult> ours = runCodecCheck(source, {*findCodecPreset("ytm_normal")}, {}, 0);
  ASSERT_EQ(ours.size(), 1u);
  ASSERT_EQ(ours[0].err, "");
  const std::string opus = folder() + "/music.opus";
  const std::string theirs = folder() + "/music-opusdec.wav";
  testenv::commandOutput("opusenc --quiet --bitrate 128 '" + source + "' '" + opus + "'");
  testenv::commandOutput("opusdec --quiet --rate 48000 --float '" + opus + "' '" + theirs + "'");
  const std::optional<InterleavedPCM> original = readInterleavedPCM(source);
  const std::optional<InterleavedPCM> decoded = readInterleavedPCM(theirs);
  ASSERT_TRUE(original && decoded);
  ASSERT_EQ(decoded->channels, 2);
  const TLVCodecResult judge = compareCodecRoundTrip(original->samples, decoded->samples, 2,
                                                     int64_t(std::filesystem::file_size(opus)), "opusenc", kRate);
  ASSERT_EQ(judge.err, "");
  EXPECT_NEAR(ours[0].deltaRMSDB, judge.deltaRMSDB, 3.0);
}

}  // namespace

}  // namespace codec_check_test
