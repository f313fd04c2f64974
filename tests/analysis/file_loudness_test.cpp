// File loudness, the gained copy, Peak-Safe and the project scan, on files made in
// the test (sox, and the system's own writer), judged by ffmpeg's ebur128 filter
// and by a mix computed here.
#include "analysis/file_loudness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <regex>
#include <tuple>

#include "analysis/k_meter.h"
#include "analysis/loudness.h"
#include "analysis/peak_safe.h"
#include "analysis/true_peak.h"
#include "core/wav_chunks.h"
#include "platform/audio_file.h"
#include "support/allocation_counter.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "support/wave_bytes.h"

namespace file_loudness_test {

using namespace testsignals;
namespace fs = std::filesystem;

namespace {

std::string scratch(const std::string& name) { return testenv::scratchFolder("loudness") + "/" + name; }

void writeFile(const std::string& path, const Channels& channels, double rate, int bits = 24,
               AudioContainer container = AudioContainer::wav, bool isFloat = false) {
  AudioFileWriteSettings settings;
  settings.container = container;
  settings.sampleRate = rate;
  settings.channelCount = static_cast<int>(channels.size());
  settings.bitsPerChannel = bits;
  settings.isFloat = isFloat;
  auto writer = AudioFileWriter::create(path, settings);
  ASSERT_TRUE(writer) << path;
  const std::vector<const float*> at = pointers(channels);
  ASSERT_TRUE(writer->write(const_cast<float* const*>(at.data()), static_cast<int64_t>(channels[0].size())));
  ASSERT_TRUE(writer->close());
}

Channels readChannels(const std::string& path) {
  auto reader = AudioFileReader::open(path);
  EXPECT_TRUE(reader) << path;
  if (!reader) return {};
  Channels out(static_cast<size_t>(reader->channelCount()), std::vector<float>(static_cast<size_t>(reader->length())));
  std::vector<float*> p;
  for (auto& c : out) p.push_back(c.data());
  EXPECT_EQ(reader->read(p.data(), reader->length()), reader->length());
  return out;
}

void truncate(const std::string& path, uintmax_t drop) { fs::resize_file(path, fs::file_size(path) - drop); }

// ffmpeg's ebur128 summary: integrated loudness and true peak (printed to a tenth).
struct FfmpegReading {
  double integrated = 0, truePeak = 0, samplePeak = 0;
};
FfmpegReading ffmpegEbur128(const std::string& path) {
  std::string out;
  EXPECT_EQ(testenv::run("ffmpeg -nostats -hide_banner -i '" + path +
                             "' -filter_complex ebur128=peak=true+sample -f null - 2>&1",
                         &out),
            0);
  const std::string summary = out.substr(out.rfind("Summary:"));
  std::smatch m;
  FfmpegReading r;
  EXPECT_TRUE(std::regex_search(summary, m, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)")));
  r.integrated = testenv::numberIn(m[1].str());
  EXPECT_TRUE(std::regex_search(summary, m, std::regex(R"(True peak:\s+Peak:\s+(-?[0-9.]+) dBFS)")));
  r.truePeak = testenv::numberIn(m[1].str());
  EXPECT_TRUE(std::regex_search(summary, m, std::regex(R"(Sample peak:\s+Peak:\s+(-?[0-9.]+) dBFS)")));
  r.samplePeak = testenv::numberIn(m[1].str());
  return r;
}

std::vector<std::string> leftovers(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(prefix) != std::string::npos) found.push_back(e.path().string());
  return found;
}

TEST(FileLoudness, AgreesWithFfmpegAtAnotherRate) {
  // 5.1 at 44.1 kHz made by sox: pink noise swelling and fading every 4 s (so the
  // gates matter), measured at its own rate.
  const std::string path = scratch("sox51.wav");
  ASSERT_EQ(testenv::run("sox -R -n -r 44100 -b 24 -c 6 '" + path +
                         "' synth 12 pinknoise tremolo 0.25 90 gain -n -3 2>&1"),
            0);
  const TALVENLoudnessResult result = measureFileLoudness(path);
  ASSERT_EQ(result.err, "");
  const FfmpegReading judge = ffmpegEbur128(path);
  EXPECT_NEAR(result.lufs, judge.integrated, 0.15);  // ffmpeg prints one decimal
  EXPECT_NEAR(fileTruePeak(path), judge.truePeak, 0.35);
  EXPECT_NEAR(result.peakDB, judge.samplePeak, 0.06);
  EXPECT_DOUBLE_EQ(result.seconds, 12.0);
  EXPECT_TRUE(leftovers(testenv::scratchRoot().toStdString() + "/tmp", "talven_lufs_").empty());
}

// A 96 kHz file keeps what lies above 24 kHz: a 30 kHz tone louder than the
// programme under it, and a 12 kHz tone sampled 22.5° off its crests, whose
// waveform peaks at +2.8 dBTP. Both are judged by libebur128 at 96 kHz on the
// samples as stored.
TEST(FileLoudness, HighRateFilesAreMeasuredAtTheirOwnRate) {
  constexpr double rate = 96000;
  Channels high{sine(30000, 0.1, 10, rate), sine(997, 0.05, 10, rate)};
  for (size_t i = 0; i < high[0].size(); ++i) high[0][i] += high[1][i];
  high[1] = high[0];
  const std::vector<float> interSample = sine(12000, 1.38, 10, rate, std::numbers::pi / 8);
  const struct {
    const char* name;
    Channels channels;
  } cases[] = {{"30 kHz content", high}, {"inter-sample peak", {interSample}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch(std::string(c.name) + ".wav");
    writeFile(path, c.channels, rate, 32, AudioContainer::wav, true);
    const Channels stored = readChannels(path);
    const Ebur128Reading judge = ebur128Measure(stored, rate, std::vector<float>(stored.size(), 1.0f));
    const TALVENLoudnessResult result = measureFileLoudness(path);
    ASSERT_EQ(result.err, "");
    EXPECT_NEAR(result.lufs, judge.integrated, 0.1);
    EXPECT_NEAR(fileTruePeak(path), judge.truePeakDB, 0.3);
    EXPECT_DOUBLE_EQ(result.seconds, 10.0);
  }
}

// The true peak of a file never reads below its sample peak, so a file lowered to
// a ceiling in dBTP has no sample above it: Tech 3341's tones, inter-sample peaks
// at 48 and 96 kHz, and a lone full-scale sample.
TEST(FileLoudness, TruePeakIsNeverBelowTheSamplePeak) {
  std::vector<float> click(48000, 0.0f);
  click[24000] = 1.0f;
  const struct {
    const char* name;
    std::vector<float> x;
    double rate;
  } cases[] = {{"Tech 3341 tone", toneSequence({{5, -23}}, 48000), 48000},
               {"a quarter of the rate at 45 degrees", sine(12000, 1.0, 2, 48000, std::numbers::pi / 4), 48000},
               {"an eighth of 96 kHz", sine(12000, 0.9, 2, 96000, std::numbers::pi / 8), 96000},
               {"lone sample", click, 48000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch(std::string(c.name) + "_tp.wav");
    writeFile(path, {c.x}, c.rate, 32, AudioContainer::wav, true);
    const TALVENLoudnessResult result = measureFileLoudness(path);
    ASSERT_EQ(result.err, "");
    EXPECT_GE(fileTruePeak(path), result.peakDB);
  }
}

// The true peak comes with the loudness from the one pass over the file, at
// every rate: ten channels of uncorrelated noise, one of which (the ninth, past
// the first slices of channels) carries a tone sampled off its crests whose
// waveform peaks 2.5 dB above its samples. Judged by libebur128 on the samples
// as stored.
TEST(FileLoudness, TruePeakAtEveryRate) {
  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    Channels channels;
    for (int c = 0; c < 10; ++c) channels.push_back(noise(0.05, 3, rate, 40 + c));
    const std::vector<float> tone = sine(rate / 4, 0.9, 3, rate, std::numbers::pi / 4);
    for (size_t i = 0; i < tone.size(); ++i) channels[8][i] += tone[i];
    const std::string path = scratch("tp_every_rate.wav");
    writeFile(path, channels, rate, 32, AudioContainer::wav, true);
    const Channels stored = readChannels(path);
    const Ebur128Reading judge = ebur128Measure(stored, rate, std::vector<float>(stored.size(), 1.0f));
    const TALVENLoudnessResult result = measureFileLoudness(path);
    ASSERT_EQ(result.err, "");
    EXPECT_NEAR(result.truePeakDB, judge.truePeakDB, 0.3);
    EXPECT_GT(result.truePeakDB, result.peakDB + 2);
  }
  const std::string cut = scratch("tp_cut.flac");
  writeFile(cut, {sine(1000, 0.5, 5, 48000)}, 48000, 24, AudioContainer::flac);
  truncate(cut, fs::file_size(cut) / 2);
  EXPECT_EQ(measureFileLoudness(cut).truePeakDB, -144.0f);
}

// A file of more channels than a rig has outputs is refused with the limit in
// its text before anything is read: a 20 KB file declaring 1,024 channels at
// 6 kHz would otherwise cost gigabytes. Its true peak is refused the same way,
// before a block per channel is made: it is no peak at all (its samples are
// loud), and no request reaches the size of those blocks.
TEST(FileLoudness, MoreChannelsThanARigHasAreRefused) {
  const std::string path = scratch("1024ch.wav");
  {
    std::ofstream out(path, std::ios::binary);
    out << testenv::waveBytes("RIFF", {{"fmt ", testenv::fmtBody(1, 1024, 6000, 16), std::nullopt},
                                       {"data", std::string(20 * 1024, '\x40'), std::nullopt}});
  }
  const TALVENLoudnessResult refused = measureFileLoudness(path);
  EXPECT_EQ(refused.err, "ln_too_many_channels");
  EXPECT_EQ(refused.lufs, -70.0f);
  testalloc::startRecording();
  EXPECT_EQ(fileTruePeak(path), -144.0f);
  if (testalloc::available) {
    EXPECT_LT(testalloc::largestRequest(), size_t(1) << 20);
  }

  // As many as the rig has are measured.
  const std::string rig = scratch("64ch.wav");
  writeFile(rig, Channels(64, sine(997, 0.1, 1, 48000)), 48000, 16);
  const TALVENLoudnessResult measured = measureFileLoudness(rig);
  EXPECT_EQ(measured.err, "");
  EXPECT_GT(measured.lufs, -70.0f);
  EXPECT_GT(fileTruePeak(rig), -144.0f);
}

TEST(FileLoudness, SilenceMissingAndTruncatedFiles) {
  const std::string silent = scratch("silent.wav");
  writeFile(silent, {std::vector<float>(48000 * 2, 0.0f)}, 48000);
  const TALVENLoudnessResult quiet = measureFileLoudness(silent);
  EXPECT_EQ(quiet.lufs, -70.0f);
  EXPECT_EQ(quiet.peakDB, -144.0f);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(fileTruePeak(silent), -144.0f);

  const TALVENLoudnessResult missing = measureFileLoudness(scratch("missing.wav"));
  EXPECT_EQ(missing.err, "ln_read_failed");
  EXPECT_EQ(fileTruePeak(scratch("missing.wav")), -144.0f);

  // A file whose data ends before its stream says is a failure, not a shorter success.
  const std::string cut = scratch("cut.flac");
  writeFile(cut, {sine(1000, 0.5, 5, 48000)}, 48000, 24, AudioContainer::flac);
  truncate(cut, fs::file_size(cut) / 2);
  const TALVENLoudnessResult broken = measureFileLoudness(cut);
  EXPECT_EQ(broken.err, "ln_read_failed");
  EXPECT_EQ(broken.lufs, -70.0f);
  EXPECT_EQ(fileTruePeak(cut), -144.0f);
}

TEST(GainCopy, CopiesWithGainIntoTheDestinationsContainer) {
  const std::string source = scratch("gain_source.wav");
  const Channels original{sine(440, 0.5, 1, 48000), noise(0.4, 1, 48000, 9)};
  writeFile(source, original, 48000, 16);
  const Channels sourceSamples = readChannels(source);

  const struct {
    const char* name;
    float gainDB;
    int bits;
    bool isFloat;
    double tolerance;
  } cases[] = {{"copy24.wav", 0, 24, false, 0}, {"minus6.wav", -6, 32, true, 1e-7}, {"minus6.flac", -6, 24, false, 1e-6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string destination = scratch(c.name);
    ASSERT_EQ(applyGainToFile(source, c.bits, c.isFloat, destination, c.gainDB), "");
    const Channels copy = readChannels(destination);
    ASSERT_EQ(copy.size(), 2u);
    ASSERT_EQ(copy[0].size(), sourceSamples[0].size());
    const float factor = static_cast<float>(std::pow(10.0, c.gainDB / 20.0));
    for (size_t ch = 0; ch < 2; ++ch)
      for (size_t i = 0; i < copy[ch].size(); i += 97) ASSERT_NEAR(copy[ch][i], sourceSamples[ch][i] * factor, c.tolerance);
  }
  EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
                                   scratch("minus6.flac") + "'"),
            "flac\n");

  // Failures leave no destination behind.
  const std::string cut = scratch("gain_cut.flac");
  writeFile(cut, original, 48000, 16, AudioContainer::flac);
  truncate(cut, fs::file_size(cut) / 2);
  EXPECT_EQ(applyGainToFile(cut, 24, false, scratch("from_cut.wav"), -3), "ln_read_failed");
  EXPECT_FALSE(fs::exists(scratch("from_cut.wav")));
  EXPECT_EQ(applyGainToFile(source, 24, false, scratch("out.mp3"), -3), "ln_write_failed");
  EXPECT_EQ(applyGainToFile(scratch("missing.wav"), 24, false, scratch("out.wav"), -3), "ln_read_failed");
  EXPECT_TRUE(leftovers(scratch(""), ".talven_gain_").empty());
}

TEST(PeakSafe, LowersToTheCeilingOnceInTheSameContainer) {
  for (const auto& [name, container] : {std::pair{"hot.wav", AudioContainer::wav}, std::pair{"hot.flac", AudioContainer::flac}}) {
    SCOPED_TRACE(name);
    const std::string path = scratch(name);
    // 997 Hz at -0.3 dBFS peak: its true peak is about -0.3 dBTP.
    writeFile(path, {sine(997, std::pow(10.0, -0.3 / 20), 2, 48000)}, 48000, 24, container);
    const float before = fileTruePeak(path);
    ASSERT_NEAR(before, -0.3f, 0.05f);
    const float gain = peakSafe(path, -1.0f);
    EXPECT_NEAR(gain, -1.0f - before, 1e-4);
    EXPECT_NEAR(fileTruePeak(path), -1.0f, 0.01);
    auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->fileFormat().container, container);
    // Already under the ceiling: nothing changes.
    const std::string bytes = readFile(path);
    EXPECT_EQ(peakSafe(path, -1.0f), 0.0f);
    EXPECT_TRUE(readFile(path) == bytes);
  }
  EXPECT_TRUE(leftovers(scratch(""), "talven_ps_").empty());
}

TEST(PeakSafe, LeavesUnreadableAndUnwritableFilesUntouched) {
  const std::string cut = scratch("ps_cut.flac");
  writeFile(cut, {sine(997, 0.99, 3, 48000)}, 48000, 24, AudioContainer::flac);
  truncate(cut, fs::file_size(cut) / 2);
  const std::string mp3 = scratch("ps.mp3");
  ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 '" + mp3 + "' synth 2 sine 997 vol 0.99 2>&1"), 0);
  for (const std::string& path : {cut, mp3}) {
    SCOPED_TRACE(path);
    LogCapture log;
    const std::string bytes = readFile(path);
    EXPECT_EQ(peakSafe(path, -1.0f), 0.0f);
    EXPECT_TRUE(readFile(path) == bytes);
    EXPECT_TRUE(log.contains("Peak-Safe fehlgeschlagen: "));
  }
  EXPECT_EQ(peakSafe(scratch("not_there.wav"), -1.0f), 0.0f);
  EXPECT_TRUE(leftovers(scratch(""), "talven_ps_").empty());
}

// --- Peak-Safe on files other tools lay out, and at the edges of a file.

// Samples as the little-endian bytes of a WAVE data chunk: 24-bit integers or 64-bit floats.
std::string sampleBytes(const std::vector<float>& x, bool float64) {
  std::string out;
  for (const float v : x) {
    if (float64) {
      const double d = v;
      out.append(reinterpret_cast<const char*>(&d), 8);
    } else {
      const auto i = static_cast<int32_t>(std::lround(std::clamp(static_cast<double>(v), -1.0, 1.0) * 8388607.0));
      out += testenv::le(static_cast<uint32_t>(i), 3);
    }
  }
  return out;
}

// An ADM description of one object whose track is named in the chna chunk below.
const std::string kADM =
    R"(<?xml version="1.0" encoding="UTF-8"?><ebuCoreMain xmlns="urn:ebu:metadata-schema:ebucore"><coreMetadata>)"
    R"(<format><audioFormatExtended version="ITU-R_BS.2076-2">)"
    R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Mix"><audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>)"
    R"(<audioContent audioContentID="ACO_1001" audioContentName="Main"><audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>)"
    R"(<audioObject audioObjectID="AO_1001" audioObjectName="Obj"><audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef>)"
    R"(<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>)"
    R"(<audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Obj" typeLabel="0003" typeDefinition="Objects">)"
    R"(<audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef></audioPackFormat>)"
    R"(<audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="Obj" typeLabel="0003" typeDefinition="Objects">)"
    R"(<audioBlockFormat audioBlockFormatID="AB_00031001_00000001"><position coordinate="azimuth">0</position>)"
    R"(<position coordinate="elevation">0</position><position coordinate="distance">1</position></audioBlockFormat></audioChannelFormat>)"
    R"(<audioTrackUID UID="ATU_00000001"><audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef>)"
    R"(<audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioTrackUID>)"
    R"(<audioTrackFormat audioTrackFormatID="AT_00031001_01" formatLabel="0001" formatDefinition="PCM">)"
    R"(<audioStreamFormatIDRef>AS_00031001</audioStreamFormatIDRef></audioTrackFormat>)"
    R"(<audioStreamFormat audioStreamFormatID="AS_00031001" formatLabel="0001" formatDefinition="PCM">)"
    R"(<audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef><audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef>)"
    R"(</audioStreamFormat></audioFormatExtended></format></coreMetadata></ebuCoreMain>)";

