// The audio file layer against independent writers and readers: files made by
// ffmpeg and sox must read with the rate, channels, depth and length ffprobe
// states and with the samples ffmpeg decodes; seeks must land on the exact
// frame; written files must carry what soxi and ffprobe expect, with samples
// quantised as sox reads them back.
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"
#include "support/audio_faults.h"
#include "support/test_env.h"
#include "support/wave_bytes.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace audio_file_test {
namespace {

std::string folder() { return testenv::scratchFolder("audio_file"); }

std::string sh(const std::string& command) { return testenv::commandOutput(command); }

// One stream value as ffprobe reports it ("sample_rate", "duration_ts", …).
std::string probe(const std::string& path, const std::string& entry) {
  std::string out = sh("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                       " -of default=nw=1:nk=1 '" + path + "'");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<float> floatsFrom(const std::string& bytes) {
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// The whole file through AudioFileReader, interleaved.
std::vector<float> readAll(AudioFileReader& reader, int64_t block = 4099) {
  const int channels = reader.channelCount();
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  std::vector<float> out;
  int64_t got = 0;
  while ((got = reader.read(pointers.data(), block)) > 0)
    for (int64_t f = 0; f < got; ++f)
      for (int c = 0; c < channels; ++c) out.push_back(planes[static_cast<size_t>(c)][static_cast<size_t>(f)]);
  EXPECT_EQ(got, 0);
  return out;
}

struct Fixture {
  const char* name;
  const char* make;  // shell command writing $F
  double rate;
  int channels;
  int bits;
  bool isFloat;
  int64_t frames;
  float tolerance;      // largest difference from ffmpeg's own decode
  float seekTolerance;  // largest difference after a seek from reading straight through
  int losslessBits = 0;  // the depth a lossless codec stores
};

// Two seconds of tones in every format the layer reads, written by ffmpeg or sox.
const Fixture kFixtures[] = {
    {"s16.wav", "sox -n -r 44100 -c 2 -b 16 $F synth 2 sine 440 sine 660 vol 0.5", 44100, 2, 16, false, 88200, 0, 0},
    {"s24.wav", "sox -n -r 48000 -c 3 -b 24 $F synth 2 sine 440 sine 660 vol 0.5", 48000, 3, 24, false, 96000, 0, 0},
    {"f32.wav", "sox -n -r 48000 -c 1 -e floating-point -b 32 $F synth 2 sine 440 vol 0.5", 48000, 1, 32, true,
     96000, 0, 0},
    {"rf64.wav", "ffmpeg -f lavfi -i sine=f=997:d=2:r=48000 -ac 2 -c:a pcm_s24le -rf64 always -write_bext 1 $F",
     48000, 2, 24, false, 96000, 0, 0},
    // BW64 (ITU-R BS.2088) is RF64 under another id.
    {"bw64.wav", "ffmpeg -f lavfi -i sine=f=997:d=2:r=48000 -ac 2 -c:a pcm_s24le -rf64 always $F.rf64.wav && "
                 "{ printf BW64; tail -c +5 $F.rf64.wav; } > $F",
     48000, 2, 24, false, 96000, 0, 0},
    {"be.aiff", "sox -n -r 44100 -c 2 -b 24 $F synth 2 sine 440 sine 660 vol 0.5", 44100, 2, 24, false, 88200, 0, 0},
    {"pcm.caf", "ffmpeg -f lavfi -i sine=f=500:d=2:r=44100 -c:a pcm_s16le $F", 44100, 1, 16, false, 88200, 0, 0},
    {"quad.flac", "sox -n -r 96000 -c 4 -b 24 $F synth 2 sine 440 sine 660 sine 880 sine 1000 vol 0.5", 96000, 4, 0,
     false, 192000, 0, 0, 24},
    {"vorbis.ogg", "ffmpeg -f lavfi -i sine=f=440:d=2:r=44100 -c:a libvorbis $F", 44100, 1, 0, false, 88200, 2e-3f, 0},
    {"lame.mp3", "ffmpeg -f lavfi -i sine=f=440:d=2:r=44100 -ac 2 -c:a libmp3lame -b:a 192k $F", 44100, 2, 0, false,
     88200, 2e-3f, 0},
    // AAC's noise substitution draws from a generator that a seek does not rewind.
    {"aac.m4a", "ffmpeg -f lavfi -i sine=f=440:d=2:r=44100 -ac 2 -c:a aac -movflags +faststart $F", 44100, 2, 0,
     false, 88200, 0, 1e-3f},
    {"alac.m4a", "ffmpeg -f lavfi -i sine=f=440:d=2:r=48000 -ac 2 -c:a alac $F", 48000, 2, 0, false, 96000, 0, 0, 16},
    {"video.mov", "ffmpeg -f lavfi -i testsrc=d=2:s=64x48:r=25 -f lavfi -i sine=f=440:d=2:r=48000 -c:v mpeg4 "
                  "-c:a pcm_s16le -shortest $F",
     48000, 1, 16, false, 96000, 0, 0},
    {"video.m4v", "ffmpeg -f lavfi -i testsrc=d=2:s=64x48:r=25 -f lavfi -i sine=f=440:d=2:r=44100 -c:v mpeg4 "
                  "-c:a aac -shortest -f mp4 $F",
     44100, 1, 0, false, 88200, 0, 1e-3f},
    {"s16.flac", "sox -n -r 44100 -c 2 -b 16 $F synth 2 sine 440 sine 660 vol 0.5", 44100, 2, 0, false, 88200, 0, 0, 16},
};

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

std::string make(const Fixture& fixture) {
  const std::string path = folder() + "/" + fixture.name;
  if (!QFile::exists(QString::fromStdString(path))) {
    std::string command = fixture.make;
    for (size_t at; (at = command.find("$F")) != std::string::npos;) command.replace(at, 2, "'" + path + "'");
    // ffmpeg's own options go first in each command; -y and quiet logging for all.
    if (command.rfind("ffmpeg", 0) == 0) command.insert(6, " -y -v error");
    sh(command);
  }
  return path;
}

class AudioFileRead : public ::testing::TestWithParam<Fixture> {};

TEST_P(AudioFileRead, FormatLengthAndSamplesMatchFfmpeg) {
  const Fixture& fixture = GetParam();
  const std::string path = make(fixture);
  std::string error;
  const auto reader = AudioFileReader::open(path, &error);
  ASSERT_TRUE(reader) << error;
  const AudioFileFormat& format = reader->fileFormat();
  EXPECT_EQ(format.sampleRate, fixture.rate);
  EXPECT_EQ(std::to_string(static_cast<int>(format.sampleRate)), probe(path, "sample_rate"));
  EXPECT_EQ(format.channelCount, fixture.channels);
  EXPECT_EQ(std::to_string(format.channelCount), probe(path, "channels"));
  EXPECT_EQ(format.bitsPerChannel, fixture.bits);
  EXPECT_EQ(format.losslessBits, fixture.losslessBits);
  if (fixture.losslessBits > 0) {
    EXPECT_EQ(std::to_string(format.losslessBits), probe(path, "bits_per_raw_sample"));
  }
  EXPECT_EQ(format.isFloat, fixture.isFloat);
  EXPECT_EQ(reader->length(), fixture.frames);

  // ffmpeg's decode of the same file; AAC decodes carry the encoder's padding
  // past the stated length, so only the stated length is compared.
  const std::vector<float> expected = floatsFrom(sh("ffmpeg -v error -i '" + path + "' -map 0:a:0 -f f32le -"));
  const std::vector<float> actual = readAll(*reader);
  ASSERT_EQ(actual.size(), static_cast<size_t>(fixture.frames * fixture.channels));
  ASSERT_GE(expected.size(), actual.size());
  float worst = 0;
  for (size_t i = 0; i < actual.size(); ++i) worst = std::max(worst, std::abs(actual[i] - expected[i]));
  EXPECT_LE(worst, fixture.tolerance);
}

TEST_P(AudioFileRead, SeeksLandOnTheExactFrame) {
  const Fixture& fixture = GetParam();
  const auto reader = AudioFileReader::open(make(fixture));
  ASSERT_TRUE(reader);
  const std::vector<float> whole = readAll(*reader);
  const int channels = reader->channelCount();
  constexpr int64_t kBlock = 300;
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(kBlock));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  // Backwards and forwards, near the start, far away, and up to the last frame.
  for (const int64_t target : {fixture.frames / 2, int64_t{5}, fixture.frames - kBlock, int64_t{40000},
                               int64_t{41000}, int64_t{0}, int64_t{30001}}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(reader->seek(target));
    EXPECT_EQ(reader->position(), target);
    ASSERT_EQ(reader->read(pointers.data(), kBlock), kBlock);
    float worst = 0;
    for (int64_t f = 0; f < kBlock; ++f)
      for (int c = 0; c < channels; ++c)
        worst = std::max(worst, std::abs(planes[static_cast<size_t>(c)][static_cast<size_t>(f)] -
                                         whole[static_cast<size_t>((target + f) * channels + c)]));
    // A frame off would differ by about 1e-2 here.
    EXPECT_LE(worst, fixture.seekTolerance);
  }
  EXPECT_TRUE(reader->seek(fixture.frames));
  EXPECT_EQ(reader->read(pointers.data(), kBlock), 0);
  EXPECT_FALSE(reader->seek(fixture.frames + 1));
  EXPECT_FALSE(reader->seek(-1));
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileRead, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& param) {
                           std::string name = param.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(AudioFileRead, RefusesWhatIsNoAudioAndFailsOnCutData) {
  const std::string text = folder() + "/notes.txt";
  std::ofstream(text) << "just some words, no audio at all\n";
  std::string error;
  EXPECT_FALSE(AudioFileReader::open(text, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(AudioFileReader::open(folder() + "/missing.wav"));

  // A header claiming a rate of a few hertz is no audio; 1,000 Hz is the lowest taken.
  for (const uint32_t rate : {1u, 999u, 1000u}) {
    SCOPED_TRACE(rate);
    const std::string path = folder() + "/rate_" + std::to_string(rate) + ".wav";
    std::ofstream(path, std::ios::binary)
        << testenv::waveBytes("RIFF", {{"fmt ", testenv::fmtBody(1, 1, rate, 16), {}}, {"data", std::string(4000, '\1'), {}}});
    error.clear();
    EXPECT_EQ(AudioFileReader::open(path, &error) != nullptr, rate >= 1000);
    EXPECT_EQ(error, rate >= 1000 ? "" : "sample rate below 1000 Hz");
  }

  // Files cut short after their headers: the stated length cannot be read,
  // and the read says so rather than ending early. libsndfile alone would
  // read a WAVE, RF64, BW64 or AIFF file cut short as a shorter whole file.
  for (const Fixture& fixture : {kFixtures[0], kFixtures[1], kFixtures[2], kFixtures[3], kFixtures[4], kFixtures[5],
                                 kFixtures[7], kFixtures[10]}) {
    SCOPED_TRACE(fixture.name);
    const std::string source = make(fixture);
    const std::string cut = folder() + "/cut_" + fixture.name;
    sh("head -c $(( $(stat -c %s '" + source + "') / 2 )) '" + source + "' > '" + cut + "'");
    const auto reader = AudioFileReader::open(cut);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->length(), fixture.frames);
    std::vector<std::vector<float>> planes(static_cast<size_t>(fixture.channels), std::vector<float>(4096));
    std::vector<float*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    int64_t got = 0;
    int64_t total = 0;
    while ((got = reader->read(pointers.data(), 4096)) > 0) total += got;
    EXPECT_EQ(got, -1);
    EXPECT_LT(total, fixture.frames);
  }
}

// A float file with one NaN or infinity, as a broken plugin leaves it, fails
// the read that reaches it and names the frame, in either library, at any
// block size; the frames before it read as NumPy wrote them.
TEST(AudioFileRead, ANonFiniteSampleFailsTheReadAndNamesItsFrame) {
  struct Container {
    const char* name;
    const char* remux;  // ffmpeg's copy of the samples into another container; empty: the WAV itself
  };
  const Container containers[] = {{"wav", ""}, {"caf", "-c:a copy -f caf"}, {"mov", "-c:a copy -f mov"}};
  for (const testenv::BadSample bad : {testenv::BadSample::nan, testenv::BadSample::inf, testenv::BadSample::minusInf})
    for (const int channels : {1, 2})
      for (const Container& container : containers) {
        const std::string name = std::string(testenv::badSampleText(bad)) + "_" + std::to_string(channels);
        const std::string wav = folder() + "/" + name + ".wav";
        if (!QFile::exists(QString::fromStdString(wav))) testenv::writeNumpyFloatWav(wav, channels, 0.5, 1000, bad);
        std::string path = wav;
        if (*container.remux) {
          path = folder() + "/" + name + "." + container.name;
          sh("ffmpeg -y -v error -i '" + wav + "' " + container.remux + " '" + path + "'");
        }
        const std::vector<float> expected = floatsFrom(sh("ffmpeg -v error -i '" + wav + "' -f f32le -"));
        for (const int64_t block : {int64_t{4099}, int64_t{300}}) {
          SCOPED_TRACE(name + "." + container.name + " in blocks of " + std::to_string(block));
          const auto reader = AudioFileReader::open(path);
          ASSERT_TRUE(reader);
          std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(block)));
          std::vector<float*> pointers;
          for (auto& plane : planes) pointers.push_back(plane.data());
          int64_t total = 0;
          int64_t got = 0;
          float worst = 0;
          while ((got = reader->read(pointers.data(), block)) > 0) {
            for (int64_t f = 0; f < got; ++f)
              for (int c = 0; c < channels; ++c)
                worst = std::max(worst, std::abs(planes[size_t(c)][size_t(f)] - expected[size_t((total + f) * channels + c)]));
            total += got;
          }
          EXPECT_EQ(got, -1);
          EXPECT_LE(total, 1000);
          EXPECT_EQ(worst, 0.0f);
          EXPECT_EQ(reader->nonFiniteFrame(), 1000);
          EXPECT_EQ(reader->readError(), "non-finite sample at frame 1000");
        }
      }
}

struct WriteCase {
  const char* extension;
  int bits;
  bool isFloat;
  const char* soxEncoding;  // as soxi -e reports it
  const char* codec;        // as ffprobe reports it
};

const WriteCase kWrites[] = {
    {"wav", 8, false, "Unsigned Integer PCM", "pcm_u8"},
    {"wav", 16, false, "Signed Integer PCM", "pcm_s16le"},
    {"wav", 24, false, "Signed Integer PCM", "pcm_s24le"},
    {"wav", 32, false, "Signed Integer PCM", "pcm_s32le"},
    {"wav", 32, true, "Floating Point PCM", "pcm_f32le"},
    {"rf64", 24, false, "Signed Integer PCM", "pcm_s24le"},
    {"aif", 16, false, "Signed Integer PCM", "pcm_s16be"},
    {"aiff", 24, false, "Signed Integer PCM", "pcm_s24be"},
    {"caf", 24, false, "Signed Integer PCM", "pcm_s24be"},
    {"caf", 32, true, "Floating Point PCM", "pcm_f32be"},
    {"wav", 64, true, "Floating Point PCM", "pcm_f64le"},
    {"caf", 64, true, "Floating Point PCM", "pcm_f64be"},
    {"flac", 16, false, "FLAC", "flac"},
    {"flac", 24, false, "FLAC", "flac"},
};

TEST(AudioFileWrite, ContainersDepthsAndQuantisationAsSoxReadsThem) {
  // Values on and between the steps of every depth, full scale and beyond it.
  const std::vector<float> left = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.3f, -0.7f, 1e-6f, -1e-6f};
  std::vector<float> right(left.size());
  for (size_t i = 0; i < left.size(); ++i) right[i] = -left[i] * 0.25f;
  const float* channels[] = {left.data(), right.data()};

  for (const WriteCase& c : kWrites) {
    const std::string path =
        folder() + "/out_" + std::to_string(c.bits) + (c.isFloat ? "f." : "i.") + c.extension;
    SCOPED_TRACE(path);
    AudioFileWriteSettings settings;
    settings.container = *audioContainerForExtension(c.extension);
    settings.sampleRate = 44100;
    settings.channelCount = 2;
    settings.bitsPerChannel = c.bits;
    settings.isFloat = c.isFloat;
    std::string error;
    auto writer = AudioFileWriter::create(path, settings, &error);
    ASSERT_TRUE(writer) << error;
    // Written in two pieces, as callers stream blocks.
    const float* tail[] = {left.data() + 4, right.data() + 4};
    ASSERT_TRUE(writer->write(channels, 4));
    ASSERT_TRUE(writer->write(tail, static_cast<int64_t>(left.size()) - 4));
    ASSERT_TRUE(writer->close(&error)) << error;

    EXPECT_EQ(sh("soxi -r '" + path + "'"), "44100\n");
    EXPECT_EQ(sh("soxi -c '" + path + "'"), "2\n");
    EXPECT_EQ(sh("soxi -b '" + path + "'"), std::to_string(c.bits) + "\n");
    EXPECT_EQ(sh("soxi -e '" + path + "'"), std::string(c.soxEncoding) + "\n");
    EXPECT_EQ(probe(path, "codec_name"), c.codec);

    if (c.isFloat) {
      // Float files keep every value, beyond full scale too.
      const std::vector<float> got = floatsFrom(sh("ffmpeg -v error -i '" + path + "' -f f32le -"));
      ASSERT_EQ(got.size(), left.size() * 2);
      for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], (i % 2 == 0 ? left : right)[i / 2]) << i;
      continue;
    }
    // sox decodes to left-justified 32-bit integers; the stored values must be
    // round(x·2^(bits-1)) clipped to the depth.
    const std::string raw = sh("sox '" + path + "' -t s32 -");
    ASSERT_EQ(raw.size(), left.size() * 2 * 4);
    std::vector<int32_t> got(raw.size() / 4);
    std::memcpy(got.data(), raw.data(), raw.size());
    const double scale = std::ldexp(1.0, c.bits - 1);
    for (size_t i = 0; i < got.size(); ++i) {
      const double x = (i % 2 == 0 ? left : right)[i / 2];
      const double expected = std::ldexp(std::clamp(std::nearbyint(x * scale), -scale, scale - 1), 32 - c.bits);
      EXPECT_EQ(got[i], expected) << "sample " << i << " = " << x;
    }
  }
}

