// Tagged copies of source files: the bytes of the INFO chunk, the files that
// are copied as they are, the lengths at the edges, a pad before the chunk of
// an odd file, and the tags as exiftool, mediainfo, sndfile-info and ffprobe
// read them back.
#include "approval/wav_info_copy.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/wave_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace wav_info_copy_test {

namespace {

using testenv::le;

std::string folder() { return testenv::scratchFolder("wav_info"); }

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string fileWith(const std::string& name, const std::string& bytes) {
  const std::string path = folder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

uint32_t riffSize(const std::string& bytes) {
  uint32_t size = 0;
  for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(bytes[size_t(4 + i)]);
  return size;
}

const std::string kSmallWave =
    testenv::waveBytes("RIFF", {{"fmt ", testenv::fmtBody(1, 1, 48000, 16), {}}, {"data", std::string(8, '\1'), {}}});

TEST(WavInfoCopy, AppendsTheTagsAsAListChunkOfEvenSubChunks) {
  const std::string source = fileWith("source.wav", kSmallWave);
  const std::string copy = folder() + "/copy.wav";
  LogCapture log;
  ASSERT_TRUE(writeWavInfoCopy(source, copy, {{"ISFT", "TALVEN Studio"}, {"INAM", "Tour"}, {"IART", "A"}}));
  const std::string payload = std::string("INFO") + "IART" + le(2, 4) + std::string("A\0", 2) + "INAM" + le(6, 4) +
                              std::string("Tour\0\0", 6) + "ISFT" + le(14, 4) + std::string("TALVEN Studio\0", 14);
  const std::string bytes = bytesOf(copy);
  EXPECT_EQ(bytes.substr(8, kSmallWave.size() - 8), kSmallWave.substr(8));
  EXPECT_EQ(bytes.substr(kSmallWave.size()), "LIST" + le(payload.size(), 4) + payload);
  EXPECT_EQ(riffSize(bytes), bytes.size() - 8);
  EXPECT_EQ(bytesOf(source), kSmallWave);  // never changed
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "WavInfo: 3 Tags in copy.wav"));

  // Ids that are not four characters and empty texts are left out, yet counted.
  ASSERT_TRUE(writeWavInfoCopy(source, copy, {{"IART", "A"}, {"XYZ", "no"}, {"IGNR", ""}}));
  EXPECT_EQ(bytesOf(copy).substr(kSmallWave.size()),
            "LIST" + le(14, 4) + "INFO" + "IART" + le(2, 4) + std::string("A\0", 2));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "WavInfo: 3 Tags in copy.wav"));
}