// A broadcast WAVE file of one channel: bext, data, chna, axml and iXML around the
// audio, in the given form (RF64 and BW64 with a ds64 chunk) and sample format.
std::string broadcastWave(const std::string& form, const std::vector<float>& x, bool float64) {
  const std::string bext = std::string("Peak-Safe test").append(242, '\0') + std::string("TALVEN").append(26, '\0') +
                           std::string("REF").append(29, '\0') + "2024-01-0203:04:05" + testenv::le(0, 8) +
                           testenv::le(1, 2) + std::string(254, '\0');
  const std::string chna = testenv::le(1, 2) + testenv::le(1, 2) + testenv::le(1, 2) + "ATU_00000001" +
                           "AT_00031001_01" + "AP_00031001" + std::string(1, '\0');
  const std::string data = sampleBytes(x, float64);
  const std::string fmt = testenv::fmtBody(float64 ? 3 : 1, 1, 48000, float64 ? 64 : 24);
  std::vector<testenv::WaveChunk> chunks{{"fmt ", fmt, {}},
                                         {"bext", bext, {}},
                                         {"data", data, form == "RIFF" ? std::nullopt : std::optional(0xFFFFFFFFu)},
                                         {"chna", chna, {}},
                                         {"axml", kADM, {}},
                                         {"iXML", "<BWFXML><PROJECT>p</PROJECT></BWFXML>", {}}};
  if (form == "RIFF") return testenv::waveBytes(form, chunks);
  chunks.insert(chunks.begin(), {"ds64", testenv::ds64Body(0, data.size(), x.size()), {}});
  const std::string sized = testenv::waveBytes(form, chunks);
  chunks.front().body = testenv::ds64Body(sized.size() - 8, data.size(), x.size());
  return testenv::waveBytes(form, chunks);
}

