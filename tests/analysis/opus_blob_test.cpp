// The Opus blob of a package slice: head, packet framing, the decoder's stopping
// rules and the audio itself.
#include "analysis/opus_blob.h"
#include "analysis/opus_bridge.h"
#include "analysis_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace opus_blob_test {
namespace {

constexpr double kRate = 48000;
constexpr size_t kFrame = 960;

struct Packet {
  size_t offset;  // of its 2-byte length
  size_t length;
};

// Walks the framing: 8 head bytes, then for each packet a 2-byte little-endian length and that
// many bytes. Only the length field is checked to lie inside the blob, so a packet whose data runs
// past the end is still listed.
std::vector<Packet> packetsOf(const std::vector<uint8_t>& blob) {
  std::vector<Packet> packets;
  for (size_t p = 8; p + 2 <= blob.size();) {
    const size_t n = readUInt16LE(blob, p);
    packets.push_back({p, n});
    p += 2 + n;
  }
  return packets;
}

TEST(OpusBlob, HeadAndPacketCountFollowLookaheadAndPreRoll) {
  OpusEncoder* encoder = talven_opus_encoder_create(48000, 1, 96);
  ASSERT_NE(encoder, nullptr);
  const int32_t lookahead = talven_opus_encoder_lookahead(encoder);
  talven_opus_encoder_destroy(encoder);
  // The sample counts expected below, here and in the other tests, are built on this figure.
  EXPECT_EQ(lookahead, 312);

  const auto preRoll = fixtures::sine(1920, 1, 440, kRate);
  const auto samples = fixtures::sine(4000, 1, 440, kRate);
  const auto blob = encodeOpusBlob(samples, preRoll, 96, kRate);
  ASSERT_TRUE(blob);
  // The first head word is the number of decoded samples to skip, lookahead plus pre-roll: 312 +
  // 1,920 = 2,232. The second is the number of samples to return after them.
  EXPECT_EQ(readUInt32LE(*blob, 0), 2232u);
  EXPECT_EQ(readUInt32LE(*blob, 4), 4000u);
  // 312 + 1,920 + 4,000 = 6,232 samples need seven 960-sample frames.
  const auto packets = packetsOf(*blob);
  ASSERT_EQ(packets.size(), 7u);
  // 1,275 bytes is the largest frame Opus allows, and a length of 0 would make the decoder stop.
  for (const Packet& packet : packets) EXPECT_TRUE(packet.length >= 1 && packet.length <= 1275);
  EXPECT_EQ(packets.back().offset + 2 + packets.back().length, blob->size());
}

TEST(OpusBlob, DecoderStopsWhereTheBlobEnds) {
  const auto preRoll = fixtures::sine(1920, 1, 440, kRate);
  const auto samples = fixtures::sine(4000, 1, 440, kRate);
  const auto withPreRoll = *encodeOpusBlob(samples, preRoll, 96, kRate);
  const auto plain = *encodeOpusBlob(samples, {}, 96, kRate);  // skip 312
  const auto cutAfter = [](const std::vector<uint8_t>& blob, size_t packets) {
    const auto all = packetsOf(blob);
    // The start of the packet after the kept ones is also their end, so the blob must hold at
    // least one packet more than is asked for.
    return all[packets].offset;  // length of the blob holding the first `packets` packets
  };
  auto zeroThird = plain;
  const size_t third = packetsOf(plain)[2].offset;
  // Both length bytes are cleared but the packet's data stays, so the decoder has to stop there
  // and not look for further packets in it.
  zeroThird[third] = zeroThird[third + 1] = 0;

  struct Case {
    const char* what;
    const std::vector<uint8_t>* blob;
    size_t length;
    std::optional<size_t> expected;
  };
  // A cut blob yields packets × 960 less the skip. Four packets with pre-roll give 3,840 − 2,232 =
  // 1,608 samples; two give 1,920, which the skip uses up, so there is no result. Without pre-roll
  // 4,312 samples take five packets, and losing the last leaves 3,840 − 312 = 3,528.
  const Case cases[] = {
      {"whole blob", &withPreRoll, withPreRoll.size(), 4000},
      {"cut after the fourth packet", &withPreRoll, cutAfter(withPreRoll, 4), 3840 - 2232},
      {"cut after the second packet: nothing beyond skip", &withPreRoll, cutAfter(withPreRoll, 2), std::nullopt},
      {"third packet length 0: two packets", &zeroThird, zeroThird.size(), 1920 - 312},
      {"head only", &plain, 8, std::nullopt},
      {"last packet one byte short", &plain, plain.size() - 1, (packetsOf(plain).size() - 1) * kFrame - 312},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = decodeOpusBlob(*c.blob, 0, c.length, kRate);
    ASSERT_EQ(decoded.has_value(), c.expected.has_value());
    if (decoded) {
      EXPECT_EQ(decoded->size(), *c.expected);
    }
  }
}

TEST(OpusBlob, MalformedBlobsDecodeToNothing) {
  const auto samples = fixtures::sine(2000, 1, 440, kRate);
  const auto blob = *encodeOpusBlob(samples, {}, 64, kRate);
  auto zeroCount = blob;
  zeroCount[4] = zeroCount[5] = zeroCount[6] = zeroCount[7] = 0;
  auto hugeCount = blob;  // a lying head must not make the decoder allocate for it
  hugeCount[4] = hugeCount[5] = hugeCount[6] = hugeCount[7] = 0xff;

  EXPECT_FALSE(decodeOpusBlob(zeroCount, 0, zeroCount.size(), kRate));
  EXPECT_FALSE(decodeOpusBlob(blob, 0, blob.size() + 1, kRate));
  // Starting one byte in with the full length also ends one byte past the buffer.
  EXPECT_FALSE(decodeOpusBlob(blob, 1, blob.size(), kRate));
  EXPECT_FALSE(decodeOpusBlob(blob, blob.size() + 10, 9, kRate));
  // The sum of this offset and 9 wraps round to 5, so a bounds check that simply added the two
  // would let it through.
  EXPECT_FALSE(decodeOpusBlob(blob, SIZE_MAX - 3, 9, kRate));
  EXPECT_FALSE(decodeOpusBlob(blob, 0, blob.size(), 44100));
  const auto all = decodeOpusBlob(hugeCount, 0, hugeCount.size(), kRate);
  ASSERT_TRUE(all);
  // The result is limited by the packets present: 2,312 samples take three packets, which give
  // 2,880 − 312 = 2,568.
  EXPECT_EQ(all->size(), packetsOf(blob).size() * kFrame - 312);
}

TEST(OpusBlob, SineSurvivesAtNinetySixKbps) {
  // The blob sits inside a larger buffer, as in a slice record.
  const auto samples = fixtures::sine(48000, 1, 997, kRate);
  const auto preRoll = fixtures::sine(1920, 1, 997, kRate);
  const auto blob = *encodeOpusBlob(samples, preRoll, 96, kRate);
  // Filler on both sides shows that decoding starts at the offset and ends with the given length.
  std::vector<uint8_t> record(100 + blob.size() + 50, 0xAB);
  std::copy(blob.begin(), blob.end(), record.begin() + 100);

  const auto decoded = decodeOpusBlob(record, 100, blob.size(), kRate);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), samples.size());
  // Misalignment by one sample alone would drop this to about 18 dB.
  EXPECT_GT(fixtures::snrDB(samples, *decoded), 30.0);
}

TEST(OpusBlob, EncoderRefusals) {
  LogCapture log;
  const auto samples = fixtures::sine(1000, 1, 440, 44100);
  EXPECT_FALSE(encodeOpusBlob(samples, {}, 96, 44100));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Opus: Rate 44100 nicht unterstuetzt (8/12/16/24/48 kHz)"));
  log.clear();
  EXPECT_FALSE(encodeOpusBlob({}, {}, 96, kRate));
  // Empty input is refused silently, unlike an unsupported rate.
  EXPECT_TRUE(log.lines().empty());
  for (const double rate : {8000.0, 12000.0, 16000.0, 24000.0}) {
    SCOPED_TRACE(rate);
    // One second of tone, so the sample count to get back equals the rate.
    const auto tone = fixtures::sine(size_t(rate), 1, 300, rate);
    const auto blob = encodeOpusBlob(tone, {}, 32, rate);
    ASSERT_TRUE(blob);
    const auto decoded = decodeOpusBlob(*blob, 0, blob->size(), rate);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), tone.size());
  }
}

}  // namespace

}  // namespace opus_blob_test