TEST(WavInfoCopy, CopiesEverythingElseUnchanged) {
  const std::string aiff = folder() + "/tone.aif";
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 16 '" + aiff + "' synth 0.1 sine 440");
  struct Case {
    const char* what;
    std::string source;
    TLVWavInfoTags tags;
  };
  const std::vector<Case> cases = {
      {"RF64", fileWith("big.wav", testenv::waveBytes("RF64", {{"ds64", testenv::ds64Body(0, 8, 4), {}},
                                                              {"fmt ", testenv::fmtBody(1, 1, 48000, 16), {}},
                                                              {"data", std::string(8, '\2'), {}}})),
       {{"ISFT", "TALVEN Studio"}}},
      {"AIFF", aiff, {{"ISFT", "TALVEN Studio"}}},
      {"a text file", fileWith("notes.wav", "just some words here"), {{"ISFT", "TALVEN Studio"}}},
      {"a WAV with only empty texts", fileWith("plain.wav", kSmallWave), {{"IART", ""}, {"INAM", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = fileWith("copy.out", "an older file at the destination");
    LogCapture log;
    EXPECT_TRUE(writeWavInfoCopy(c.source, copy, c.tags));
    EXPECT_EQ(bytesOf(copy), bytesOf(c.source));
    EXPECT_TRUE(log.startingWith("WavInfo").empty());
  }
}

TEST(WavInfoCopy, TakesThirteenBytesAndKeepsTheRIFFSizeWithinItsField) {
  struct Case {
    const char* what;
    std::string source;
    bool written;
    std::string line;
  };
  const std::string huge = folder() + "/huge.wav";
  {
    std::ofstream(huge, std::ios::binary | std::ios::trunc) << "RIFF" << le(0xFFFFFFF0u, 4) << "WAVE";
    // Sparse: four gigabytes that take no room. Tagged, the RIFF size would pass 2^32 - 1.
    std::filesystem::resize_file(huge, 0xFFFFFFF0ull);
  }
  const std::vector<Case> cases = {
      {"12 bytes", fileWith("short.wav", "RIFF" + le(4, 4) + "WAVE"), false, "WavInfo: short.wav nicht lesbar"},
      {"a missing file", folder() + "/gone.wav", false, "WavInfo: gone.wav nicht lesbar"},
      {"a RIFF size past 32 bits", huge, false, "WavInfo: huge.wav zu gross fuer die RIFF-Groesse"},
      {"13 bytes", fileWith("thirteen.wav", "RIFF" + le(5, 4) + "WAVE" + "x"), true, "WavInfo: 1 Tags in copy.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(writeWavInfoCopy(c.source, folder() + "/copy.wav", {{"ISFT", "TALVEN Studio"}}), c.written);
    EXPECT_EQ(log.startingWith("WavInfo"), std::vector<std::string>{c.line});
  }
  std::filesystem::remove(huge);
  // The odd 13 bytes (the last case) get a pad byte, so the chunk starts on a word boundary.
  const std::string bytes = bytesOf(folder() + "/copy.wav");
  EXPECT_EQ(bytes.substr(13, 5), std::string("\0LIST", 5));
  EXPECT_EQ(riffSize(bytes), bytes.size() - 8);
}

// A real WAV whose last chunk has an odd length and no pad, so the file ends
// on an odd byte: the readers find the tags only when the chunk is aligned.
TEST(WavInfoCopy, TagsThatOtherReadersFind) {
  const std::string made = folder() + "/made.wav";
  testenv::writeFloatWav(made, {std::vector<float>(480, 0.25f)}, 48000);
  std::string bytes = bytesOf(made) + "junk" + le(3, 4) + "abc";
  bytes.replace(4, 4, le(bytes.size() - 8, 4));
  const std::string source = fileWith("odd.wav", bytes);
  ASSERT_EQ(bytes.size() % 2, 1u);
  const std::string copy = folder() + "/tagged.wav";
  ASSERT_TRUE(writeWavInfoCopy(source, copy,
                               {{"ISFT", "TALVEN Studio"}, {"IART", "Artist"}, {"INAM", "Title"},
                                {"IGNR", "Genre"}, {"ICMT", "me@example.com"}}));
  const std::string tagged = bytesOf(copy);
  EXPECT_EQ(tagged.substr(bytes.size(), 5), std::string("\0LIST", 5));
  EXPECT_EQ(riffSize(tagged), tagged.size() - 8);

  EXPECT_EQ(testenv::commandOutput("exiftool -s3 -RIFF:Artist -RIFF:Title -RIFF:Software -RIFF:Genre -RIFF:Comment '" +
                                   copy + "'"),
            "Artist\nTitle\nTALVEN Studio\nGenre\nme@example.com\n");
  // mediainfo shows IART as the director.
  EXPECT_EQ(testenv::commandOutput("mediainfo --Output='General;%Director%|%Title%|%Genre%|%Comment%' '" + copy + "'"),
            "Artist|Title|Genre|me@example.com\n");
  const std::string info = testenv::commandOutput("sndfile-info '" + copy + "'");
  for (const char* line : {"IART : Artist", "INAM : Title", "ISFT : TALVEN Studio", "IGNR : Genre"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries format_tags=artist,title,genre,comment,encoder "
                                   "-of default=noprint_wrappers=1 '" + copy + "'"),
            "TAG:artist=Artist\nTAG:comment=me@example.com\nTAG:genre=Genre\nTAG:title=Title\nTAG:encoder=TALVEN Studio\n");
}

}  // namespace

}  // namespace wav_info_copy_test
