// The peek at a file's format: each kind of file as its own judge (mediainfo,
// ffprobe) reads it, and the cache that answers for a path ever after.
#include "player/audio_peek.h"

#include "core/package_metadata.h"
#include "support/float_wav.h"
#include "support/test_env.h"
#include "support/wave_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace audio_peek_test {

namespace {

namespace fs = std::filesystem;
using testenv::le;

// All three peek tests ask for the same folder name, so each uses file names of its own: a peek is
// kept by path for the whole process, and a reused path would get an earlier test's answer.
std::string folder() { return testenv::scratchFolder("audio_peek"); }

// The stream is a temporary, so the file is flushed and closed when the statement ends and a tool
// started next reads it whole.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A PCM fmt chunk body.
std::string fmtBody(int channels, int rate, int bits) {
  // Bytes per frame: 2 channels of 24 bits give 6, and at 48,000 Hz a byte rate of 288,000. Bit
  // depths must be whole bytes, as the division drops a remainder.
  const int align = channels * bits / 8;
  return le(1, 2) + le(static_cast<uint64_t>(channels), 2) + le(static_cast<uint64_t>(rate), 4) +
         le(static_cast<uint64_t>(rate * align), 4) + le(static_cast<uint64_t>(align), 2) +
         le(static_cast<uint64_t>(bits), 2);
}

// A bext body of `size` bytes: the description in bytes 0–255, the originator in 256–287.
std::string bextBody(const std::string& description, const std::string& originator, size_t size = 602) {
  std::string body = description;
  // Cuts or pads the description to its field, so the originator starts at byte 256 whatever the
  // text's length.
  body.resize(256, '\0');
  body += originator;
  body.resize(std::max<size_t>(body.size(), 288), '\0');
  // This last resize makes the short chunks: 270 keeps 14 bytes of the originator field, 200 cuts
  // into the description field itself.
  body.resize(size, '\0');
  return body;
}

// Extra chunks go between fmt and data. The data is 64 frames of silence: 3 channels at 24 bits
// make 9 * 64 = 576 bytes.
std::string wav(int channels, int rate, int bits, std::vector<testenv::WaveChunk> extra = {}) {
  std::vector<testenv::WaveChunk> chunks{{"fmt ", fmtBody(channels, rate, bits), {}}};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back({"data", std::string(static_cast<size_t>(channels * bits / 8 * 64), '\0'), {}});
  return testenv::waveBytes("RIFF", chunks);
}

// Reads the first audio stream only and keeps ffprobe's newline, hence the comparison with "6\n".
// The path stands in single quotes, so it must not contain one.
std::string ffprobeChannels(const std::string& path) {
  return testenv::commandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 '" +
                                path + "'");
}

}  // namespace

TEST(BextText, DecodesCleansAndRefusesShortChunks) {
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    std::vector<uint8_t> chunk;
    size_t offset, length;
    std::string text;
  };
  // Strings holding NULs are given their length, or they would end at the first NUL. Literals are
  // split after a hex escape because the e that follows would be read as another hex digit. In the
  // Latin-1 row the byte DF becomes C3 9F, and A0, a no-break space, is trimmed. In the short row
  // 6 + 3 = 9 passes the 8 bytes there are, so the result is empty rather than "gh".
  const Case cases[] = {
      {"NULs and spaces around", bytes(std::string("\0 Take 3\t\r\n\0\0", 13)), 0, 13, "Take 3"},
      {"NULs inside are removed", bytes(std::string("Ta\0ke", 5)), 0, 5, "Take"},
      {"UTF-8", bytes("Au\xC3\x9F" "en "), 0, 6, "Au\xC3\x9F" "en"},
      {"Latin-1 when not UTF-8", bytes("Au\xDF" "en\xA0"), 0, 6, "Au\xC3\x9F" "en"},
      {"field inside the chunk", bytes("abcdefgh"), 2, 3, "cde"},
      {"chunk one byte short", bytes("abcdefgh"), 6, 3, ""},
      {"offset past the chunk", bytes("abc"), 9, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bextText(c.chunk, c.offset, c.length), c.text);
  }
}

