// Our own largest exports read back through the audio layer, judged against
// NumPy's decoding of the data chunk; and a file the audio layer cannot read is
// refused where it is opened, by every reader of the interchange formats.
#include "formats/adm/adm_bwf_writer.h"
#include "formats/render/ambisonics_render.h"
#include "formats/render/binaural_render.h"
#include "formats_fixtures.h"
#include "platform/audio_file.h"
#include "support/log_capture.h"
#include "support/wave_bytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace read_back_test {

using namespace fmt_test;

namespace {

// An RF64 file of 128 channels whose odd bext chunk carries its pad byte:
// libsndfile's RF64 parser steps over no pad byte and misses the data chunk,
// while FFmpeg opens the file and fails to read it.
std::string paddedOddChunkRF64(const std::string& path) {
  constexpr int kChannels = 128;
  const std::string data(kChannels * 3 * 100, '\1');
  const std::string fmt = testenv::le(0xFFFE, 2) + testenv::le(kChannels, 2) + testenv::le(48000, 4) +
                          testenv::le(48000 * 3 * kChannels, 4) + testenv::le(3 * kChannels, 2) + testenv::le(24, 2) +
                          testenv::le(22, 2) + testenv::le(24, 2) + testenv::le(0, 4) +
                          std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
  std::ofstream(path, std::ios::binary) << testenv::waveBytes(
      "RF64", {{"ds64", testenv::ds64Body(0, data.size(), 100), {}},
               {"fmt ", fmt, {}},
               {"bext", std::string(639, '\0'), {}},
               {"data", data, 0xFFFFFFFFu}});
  return path;
}

}  // namespace

TEST(ReadBack, AFileThatCannotBeReadIsRefusedAtOpen) {
  LogCapture log;
  const std::string dir = freshFolder("readback/refused");
  const std::string file = paddedOddChunkRF64(dir + "/odd.wav");
  std::string why;
  EXPECT_FALSE(AudioFileReader::open(file, &why));
  EXPECT_FALSE(why.empty());

  const TALVENNeutralScene scene = sceneOf({element("o", "object", file)}, 0.001);
  const struct {
    const char* reader;
    std::function<bool()> run;
    const char* line;
  } readers[] = {
      {"the ADM writer", [&] { return writeADMBWF(scene, dir + "/adm.wav", false); }, "ADM-Writer: kann odd.wav nicht öffnen"},
      {"the downfold", [&] { return downfoldScene(scene, "5.1", dir + "/fold.wav"); }, "Downfold: kann odd.wav nicht öffnen"},
      {"the Ambisonics decoder", [&] { return decodeAmbisonics(file, 1, "5.1", dir + "/dec.wav"); },
       "Ambi-Decode: kann odd.wav nicht öffnen"},
      {"the binaural renderer", [&] { return renderBinauralLayout(file, "22.2", dir + "/bin.wav", TALVENBinauralHead{}); },
       "Binaural: kann odd.wav nicht öffnen"},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.reader);
    log.clear();
    EXPECT_FALSE(r.run());
    EXPECT_TRUE(log.has(TALVENLogLevel::error, r.line));
  }
}

// A delivery of 128 channels passes 4 GiB after 3 min 53 s: five minutes make
// an RF64 file, which the audio layer reads back sample for sample as NumPy
// decodes its data chunk.
TEST(ReadBackSlow, A128ChannelFiveMinuteExport) {
  const std::string dir = freshFolder("readback/large");
  const std::string source = dir + "/noise.wav";
  std::vector<float> noise(48000 * 7);
  uint32_t seed = 1;
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed) >> 9) / 8388608.0f;
  }
  testenv::writeFloatWav(source, {noise});
  std::vector<TALVENNeutralElement> objects;
  for (int i = 0; i < 128; ++i) {
    TALVENNeutralElement e = element("o" + std::to_string(i), "object", source);
    e.audio.startOffset = 2.2 * i;
    objects.push_back(e);
  }
  const std::string out = dir + "/delivery.wav";
  // 5.5 GB on a shared disk: gone when the test ends, whatever the outcome.
  const struct Removed {
    const std::string& path;
    ~Removed() { fs::remove(path); }
  } removed{out};
  ASSERT_TRUE(writeADMBWF(sceneOf(objects, 300), out, false));
  EXPECT_EQ(bs2076Problems(out), "");
  char form[4] = {};
  std::ifstream(out, std::ios::binary).read(form, 4);
  EXPECT_EQ(std::string(form, 4), "RF64");

  // Per channel: the sum and the sum of squares of the 24-bit values, and where
  // the first non-zero sample lies.
  const auto reader = AudioFileReader::open(out);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->channelCount(), 128);
  ASSERT_EQ(reader->length(), 300 * 48000);
  std::vector<std::vector<float>> planes(128, std::vector<float>(1 << 16));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  std::vector<int64_t> sum(128), squares(128), first(128, -1);
  for (int64_t pos = 0; pos < reader->length();) {
    const int64_t got = reader->read(pointers.data(), 1 << 16);
    ASSERT_GT(got, 0) << reader->readError();
    for (size_t c = 0; c < 128; ++c) {
      const float* plane = pointers[c];
      int64_t s = 0, q = 0;
      for (int64_t f = 0; f < got; ++f) {
        const auto v = static_cast<int64_t>(plane[f] * 8388608.0f);
        s += v;
        q += v * v;
        if (v != 0 && first[c] < 0) first[c] = pos + f;
      }
      sum[c] += s;
      squares[c] += q;
    }
    pos += got;
  }
  std::string ours;
  for (size_t c = 0; c < 128; ++c)
    ours += std::to_string(sum[c]) + " " + std::to_string(squares[c]) + " " + std::to_string(first[c]) + "\n";

  std::string numpy;
  ASSERT_EQ(testenv::runPython(R"(
import mmap, struct, numpy as np
f = open(')" + out + R"(', 'rb'); m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
pos, size = 12, None
while True:
    cid, n = m[pos:pos + 4], struct.unpack('<I', m[pos + 4:pos + 8])[0]
    if cid == b'ds64': size = struct.unpack('<Q', m[pos + 16:pos + 24])[0]
    if cid == b'data': break
    pos += 8 + n + (n & 1)
raw = np.frombuffer(m, dtype=np.uint8, count=size, offset=pos + 8).reshape(-1, 128, 3)
total, squares, first = np.zeros(128, np.int64), np.zeros(128, np.int64), np.full(128, -1)
for at in range(0, len(raw), 1 << 16):   # one pass over the file, a block of frames at a time
    b = raw[at:at + (1 << 16)].astype(np.int32)
    v = (((b[:, :, 0] | (b[:, :, 1] << 8) | (b[:, :, 2] << 16)) << 8) >> 8).astype(np.int64)
    total += v.sum(axis=0)
    squares += (v * v).sum(axis=0)
    for c in np.flatnonzero((first < 0) & v.any(axis=0)):
        first[c] = at + np.flatnonzero(v[:, c])[0]
for c in range(128):
    print(int(total[c]), int(squares[c]), int(first[c]))
)",
                               &numpy),
            0);
  EXPECT_EQ(ours, numpy);
}

}  // namespace read_back_test
