// The 24-bit WAVE writer: its bytes, its sample rule, and its files judged by
// ffprobe, sndfile-info, sox and NumPy; failures and cancels leave nothing.
#include "formats/render/riff.h"
#include "formats/render/wave24_writer.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <limits>

namespace wave24_writer_test {

namespace {

namespace fs = std::filesystem;

// Checks the chunk builders, the sample rule and the header in memory first, then drives
// TALVENWave24Writer on real files. The file tests start from a folder of their own and go through
// create, one or more writes and finish, in that order; dropping the writer before finish is the
// cancel. Expected bytes are put together with le and bytesOf, while entries counts what is left
// in the folder, so a stray helper file would show.
std::string folder(const std::string& name) {
  const std::string path = testenv::scratchFolder("wave24/" + name);
  fs::create_directories(path);
  return path;
}

template <typename Bytes>
std::string bytesOf(const Bytes& b) {
  return std::string(b.begin(), b.end());
}
size_t entries(const std::string& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

// With nw=1:nk=1 the output is bare values, one a line, in ffprobe's own field order and not in
// that of entry.
std::string ffprobe(const std::string& path, const char* entry) {
  return testenv::commandOutput("ffprobe -v error -show_entries stream=" + std::string(entry) +
                                " -of default=nw=1:nk=1 '" + path + "'");
}

// Takes the low n bytes of v, lowest first: le(9009, 4) is 31 23 00 00 in hex, as 9009 is 0x2331.
// n must not exceed 8, since shifting a 64-bit value by 64 or more is undefined.
std::string le(uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

// Planes of `frames` frames for a writer.
struct Planes {
  std::vector<std::vector<float>> data;
  std::vector<const float*> pointers;
  Planes(size_t channels, size_t frames) : data(channels, std::vector<float>(frames)) {
    for (auto& p : data) pointers.push_back(p.data());
  }
  // Points each channel at its sample number frame, so a later block can continue where the
  // earlier one stopped. The returned array is the storage of offsets, and the next call
  // overwrites it.
  const float* const* at(size_t frame) {
    offsets.clear();
    for (auto& p : data) offsets.push_back(p.data() + frame);
    return offsets.data();
  }
  std::vector<const float*> offsets;
};

using testenv::FileSizeLimit;

}  // namespace

TEST(Riff, Chunks) {
  const uint8_t three[] = {1, 2, 3};
  const uint8_t four[] = {1, 2, 3, 4};
  // Three payload bytes are followed by a zero pad, yet the size field still says 3: 4 + 4 + 3 + 1
  // = 12 bytes. The explicit length is needed because the literal holds zero bytes.
  EXPECT_EQ(bytesOf(riffChunk("axml", three)), std::string("axml\x03\0\0\0\x01\x02\x03\0", 12));
  EXPECT_EQ(bytesOf(riffChunk("axml", four)), std::string("axml\x04\0\0\0\x01\x02\x03\x04", 12));
  EXPECT_EQ(bytesOf(riffChunk("bext", {})), std::string("bext\0\0\0\0", 8));
  // Two channels of 3 bytes make a 6-byte frame, and 48000 × 6 gives the 288000 bytes a second.
  // The fields after the size add up to the 40 it states, so the chunk takes 48 with its 8-byte
  // head.
  const std::string fmt = "fmt " + le(40, 4) + le(0xFFFE, 2) + le(2, 2) + le(48000, 4) + le(288000, 4) + le(6, 2) +
                          le(24, 2) + le(22, 2) + le(24, 2) + le(0, 4) +
                          std::string("\x01\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 16);
  EXPECT_EQ(bytesOf(wavFmtChunk(2, 48000)), fmt);
  EXPECT_EQ(wavFmtChunk(2, 48000).size(), 48u);
  EXPECT_EQ(bytesOf(le64(0x0102030405060708)), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
}

TEST(Wave24, SampleRule) {
  // Values are scaled by 2^23, cut toward zero and held within ±8388607, so -1.0 gives -8388607
  // and not -8388608. NaN needs a rule of its own because it compares false with both limits.
  const std::pair<float, int32_t> cases[] = {
      {1.0f, 8388607},   {1.5f, 8388607},  {-1.0f, -8388607}, {-3.0f, -8388607}, {1e-9f, 0},
      {-1e-9f, 0},       {0.5f, 4194304},  {-0.5f, -4194304}, {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 8388607},      {-std::numeric_limits<float>::infinity(), -8388607},
      {8388606.0f / 8388608, 8388606},  // a 24-bit value read back passes unchanged
      {-8388607.0f / 8388608, -8388607}, {2.9f / 8388608, 2}, {-2.9f / 8388608, -2},  // truncated toward zero
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(sample24(value), expected) << value;
}

TEST(Wave24, HeaderLayout) {
  const uint8_t own[] = {'a', 'x', 'm', 'l', 2, 0, 0, 0, 'h', 'i'};
  const TALVENWave24Header riff = wave24Header(3, 48000, 1001, own);
  EXPECT_FALSE(riff.rf64);
  EXPECT_EQ(riff.dataBytes, 9009u);
  // Offset of the file size, which the header still holds as zero; for RF64 it is 20, past the
  // 12-byte file head and the 8-byte head of ds64.
  EXPECT_EQ(riff.sizeFieldAt, 4u);
  EXPECT_EQ(bytesOf(riff.bytes), "RIFF" + le(0, 4) + "WAVE" + bytesOf(wavFmtChunk(3, 48000)) +
                                     std::string(own, own + sizeof own) + "data" + le(9009, 4));
  EXPECT_EQ(riff.fileBytes, riff.bytes.size() + 9009 + 1);  // the pad byte after odd data

  // 2^32 − 65,537 data bytes stay RIFF, 2^32 − 65,536 go RF64; 24-bit data
  // comes in threes, so the builder sees the nearest counts.
  EXPECT_FALSE(wave24UsesRF64(4294901759u, 68));
  EXPECT_TRUE(wave24UsesRF64(4294901760u, 68));
  EXPECT_FALSE(wave24Header(1, 48000, 1431633919, {}).rf64);
  const TALVENWave24Header big = wave24Header(1, 48000, 1431633920, {});
  ASSERT_TRUE(big.rf64);
  EXPECT_EQ(big.sizeFieldAt, 20u);
  // The two 32-bit sizes are filled with ones and the real values move into ds64, whose 28 bytes
  // are three 64-bit numbers and one 32-bit zero: file size, still open, then data bytes and
  // frames.
  EXPECT_EQ(bytesOf(big.bytes), "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(0, 8) +
                                    le(4294901760u, 8) + le(1431633920, 8) + le(0, 4) +
                                    bytesOf(wavFmtChunk(1, 48000)) + "data" + le(0xFFFFFFFF, 4));
  // A header too large for the margin: RIFF size would pass 32 bits.
  EXPECT_TRUE(wave24UsesRF64(4294901757u, 70000));
  EXPECT_FALSE(wave24UsesRF64(4294000000u, 70000));
}

// 1,001 frames of three channels: odd data, so a pad byte; every rule case in
// the samples; ffprobe, sndfile-info and sox with NumPy judge the file.
TEST(Wave24, ThreeChannelFileJudged) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  ASSERT_TRUE(testenv::toolInstalled("sndfile-info"));
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string dir = folder("three");
  const std::string path = dir + "/three.wav";
  constexpr size_t kFrames = 1001;
  Planes planes(3, kFrames);
  for (size_t f = 0; f < kFrames; ++f) {
    // Whole 24-bit codes over 2^23, which a float holds exactly: from -8388607 at frame 0 to
    // 8377000 - 8388607 = -11607 at frame 1000. They must come back unchanged.
    planes.data[0][f] = static_cast<float>(static_cast<int>(f * 8377) % 16777215 - 8388607) / 8388608.0f;
    planes.data[1][f] = static_cast<float>(std::sin(0.01 * static_cast<double>(f)) * 1.3);
    // Each seventh frame is NaN; the rest fall to -1000 / 700, about -1.43, so they clip below -1
    // after frame 700.
    planes.data[2][f] = f % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : -static_cast<float>(f) / 700.0f;
  }
  auto writer = TALVENWave24Writer::create(path, 3, 48000, kFrames, {});
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write(planes.at(0), 400));
  ASSERT_TRUE(writer->write(planes.at(400), kFrames - 400));
  EXPECT_FALSE(writer->write(planes.at(0), 1));  // no frame past the planned ones
  EXPECT_GT(writer->clippedSamples(), 0u);
  ASSERT_TRUE(writer->finish());
  EXPECT_EQ(entries(dir), 1u);
  EXPECT_EQ(fs::file_size(path), 12 + 48 + 8 + 9009 + 1u);

  EXPECT_EQ(ffprobe(path, "codec_name,channels,sample_rate,duration_ts"), "pcm_s24le\n48000\n3\n1001\n");
  // sndfile-info takes the file length and the RIFF size with the pad byte as
  // they are; of its remarks only the odd data size itself (which 3 × 3 × 1,001
  // bytes are) and the notes on extensible files without mask or fact chunk remain.
  const std::string info = testenv::commandOutput("sndfile-info '" + path + "'");
  EXPECT_NE(info.find("Length : 9078\nRIFF : 9070\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Frames      : 1001"), std::string::npos) << info;
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("rror") == std::string::npos && line.find("*") == std::string::npos) continue;
    EXPECT_TRUE(line == "*** 'data' chunk should be an even number of bytes in length." ||
                line == "**** All non-PCM format files should have a 'fact' chunk.")
        << line;
  }

  {
    // The planes go one after another, which reshape(3, -1) relies on. The stream closes with this
    // block, so the bytes are flushed before Python reads them.
    std::ofstream raw(dir + "/planes.f32", std::ios::binary);
    for (const auto& p : planes.data) raw.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size() * 4));
  }
  std::string out;
  // The rule is worked out again in NumPy and compared with what sox decodes. sox puts a 24-bit
  // code in the upper bits of a 32-bit sample, so code 1 arrives as 256 and the shift by 8
  // restores it, sign included.
  ASSERT_EQ(testenv::runPython(R"(
import subprocess, numpy as np
planes = np.fromfile(')" + dir + R"(/planes.f32', dtype='<f4').reshape(3, -1)
expected = np.where(np.isnan(planes), 0, np.where(planes >= 1, 8388607, np.where(planes <= -1, -8388607,
                    np.trunc(np.nan_to_num(planes) * 8388608.0)))).astype(np.int64)
raw = subprocess.run(['sox', ')" + path + R"(', '-t', 's32', '-'], check=True, capture_output=True).stdout
got = (np.frombuffer(raw, dtype='<i4').reshape(-1, 3).T.astype(np.int64)) >> 8
assert got.shape == expected.shape, got.shape
bad = np.argwhere(got != expected)
print(len(bad), bad[:3].tolist())
)",
                               &out),
            0);
  EXPECT_EQ(out.substr(0, 2), "0 ") << out;
}