// Integer WAVE samples are packed eight frames at a time for one and two
// channels and sample by sample for more: long runs of uncorrelated noise with
// ties, NaN, infinities and values beyond full scale at every place within the
// groups of eight, written in pieces that do not fall on them.
TEST(AudioFileWrite, PackedWaveSamplesAsSoxReadsThem) {
  const float specials[] = {0.5f / 8388608, -1.5f / 8388608, 2.5f / 8388608, 0.5f / 32768, -1.5f / 32768,
                            1.0f,           -1.0f,           1.7f,           -1.7f,         NAN,
                            INFINITY,       -INFINITY,       -0.0f,          8388607.5f / 8388608};
  constexpr int64_t frames = 1'001;
  for (const int channels : {1, 2, 3})
    for (const int bits : {16, 24}) {
      const std::string path = folder() + "/packed_" + std::to_string(channels) + "_" + std::to_string(bits) + ".wav";
      SCOPED_TRACE(path);
      std::vector<std::vector<float>> planes(static_cast<size_t>(channels));
      uint32_t state = 12'345u + static_cast<uint32_t>(channels * bits);
      for (size_t c = 0; c < planes.size(); ++c)
        for (int64_t f = 0; f < frames; ++f) {
          state = state * 1'664'525u + 1'013'904'223u;
          const float noise = static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f * 0.9f;
          const size_t special = static_cast<size_t>(f * 7 + static_cast<int64_t>(c) * 3) % 40;
          planes[c].push_back(special < std::size(specials) ? specials[special] : noise);
        }
      AudioFileWriteSettings settings;
      settings.channelCount = channels;
      settings.bitsPerChannel = bits;
      auto writer = AudioFileWriter::create(path, settings);
      ASSERT_TRUE(writer);
      for (const int64_t piece : {int64_t{13}, int64_t{777}, frames - 790}) {
        const int64_t at = piece == 13 ? 0 : piece == 777 ? 13 : 790;
        std::vector<const float*> from;
        for (const auto& plane : planes) from.push_back(plane.data() + at);
        ASSERT_TRUE(writer->write(from.data(), piece));
      }
      ASSERT_TRUE(writer->close());

      const std::string raw = sh("sox '" + path + "' -t s32 -");
      ASSERT_EQ(raw.size(), static_cast<size_t>(frames * channels) * 4);
      std::vector<int32_t> got(raw.size() / 4);
      std::memcpy(got.data(), raw.data(), raw.size());
      const double scale = std::ldexp(1.0, bits - 1);
      for (size_t i = 0; i < got.size(); ++i) {
        const double x = planes[i % static_cast<size_t>(channels)][i / static_cast<size_t>(channels)];
        const double expected =
            std::isnan(x) ? 0.0 : std::ldexp(std::clamp(std::nearbyint(x * scale), -scale, scale - 1), 32 - bits);
        ASSERT_EQ(got[i], expected) << "sample " << i << " = " << x;
      }
    }
}