TEST(PeakSafe, KeepsTheChunksTheFormAndTheSampleFormatOfWaveFiles) {
  // fs/4 at 45 degrees and amplitude 1.2: samples at -1.4 dBFS, true peak +1.6 dBTP.
  const std::vector<float> x = sine(12000, 1.2, 1, 48000, M_PI / 4);
  const struct {
    const char* name;
    const char* form;
    bool float64;
  } cases[] = {{"bwf24.wav", "RIFF", false}, {"rf64.wav", "RF64", false}, {"bw64.wav", "BW64", false},
               {"float64.wav", "RIFF", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch(c.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << broadcastWave(c.form, x, c.float64);
    const auto before = readWavChunks(path);
    ASSERT_TRUE(before && before->bext && before->chna && before->axml);
    const std::string probeBefore = testenv::commandOutput("ffprobe -v error -show_entries format_tags -of json '" +
                                                           path + "'");
    const std::string infoBefore = testenv::commandOutput("mediainfo '" + path + "'");
    // mediainfo does not read the BW64 form; there its output only has to stay the same.
    if (std::string(c.form) != "BW64") {
      ASSERT_NE(infoBefore.find("ADM"), std::string::npos) << infoBefore;
    }
    ASSERT_NE(probeBefore.find("Peak-Safe test"), std::string::npos) << probeBefore;
    ASSERT_GT(fileTruePeak(path), 1.0f);

    EXPECT_LT(peakSafe(path, 0.0f), -1.0f);
    EXPECT_NEAR(fileTruePeak(path), 0.0f, 0.01f);
    EXPECT_EQ(readFile(path).substr(0, 4), c.form);
    const auto after = readWavChunks(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->bext, before->bext);
    EXPECT_EQ(after->chna, before->chna);
    EXPECT_EQ(after->axml, before->axml);
    EXPECT_EQ(std::tie(after->formatTag, after->bitDepth, after->dataOffset, after->dataLength),
              std::tie(before->formatTag, before->bitDepth, before->dataOffset, before->dataLength));
    EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries format_tags -of json '" + path + "'"),
              probeBefore);
    EXPECT_EQ(testenv::commandOutput("mediainfo '" + path + "'"), infoBefore);
  }
}

TEST(PeakSafe, ClicksAtTheEdgesAreMeasuredAndLowered) {
  // A full-scale click near either end reads as libebur128 reads it.
  for (const size_t at : {size_t{5}, size_t{48000 - 5}}) {
    SCOPED_TRACE(at);
    std::vector<float> x(48000, 0.0f);
    x[at] = 1.0f;
    const std::string path = scratch("click_" + std::to_string(at) + ".wav");
    writeFile(path, {x}, 48000, 32, AudioContainer::wav, true);
    const double judge = ebur128Measure({x}, 48000, {1}).truePeakDB;
    EXPECT_NEAR(fileTruePeak(path), judge, 0.1);
    EXPECT_NEAR(bufferTruePeakDB(x.data(), static_cast<int64_t>(x.size()), 1), judge, 0.1);
    TALVENKMeter meter(1, {1}, 48000);
    const float* channel = x.data();
    meter.process(&channel, 1, static_cast<int64_t>(x.size()));
    EXPECT_NEAR(20 * std::log10(meter.truePeak()), judge, 0.1);

    EXPECT_LT(peakSafe(path, -1.0f), 0.0f);
    EXPECT_LE(fileTruePeak(path), -1.0f + 0.01f);
  }
}

// --- The project scan, judged by the same mix computed here and metered alike.

struct Clip {
  std::vector<float> mono;  // the file's samples (written as stereo copies when stereo)
  bool stereo = false;
  TALVENScanTrack track;
};

float meterOf(const std::vector<float>& mix) {
  TALVENLoudness meter;
  meter.offline = true;
  for (size_t start = 0; start < mix.size(); start += 4800) {
    const float* at = mix.data() + start;
    meter.process(&at, 1, static_cast<int64_t>(std::min<size_t>(4800, mix.size() - start)), 48000);
  }
  return meter.integratedLUFS();
}

float shape(const std::string& curve, float p) {
  if (curve == "exp") return p * p;
  if (curve == "log") return std::sqrt(p);
  if (curve == "scurve") return p * p * (3 - 2 * p);
  return p;
}

float expectedLoudness(const std::vector<Clip>& clips) {
  const double r = 48000;
  std::vector<float> mix;
  for (const Clip& clip : clips) {
    const TALVENScanTrack& t = clip.track;
    const double fileSeconds = static_cast<double>(clip.mono.size()) / r;
    const auto len = std::max<int64_t>(0, static_cast<int64_t>(((t.trimEnd > 0 ? t.trimEnd : fileSeconds) - t.trimStart) * r));
    const auto start = static_cast<int64_t>(t.offset * r);
    const auto skip = static_cast<int64_t>(t.trimStart * r);
    const auto fi = static_cast<int64_t>(t.fadeIn * r), fo = static_cast<int64_t>(t.fadeOut * r);
    if (static_cast<int64_t>(mix.size()) < start + len) mix.resize(static_cast<size_t>(start + len), 0.0f);
    for (int64_t q = 0; q < len && q + skip < static_cast<int64_t>(clip.mono.size()); ++q) {
      float g = t.gain * std::sqrt(t.spatialWeight);
      if (fi >= 1 && q < fi) g *= shape(t.fadeInCurve, static_cast<float>(q) / static_cast<float>(fi));
      if (fo >= 1 && q > len - fo) g *= 1 - shape(t.fadeOutCurve, std::min(1.0f, static_cast<float>(q - (len - fo)) / static_cast<float>(fo)));
      mix[static_cast<size_t>(start + q)] += clip.mono[static_cast<size_t>(q + skip)] * g;
    }
  }
  return meterOf(mix);
}

float runScan(std::vector<Clip> clips, int* progressReports = nullptr) {
  std::vector<TALVENScanTrack> tracks;
  for (size_t i = 0; i < clips.size(); ++i) {
    Clip& clip = clips[i];
    clip.track.url = scratch("scan_" + std::to_string(i) + ".wav");
    Channels channels{clip.mono};
    if (clip.stereo) channels.push_back(clip.mono);
    writeFile(clip.track.url, channels, 48000, 32, AudioContainer::wav, true);
    tracks.push_back(clip.track);
  }
  bool done = false;
  float lufs = 0;
  int reports = 0;
  projectLoudnessScan(
      tracks, [&](double) { ++reports; },
      [&](float value) {
        lufs = value;
        done = true;
      },
      48000);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (progressReports) *progressReports = reports;
  return lufs;
}

TEST(ProjectScan, MixesTracksOnTheTimeline) {
  auto clip = [](std::vector<float> mono, double offset) {
    Clip c;
    c.mono = std::move(mono);
    c.track.offset = offset;
    return c;
  };
  const std::vector<float> tone = sine(1000, 0.5, 3, 48000);
  const std::vector<float> hiss = noise(0.3, 4, 48000, 4);

  std::vector<std::pair<std::string, std::vector<Clip>>> cases;
  cases.push_back({"gap between two tracks", {clip(tone, 0), clip(hiss, 6)}});
  cases.push_back({"overlapping tracks sum", {clip(tone, 0), clip(hiss, 1.5)}});
  {
    Clip c = clip(tone, 0.0123);  // starts inside a block: its fade starts with it
    c.track.fadeIn = 1;
    c.track.fadeOut = 1.5;
    c.track.fadeOutCurve = "exp";
    c.stereo = true;
    cases.push_back({"fades with curves", {c, clip(hiss, 2)}});
  }
  {
    Clip c = clip(hiss, 0.5);
    c.track.trimStart = 1.2;
    c.track.trimEnd = 3.1;
    c.track.gain = 0.7f;
    c.track.spatialWeight = 2;
    Clip beyond = clip(tone, 0);
    beyond.track.trimStart = 10;  // past the file's end: contributes nothing
    cases.push_back({"trims, gain and weight", {c, beyond}});
  }
  for (const auto& [name, clips] : cases) {
    SCOPED_TRACE(name);
    int reports = 0;
    EXPECT_NEAR(runScan(clips, &reports), expectedLoudness(clips), 0.01);
    EXPECT_GT(reports, 10);
  }
  // A linear fade-out loses more level than an "exp" one of the same length.
  Clip linear = clip(tone, 0), squared = clip(tone, 0);
  linear.track.fadeOut = squared.track.fadeOut = 3;
  squared.track.fadeOutCurve = "exp";
  EXPECT_LT(runScan({linear}), runScan({squared}));
  EXPECT_EQ(runScan({}), -70.0f);
}

}  // namespace

}  // namespace file_loudness_test