TEST(Wave24, FailuresLeaveNothing) {
  const std::string dir = folder("fail");
  const std::string path = dir + "/out.wav";
  const std::string old = "an older file, kept whole";
  std::ofstream(path) << old;
  Planes planes(2, 65536);

  {
    SCOPED_TRACE("a write error half-way");
    std::string error;
    // The file needs 65,536 × 2 × 3 = 393,216 bytes of audio, so it hits the limit part-way.
    FileSizeLimit limit(200000);
    auto writer = TALVENWave24Writer::create(path, 2, 48000, 65536, {}, &error);
    ASSERT_TRUE(writer) << error;
    bool written = true;
    for (size_t f = 0; f < 65536 && written; f += 4096) written = writer->write(planes.at(f), 4096);
    // A buffered writer may meet the error only here, so either write or finish may be the one to
    // fail.
    written = written && writer->finish(&error);
    EXPECT_FALSE(written);
    // Destroyed before the folder is looked at, as clean-up may wait until then.
    writer.reset();
  }
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(entries(dir), 1u);

  {
    SCOPED_TRACE("a cancel after the first block");
    auto writer = TALVENWave24Writer::create(path, 2, 48000, 65536, {});
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(planes.at(0), 32768));
    writer.reset();
  }
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(entries(dir), 1u);

  {
    SCOPED_TRACE("fewer frames than planned");
    auto writer = TALVENWave24Writer::create(path, 2, 48000, 65536, {});
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(planes.at(0), 65535));
    std::string error;
    EXPECT_FALSE(writer->finish(&error));
    EXPECT_EQ(error, "wrote 65535 of 65536 frames");
    writer.reset();
  }
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(entries(dir), 1u);

  for (const int channels : {0, -1, kMaxWave24Channels + 1}) {
    std::string error;
    EXPECT_FALSE(TALVENWave24Writer::create(path, channels, 48000, 10, {}, &error)) << channels;
    EXPECT_EQ(error, "unsupported channel count " + std::to_string(channels));
  }
  EXPECT_FALSE(TALVENWave24Writer::create(path, 2, 0, 10, {}));
  EXPECT_FALSE(TALVENWave24Writer::create(dir + "/missing/out.wav", 2, 48000, 10, {}));
  EXPECT_EQ(readFile(path), old);
  // Also shows that the missing folder was not created.
  EXPECT_EQ(entries(dir), 1u);

  // A complete file replaces the old one.
  auto writer = TALVENWave24Writer::create(path, 2, 48000, 10, {});
  ASSERT_TRUE(writer && writer->write(planes.at(0), 10) && writer->finish());
  // 10 frames × 2 channels × 3 bytes are 60, an even size, so no pad byte is added.
  EXPECT_EQ(fs::file_size(path), 12 + 48 + 8 + 60u);
  EXPECT_EQ(entries(dir), 1u);
}

