// The in-process IAMF layer: the bytes of the descriptors against hand-worked
// vectors of the bitstream syntax, writer → reader sample for sample in every
// layout, hostile files, and the encode and decode that stand in for the tools.
#include "core/speaker_labels.h"
#include "core/speaker_layout.h"
#include "core/wav_chunks.h"
#include "formats/iamf/adm_bed.h"
#include "formats/iamf/iamf_file.h"
#include "formats/iamf/iamf_tools.h"
#include "formats/iamf/tool_runner.h"
#include "formats/render/downfold.h"
#include "formats/render/wave24_writer.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <random>

namespace iamf_file_test {

using namespace fmt_test;

namespace {

// Interleaved 24-bit frames of random values in row order, and the same as planes.
struct Bed {
  std::vector<uint8_t> bytes;
  std::vector<std::vector<int32_t>> planes;
};

Bed randomBed(size_t channels, size_t frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> value(-8388608, 8388607);
  Bed bed;
  bed.planes.assign(channels, std::vector<int32_t>(frames));
  for (size_t f = 0; f < frames; ++f)
    for (size_t c = 0; c < channels; ++c) {
      const int32_t v = value(random);
      bed.planes[c][f] = v;
      const auto u = static_cast<uint32_t>(v);
      bed.bytes.insert(bed.bytes.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16)});
    }
  return bed;
}

std::string writeIAMF(const std::string& path, std::string_view key, const Bed& bed, size_t frames) {
  std::string error;
  auto writer = TALVENIAMFWriter::create(path, key, 48000, &error);
  EXPECT_TRUE(writer) << error;
  if (!writer) return error;
  // In uneven pieces, so that units straddle the writes.
  const size_t stride = 3 * bed.planes.size();
  for (size_t at = 0; at < frames;) {
    const size_t n = std::min<size_t>(frames - at, 1234);
    EXPECT_TRUE(writer->writeEncoded(bed.bytes.data() + at * stride, n));
    at += n;
  }
  EXPECT_TRUE(writer->finish(-23.5f, -1.25f));
  return error;
}

// Every frame of the file, plane by plane, as 24-bit integers.
std::vector<std::vector<int32_t>> readAll(const std::string& path, std::string* error) {
  const auto reader = TALVENIAMFReader::open(path, error);
  if (!reader) return {};
  std::vector<std::vector<float>> planes(static_cast<size_t>(reader->channels()),
                                         std::vector<float>(reader->config().frameLength));
  std::vector<float*> at;
  for (auto& p : planes) at.push_back(p.data());
  std::vector<std::vector<int32_t>> out(planes.size());
  for (;;) {
    const int64_t n = reader->next(at.data(), error);
    if (n < 0) return {};
    if (n == 0) break;
    for (size_t c = 0; c < planes.size(); ++c)
      for (int64_t f = 0; f < n; ++f) out[c].push_back(static_cast<int32_t>(planes[c][static_cast<size_t>(f)] * 8388608.0f));
  }
  return out;
}

void writeBedWav(const std::string& path, const Bed& bed, size_t frames) {
  std::vector<std::vector<float>> planes;
  std::vector<const float*> at;
  for (const auto& p : bed.planes) {
    planes.emplace_back(frames);
    for (size_t f = 0; f < frames; ++f) planes.back()[f] = static_cast<float>(p[f]) / 8388608.0f;
  }
  for (const auto& p : planes) at.push_back(p.data());
  auto writer = TALVENWave24Writer::create(path, static_cast<int>(planes.size()), 48000, frames, {});
  ASSERT_TRUE(writer && writer->write(at.data(), frames) && writer->finish());
}

std::string dataOf(const std::string& path) {
  const auto chunks = readWavChunks(path);
  return chunks ? readFile(path).substr(chunks->dataOffset, chunks->dataLength) : std::string();
}

}  // namespace