TEST(AudioFileWrite, ChannelLayoutAndRefusals) {
  const std::string path = folder() + "/surround.wav";
  AudioFileWriteSettings settings;
  settings.channelCount = 6;
  settings.channelMask = 0x3F;  // L R C LFE Ls Rs
  std::vector<float> silence(480);
  std::vector<const float*> channels(6, silence.data());
  auto writer = AudioFileWriter::create(path, settings);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write(channels.data(), 480));
  ASSERT_TRUE(writer->close());
  EXPECT_EQ(probe(path, "channel_layout"), "5.1");
  const auto reader = AudioFileReader::open(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->fileFormat().channelMask, 0x3Fu);
  EXPECT_EQ(reader->length(), 480);

  struct Refused {
    AudioContainer container;
    int bits;
    bool isFloat;
    double rate;
    uint32_t mask;
  };
  for (const Refused& r : {Refused{AudioContainer::flac, 32, true, 48000, 0}, Refused{AudioContainer::wav, 20, false, 48000, 0},
                           Refused{AudioContainer::wav, 24, false, 44100.5, 0}, Refused{AudioContainer::wav, 24, false, 48000, 0x7},
                           Refused{AudioContainer::mp3, 16, false, 48000, 0}}) {
    AudioFileWriteSettings s;
    s.container = r.container;
    s.bitsPerChannel = r.bits;
    s.isFloat = r.isFloat;
    s.sampleRate = r.rate;
    s.channelMask = r.mask;
    std::string error;
    EXPECT_FALSE(AudioFileWriter::create(folder() + "/refused.wav", s, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(AudioFileWriter::create(folder() + "/no/such/folder/x.wav", AudioFileWriteSettings{}));
  EXPECT_FALSE(audioContainerForExtension("mp3"));
  EXPECT_EQ(audioContainerForExtension("WAV"), AudioContainer::wav);
}

TEST(SampleRateConverter, BlockSizesDoNotChangeTheOutput) {
  // A chirp through 44.1 → 48 kHz, fed whole and in odd blocks into small
  // output blocks: the same samples, and the length the ratio gives.
  constexpr int64_t kFrames = 44100;
  std::vector<float> in(kFrames);
  for (int64_t i = 0; i < kFrames; ++i) in[static_cast<size_t>(i)] = 0.5f * std::sin(0.00001f * i * i);

  const auto convert = [&](int64_t inBlock, int64_t outBlock) {
    const auto converter = SampleRateConverter::create(44100, 48000, 1);
    EXPECT_TRUE(converter);
    std::vector<float> out, scratch(static_cast<size_t>(outBlock));
    float* outPtr[] = {scratch.data()};
    for (int64_t at = 0; at < kFrames;) {
      const float* inPtr[] = {in.data() + at};
      int64_t consumed = 0;
      const int64_t n = converter->process(inPtr, std::min(inBlock, kFrames - at), &consumed, outPtr, outBlock);
      EXPECT_GE(n, 0);
      out.insert(out.end(), scratch.begin(), scratch.begin() + n);
      at += consumed;
    }
    for (int64_t n; (n = converter->drain(outPtr, outBlock)) > 0;) out.insert(out.end(), scratch.begin(), scratch.begin() + n);
    return out;
  };
  const std::vector<float> whole = convert(kFrames, 100000);
  EXPECT_EQ(whole.size(), 48000u);
  EXPECT_EQ(convert(7, 480), whole);
  EXPECT_EQ(convert(4096, 1000), whole);
  EXPECT_FALSE(SampleRateConverter::create(0, 48000, 2));
  EXPECT_FALSE(SampleRateConverter::create(44100, 48000, 0));
}

}  // namespace

}  // namespace audio_file_test