// A real RF64 file just past the limit: 4,294,901,760 bytes of audio.
TEST(Wave24Slow, RealRF64) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  const std::string dir = folder("rf64");
  const std::string path = dir + "/big.wav";
  constexpr uint64_t kFrames = 1431633920;
  auto writer = TALVENWave24Writer::create(path, 1, 48000, kFrames, {});
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->rf64());
  std::vector<float> block(1 << 20, 0.25f);
  const float* plane = block.data();
  for (uint64_t done = 0; done < kFrames;) {
    // The last block is short: 1365 full blocks of 1,048,576 frames leave 327,680.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), kFrames - done));
    ASSERT_TRUE(writer->write(&plane, n));
    done += n;
  }
  ASSERT_TRUE(writer->finish());
  writer.reset();
  // 36 is the ds64 chunk with its 8-byte head; the data size is even, so no pad follows.
  EXPECT_EQ(fs::file_size(path), 12 + 36 + 48 + 8 + 4294901760u);
  EXPECT_EQ(ffprobe(path, "codec_name,duration_ts"), "pcm_s24le\n1431633920\n");
  std::ifstream in(path, std::ios::binary);
  char head[28];
  in.read(head, sizeof head);
  EXPECT_EQ(std::string(head, 4), "RF64");
  // The 64-bit size at offset 20 counts the file without its first 8 bytes.
  EXPECT_EQ(std::string(head + 20, 8), le(fs::file_size(path) - 8, 8));
  fs::remove(path);
}

}  // namespace wave24_writer_test