// Sequence header, codec configuration and audio element of a stereo bed,
// worked out by hand from the syntax: header byte type << 3, leb128 size, fields.
TEST(IAMFBitstream, DescriptorBytes) {
  size_t loudnessAt = 0;
  const TALVENBytes d = iamfDescriptors(*iamfLayout("2.0"), 48000, 960, -23.5f, -1.25f, &loudnessAt);
  const std::vector<uint8_t> expected{
      0xF8, 0x06, 'i', 'a', 'm', 'f', 0x01, 0x01,                       // sequence header, base profile
      0x00, 0x0F, 0x00, 'i', 'p', 'c', 'm', 0xC0, 0x07, 0x00, 0x00,     // codec config 0, ipcm, 960 frames, roll 0
      0x01, 0x18, 0x00, 0x00, 0xBB, 0x80,                               // little-endian, 24 bits, 48,000 Hz
      0x08, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x20, 0x10, 0x01, 0x01,  // element 0: one coupled substream
  };
  ASSERT_GE(d.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(d[expected.size()], 0x10);  // the mix presentation follows
  // Q7.8 big-endian: −23.5 · 256 = −6016 = 0xE880, −1.25 · 256 = −320 = 0xFEC0.
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + static_cast<long>(loudnessAt), d.begin() + static_cast<long>(loudnessAt) + 4),
            (std::vector<uint8_t>{0xE8, 0x80, 0xFE, 0xC0}));
  EXPECT_EQ(loudnessAt + 4, d.size());
  // leb128 edges.
  for (const uint64_t v : {uint64_t{0}, uint64_t{127}, uint64_t{128}, uint64_t{16384}, uint64_t{1} << 40}) {
    TALVENBytes b;
    appendLeb128(b, v);
    size_t at = 0;
    EXPECT_EQ(readLeb128(b, at), v);
    EXPECT_EQ(at, b.size());
  }
  size_t at = 0;
  EXPECT_EQ(readLeb128(std::vector<uint8_t>(9, 0x80), at), std::nullopt);
}

// Every layout survives writer → reader sample for sample, with the frame
// count the writer was given (the last unit trimmed); substreams as the
// layout's pairs, then centre and LFE.
TEST(IAMFFile, RoundTripEveryLayout) {
  const std::string dir = freshFolder("iamf/file");
  const std::map<std::string, std::pair<int, int>> substreams{
      {"2.0", {1, 1}}, {"5.1", {4, 2}}, {"5.1.2", {5, 3}}, {"5.1.4", {6, 4}}, {"7.1", {5, 3}}, {"7.1.4", {7, 5}}};
  for (const auto& [key, counts] : substreams) {
    SCOPED_TRACE(key);
    const size_t channels = speakerLayout(key).size();
    EXPECT_EQ(iamfSubstreams(key).count(), counts.first);
    EXPECT_EQ(iamfSubstreams(key).coupled, counts.second);
    const size_t frames = 2 * TALVENIAMFWriter::frameLength + 77;
    const Bed bed = randomBed(channels, frames, static_cast<unsigned>(channels));
    const std::string path = dir + "/" + key + ".iamf";
    writeIAMF(path, key, bed, frames);
    EXPECT_EQ(readFile(path).substr(0, 6), "\xF8\x06iamf");
    std::string error;
    const auto reader = TALVENIAMFReader::open(path, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->config().layout.key, key);
    EXPECT_EQ(reader->countFrames(&error), static_cast<int64_t>(frames));
    EXPECT_EQ(readAll(path, &error), bed.planes) << error;
  }
  EXPECT_EQ(iamfSubstreams("7.1.4").rows, (std::vector<int>{0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3}));
  EXPECT_EQ(iamfSubstreams("9.1.6").count(), 0);
}