TEST(AudioPeek, ReadsEachKindOfFileAsItsJudgesDo) {
  const std::string dir = folder();
  // A BWF whose Description is padded with spaces and NULs; mediainfo reads the same text.
  const std::string bwf = dir + "/padded.bwf";
  writeBytes(bwf, wav(2, 48000, 24, {{"bext", bextBody("  Szene 12, Aussen  \n", "TALVEN Rec   "), {}}}));
  // Upper-case extension: still scanned as a WAV (only the chunk scan knows the bit depth).
  writeBytes(dir + "/X.WAV", wav(3, 44100, 24));
  // A bext of 270 bytes holds the description but not the originator; one of 200 bytes neither.
  writeBytes(dir + "/short270.wav", wav(1, 48000, 16, {{"bext", bextBody("Kurz", "TALVEN", 270), {}}}));
  writeBytes(dir + "/short200.wav", wav(1, 48000, 16, {{"bext", bextBody("Kurz", "TALVEN", 200), {}}}));
  // The axml chunk sets the flag with 1 channel as with 16, so the channel count does not decide
  // it.
  writeBytes(dir + "/adm1.wav", wav(1, 48000, 24, {{"axml", "<ebuCoreMain/>", {}}}));
  writeBytes(dir + "/adm16.wav", wav(16, 48000, 24, {{"axml", "<ebuCoreMain/>", {}}}));
  // A FLAC named ".wav": the chunk scan fails and the plain probe reads it.
  testenv::commandOutput("sox -n -r 44100 -c 2 -b 16 '" + dir + "/flac.flac' synth 0.1 sine 440");
  fs::copy_file(dir + "/flac.flac", dir + "/flac.wav", fs::copy_options::overwrite_existing);
  writeBytes(dir + "/broken.aiff", "not audio at all");
  testenv::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=d=1 -f lavfi -i sine=d=1:sample_rate=48000 "
                         "-filter_complex '[1:a]pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[a]' -map 0:v -map '[a]' "
                         "-c:v mpeg4 -c:a aac '" + dir + "/six.mp4'");
  testenv::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=d=1 -c:v mpeg4 '" + dir + "/silent.mp4'");
  // The tool runs above are not checked for failure, so this stops the test if six.mp4 was not
  // made with six channels.
  ASSERT_EQ(ffprobeChannels(dir + "/six.mp4"), "6\n");

  const std::string mediainfoDescr =
      std::string(trimUnicodeSpace(testenv::commandOutput("mediainfo --Inform='General;%Description%' '" + bwf + "'")));
  ASSERT_EQ(mediainfoDescr, "Szene 12, Aussen");
  const std::string mediainfoOriginator =
      std::string(trimUnicodeSpace(testenv::commandOutput("mediainfo --Inform='General;%Producer%' '" + bwf + "'")));

  struct Case {
    std::string file;
    TALVENAudioPeek peek;
  };
  // Zero or empty stands for what a peek could not tell: the video gives its channel count but no
  // rate, and a broken, missing or soundless file gives nothing at all.
  const Case cases[] = {
      {"padded.bwf", {2, false, 48000, 24, mediainfoOriginator, mediainfoDescr}},
      {"X.WAV", {3, false, 44100, 24, "", ""}},
      {"short270.wav", {1, false, 48000, 16, "", "Kurz"}},
      {"short200.wav", {1, false, 48000, 16, "", ""}},
      {"adm1.wav", {1, true, 48000, 24, "", ""}},
      {"adm16.wav", {16, true, 48000, 24, "", ""}},
      {"flac.wav", {2, false, 44100, 0, "", ""}},
      {"broken.aiff", {0, false, 0, 0, "", ""}},
      {"missing.wav", {0, false, 0, 0, "", ""}},
      {"six.mp4", {6, false, 0, 0, "", ""}},
      {"silent.mp4", {0, false, 0, 0, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/" + c.file;
    // Holds only while nothing has peeked at this path, and shows that the lookup does not peek by
    // itself. After the peek the answer is cached even for files that could not be read.
    EXPECT_FALSE(cachedAudioPeek(path));
    EXPECT_EQ(peekAudio(path), c.peek);
    EXPECT_EQ(cachedAudioPeek(path), c.peek);
  }
  EXPECT_EQ(mediainfoOriginator, "TALVEN Rec");
}

TEST(AudioPeek, KeepsTheFirstPeekOfAPathForTheProcess) {
  const std::string path = folder() + "/replaced.wav";
  testenv::writeFloatWav(path, {std::vector<float>(480, 0.0f)});
  const TALVENAudioPeek first = peekAudio(path);
  EXPECT_EQ(first.channels, 1);
  // Now four channels at 96,000 Hz under the same path; the answer must stay the one-channel peek,
  // as the cache does not notice a changed file.
  testenv::writeFloatWav(path, std::vector<std::vector<float>>(4, std::vector<float>(480, 0.0f)), 96000);
  EXPECT_EQ(peekAudio(path), first);
  EXPECT_EQ(cachedAudioPeek(path), first);
}

TEST(AudioPeek, TwoThreadsPeekingOneNewFileAgree) {
  const std::string path = folder() + "/shared.wav";
  testenv::writeFloatWav(path, std::vector<std::vector<float>>(5, std::vector<float>(4800, 0.25f)));
  TALVENAudioPeek a, b;
  // Neither thread finds a cached answer for certain, so both may read the file; whichever
  // finishes first, both results and the cache must be equal. The joins come before a and b are
  // read.
  std::thread one([&] { a = peekAudio(path); });
  std::thread two([&] { b = peekAudio(path); });
  one.join();
  two.join();
  EXPECT_EQ(a.channels, 5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(cachedAudioPeek(path), a);
}

}  // namespace audio_peek_test
