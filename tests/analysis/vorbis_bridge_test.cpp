// Ogg Vorbis in memory, judged by the vorbis-tools and ffprobe.
#include "analysis/codec_round_trip.h"
#include "analysis/vorbis_bridge.h"
#include "analysis_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace vorbis_bridge_test {
namespace {

using fixtures::quoted;

// Gives every page of an Ogg stream another serial number and fixes its checksum
// (CRC-32, polynomial 0x04c11db7, unreflected, over the page with the field zeroed).
void reserialise(std::vector<uint8_t>& ogg, uint32_t serial) {
  const auto crc = [](const uint8_t* data, size_t n) {
    uint32_t r = 0;
    for (size_t i = 0; i < n; ++i) {
      r ^= uint32_t(data[i]) << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
    }
    return r;
  };
  for (size_t p = 0; p + 27 <= ogg.size();) {
    const size_t segments = ogg[p + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += ogg[p + 27 + i];
    const size_t size = 27 + segments + body;
    for (int i = 0; i < 4; ++i) ogg[p + 14 + size_t(i)] = uint8_t(serial >> (8 * i));
    for (int i = 0; i < 4; ++i) ogg[p + 22 + size_t(i)] = 0;
    const uint32_t sum = crc(&ogg[p], size);
    for (int i = 0; i < 4; ++i) ogg[p + 22 + size_t(i)] = uint8_t(sum >> (8 * i));
    p += size;
  }
}

TEST(VorbisBridge, StreamPassesTheIndependentTools) {
  for (const char* tool : {"ogginfo", "vorbiscomment", "ffprobe"})
    ASSERT_TRUE(testenv::toolInstalled(tool));
  const auto input = fixtures::sine(48000 * 2, 2, 1000, 48000);
  const auto ogg = vorbisEncode(input, 2, 160, 48000);
  ASSERT_TRUE(ogg);
  const QString path = fixtures::folder("vorbis") + "/stream.ogg";
  ASSERT_TRUE(fixtures::writeBytes(path, *ogg));

  std::string info;
  EXPECT_EQ(testenv::run("ogginfo " + quoted(path) + " 2>&1", &info), 0) << info;
  EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
  EXPECT_NE(info.find("serial: 54414c56"), std::string::npos) << info;

  std::string comments;
  ASSERT_EQ(testenv::run("vorbiscomment -l " + quoted(path), &comments), 0);
  EXPECT_EQ(comments, "ENCODER=TALVEN Codec Check\n");

  std::string probe;
  ASSERT_EQ(testenv::run("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate,duration_ts "
                         "-of default=nw=1 " + quoted(path), &probe), 0);
  EXPECT_NE(probe.find("codec_name=vorbis"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
  EXPECT_NE(probe.find("duration_ts=96000"), std::string::npos) << probe;

  // Our own decoder gives back exactly the frames put in, and the audio.
  const auto decoded = vorbisDecode(*ogg, 200000);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->channels, 2);
  EXPECT_EQ(decoded->sampleRate, 48000);
  ASSERT_EQ(decoded->samples.size(), input.size());
  EXPECT_GT(fixtures::snrDB(input, decoded->samples), 20.0);
}

TEST(VorbisBridge, EncoderRefusesBadArguments) {
  const auto mono = fixtures::sine(48000, 1, 440, 48000);
  std::vector<uint8_t> out(1 << 20);
  const auto frames = int64_t(mono.size());
  const auto capacity = int64_t(out.size());
  struct Case {
    const char* what;
    int64_t frames;
    int32_t channels, rate, kbps;
    int64_t capacity;
  };
  const Case cases[] = {
      {"three channels", frames / 3, 3, 48000, 128, capacity},
      {"7 kbit/s", frames, 1, 48000, 7, capacity},
      {"501 kbit/s", frames, 1, 48000, 501, capacity},
      {"rate above 192 kHz", frames, 1, 192001, 128, capacity},
      {"rate below 8 kHz", frames, 1, 7999, 128, capacity},
      {"no frames", 0, 1, 48000, 128, capacity},
      {"no capacity", frames, 1, 48000, 128, 0},
      {"capacity too small for the headers", frames, 1, 48000, 128, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(talven_vorbis_encode_ogg(mono.data(), c.frames, c.channels, c.rate, c.kbps, out.data(), c.capacity),
              -1);
  }
  EXPECT_EQ(talven_vorbis_encode_ogg(nullptr, frames, 1, 48000, 128, out.data(), capacity), -1);
  EXPECT_EQ(talven_vorbis_encode_ogg(mono.data(), frames, 1, 48000, 128, nullptr, capacity), -1);
  // A stream that does not fit by one byte fails as a whole.
  const int64_t size = talven_vorbis_encode_ogg(mono.data(), frames, 1, 48000, 128, out.data(), capacity);
  ASSERT_GT(size, 0);
  EXPECT_EQ(talven_vorbis_encode_ogg(mono.data(), frames, 1, 48000, 128, out.data(), size - 1), -1);
  EXPECT_EQ(talven_vorbis_encode_ogg(mono.data(), frames, 1, 48000, 128, out.data(), size), size);
}

TEST(VorbisBridge, DecoderLimitsAndBrokenInput) {
  const auto input = fixtures::sine(30000, 1, 440, 44100);
  const auto ogg = *vorbisEncode(input, 1, 96, 44100);
  std::vector<float> out(40000);
  int32_t channels = 0, rate = 0;
  EXPECT_EQ(talven_vorbis_decode_ogg(ogg.data(), int64_t(ogg.size()), out.data(), 12345, int64_t(out.size()),
                                     &channels, &rate),
            12345);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 44100);
  // The output capacity bounds the frames whatever maximum the caller asks for.
  EXPECT_EQ(talven_vorbis_decode_ogg(ogg.data(), int64_t(ogg.size()), out.data(), 30000, 1000, nullptr, nullptr),
            1000);

  std::vector<uint8_t> garbage(4096, 0x5A);
  EXPECT_EQ(talven_vorbis_decode_ogg(garbage.data(), int64_t(garbage.size()), out.data(), 100, 100, nullptr,
                                     nullptr),
            -1);
  std::vector<uint8_t> truncated(ogg.begin(), ogg.begin() + 40);
  EXPECT_EQ(talven_vorbis_decode_ogg(truncated.data(), int64_t(truncated.size()), out.data(), 100, 100, nullptr,
                                     nullptr),
            -1);
  EXPECT_EQ(talven_vorbis_decode_ogg(ogg.data(), 0, out.data(), 100, 100, nullptr, nullptr), -1);
  EXPECT_EQ(talven_vorbis_decode_ogg(ogg.data(), int64_t(ogg.size()), out.data(), 0, 100, nullptr, nullptr), -1);

  LogCapture log;
  EXPECT_FALSE(vorbisDecode(garbage, 100));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Vorbis: Decoding fehlgeschlagen (-1)"));
  log.clear();
  EXPECT_FALSE(vorbisDecode({}, 100));
  EXPECT_TRUE(log.lines().empty());
}

TEST(VorbisBridge, ChainedStreamThatChangesChannelsIsRefused) {
  // A stereo link followed by a mono one: the output is interleaved at the first
  // link's two channels, which the mono link does not have.
  const auto stereo = *vorbisEncode(fixtures::sine(4800, 2, 440, 48000), 2, 96, 48000);
  auto mono = *vorbisEncode(fixtures::sine(4800, 1, 440, 48000), 1, 96, 48000);
  reserialise(mono, 0x12345678);
  std::vector<uint8_t> chained = stereo;
  chained.insert(chained.end(), mono.begin(), mono.end());
  std::vector<float> out(2 * 9600);
  int32_t channels = 0;
  EXPECT_EQ(talven_vorbis_decode_ogg(chained.data(), int64_t(chained.size()), out.data(), 9600,
                                     int64_t(out.size()), &channels, nullptr),
            -1);
  EXPECT_EQ(channels, 2);
}

TEST(VorbisBridge, EncodeLogLines) {
  LogCapture log;
  const auto stereo = fixtures::sine(4800, 2, 440, 48000);
  EXPECT_FALSE(vorbisEncode(stereo, 2, 128, 7999.4));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Vorbis: Rate 7999 nicht unterstuetzt"));
  EXPECT_FALSE(vorbisEncode(stereo, 6, 128, 48000));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Vorbis: 6 Kanaele nicht unterstuetzt (nur 1 oder 2)"));
  EXPECT_FALSE(vorbisEncode(std::span(stereo).first(9), 2, 128, 48000));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Vorbis: PCM-Laenge passt nicht zur Kanalzahl"));
  const auto ogg = vorbisEncode(stereo, 2, 128, 48000);
  ASSERT_TRUE(ogg);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Vorbis: 4800 Frames · 2 Kanaele · 128 kbps -> " +
                                                std::to_string(ogg->size()) + " Bytes"));
  ASSERT_TRUE(vorbisDecode(*ogg, 100000));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Vorbis: 4800 Frames zurueck · 2 Kanaele · 48000 Hz"));
}

}  // namespace

}  // namespace vorbis_bridge_test