// Files cut anywhere, a unit claiming more bytes than the file has, and files
// of another kind are refused with a reason; nothing is read past the end.
TEST(IAMFFile, HostileFilesAreRefused) {
  const std::string dir = freshFolder("iamf/hostile");
  const Bed bed = randomBed(6, 1000, 3);
  const std::string good = dir + "/good.iamf";
  writeIAMF(good, "5.1", bed, 1000);
  const std::string whole = readFile(good);
  for (const size_t keep : {size_t{0}, size_t{3}, size_t{7}, size_t{40}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(keep);
    const std::string cut = dir + "/cut.iamf";
    std::ofstream(cut, std::ios::binary) << whole.substr(0, keep);
    std::string error;
    EXPECT_TRUE(readAll(cut, &error).empty());
    EXPECT_FALSE(error.empty());
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  std::string huge = whole;
  huge.replace(whole.find('\x10') + 1, 1, "\xFF\xFF\xFF\xFF\x0F");  // the mix presentation's size: 4 GiB
  std::string opus = whole;
  opus.replace(opus.find("ipcm"), 4, "Opus");
  const Case cases[] = {
      {"huge unit", huge, "reicht ueber das Dateiende"},
      {"other codec", opus, "Codec Opus wird nicht unterstuetzt"},
      {"no sequence header", whole.substr(8), "keine IAMF-Datei"},
      {"a WAV file", "RIFF\x24\0\0\0WAVEfmt ", "keine IAMF-Datei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/case.iamf";
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::string error;
    EXPECT_TRUE(readAll(path, &error).empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Without tools: ADM → IAMF → 7.1.4 gives the bed back sample for sample; a
// 5.1 decode equals the downfold of the same bed.
TEST(IAMFFile, EncodeAndDecodeWithoutTools) {
  const std::string dir = freshFolder("iamf/in-process");
  fs::create_directories(dir + "/no-tools");
  setTalvenToolFolder(dir + "/no-tools");
  LogCapture log;
  const size_t frames = 30000;
  const Bed bed = randomBed(12, frames, 5);
  const std::string bedWav = dir + "/bed.wav", adm = dir + "/bed_adm.wav";
  writeBedWav(bedWav, bed, frames);
  ASSERT_TRUE(wrapBedAsADM(bedWav, "7.1.4", adm, "Round trip"));
  const std::optional<std::string> encoded = encodeIAMF(adm, dir + "/out", "base");
  ASSERT_EQ(encoded, dir + "/out/bed_adm.iamf");

  const std::string back = dir + "/back.wav";
  ASSERT_TRUE(decodeIAMF(*encoded, "7.1.4", back));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAMF: dekodiert nach 7.1.4"));
  EXPECT_EQ(ffprobe(back, "codec_name,sample_rate,channels"), "pcm_s24le\n48000\n12\n");
  EXPECT_TRUE(dataOf(back) == dataOf(bedWav));

  const std::string five = dir + "/five.wav", reference = dir + "/reference.wav";
  ASSERT_TRUE(decodeIAMF(*encoded, "5.1", five));
  TALVENNeutralElement element = fmt_test::element("bed", "bed", bedWav, 12);
  for (const TLVLayoutSpeaker& row : speakerLayout("7.1.4")) {
    element.speakerLabels.emplace_back(row.label);
    element.bedPositions.push_back(neutralKeyForSpeakerLabel(row.label));
  }
  TALVENNeutralScene scene = sceneOf({element}, double(frames) / 48000);
  ASSERT_TRUE(downfoldScene(scene, "5.1", reference));
  EXPECT_EQ(ffprobe(five, "channels"), "6\n");
  EXPECT_TRUE(dataOf(five) == dataOf(reference));

  // A broken file fails the decode with the reader's reason and leaves nothing.
  std::ofstream(dir + "/broken.iamf", std::ios::binary) << readFile(*encoded).substr(0, 5000);
  EXPECT_FALSE(decodeIAMF(dir + "/broken.iamf", "7.1.4", dir + "/broken.wav"));
  EXPECT_EQ(log.startingWith("IAMF: broken.iamf: ").size(), 1u);
  EXPECT_FALSE(fs::exists(dir + "/broken.wav"));
  setTalvenToolFolder("");
}

}  // namespace iamf_file_test
