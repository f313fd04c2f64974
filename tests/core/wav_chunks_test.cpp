// The WAVE chunk map and the chunk strip against files made by ffmpeg and sox
// (judged by ffprobe and sndfile-info) and against hand-made layouts for the
// cases those tools never write: odd chunks, repeats, lying sizes.
#include "core/wav_chunks.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/wave_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <QFileInfo>

#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wav_chunks_test {
namespace {

std::string folder() { return testenv::scratchFolder("wav_chunks"); }

std::string sh(const std::string& command) { return testenv::commandOutput(command); }

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using testenv::ds64Body;
using testenv::fmtBody;
using testenv::le;

// A WAVE file from its chunks, each padded to an even length.
std::string wave(const std::string& fileId, const std::vector<testenv::WaveChunk>& chunks) {
  return testenv::waveBytes(fileId, chunks);
}

std::vector<uint8_t> toBytes(const std::string& text) { return {text.begin(), text.end()}; }

// The log lines written while fn runs.
template <typename Fn>
std::vector<std::string> logged(Fn fn) {
  LogCapture log;
  fn();
  return log.lines();
}

bool hasLine(const std::vector<std::string>& lines, const std::string& prefix, const std::string& text) {
  for (const auto& line : lines)
    if (line.find("[" + prefix + "] ") != std::string::npos && line.size() >= text.size() &&
        line.compare(line.size() - text.size(), text.size(), text) == 0)
      return true;
  return false;
}

// Chunk ids and sizes as sndfile-info lists them ("fmt ", "data", …).
std::vector<std::string> sndfileChunks(const std::string& path) {
  std::istringstream out(sh("sndfile-info '" + path + "'"));
  std::vector<std::string> ids;
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("End", 0) == 0) break;
    if (line.size() > 7 && line[0] != ' ' && line.compare(4, 3, " : ") == 0 && line.rfind("File", 0) != 0 &&
        line.rfind("Length", 0) != 0 && line.rfind("RIFF", 0) != 0)
      ids.push_back(line.substr(0, 4));
  }
  return ids;
}

// Where ffprobe finds the audio: the offset of its first packet and the sum of
// the packet sizes (ffprobe prints size, then pos).
std::pair<uint64_t, uint64_t> ffprobeData(const std::string& path) {
  std::istringstream out(
      sh("ffprobe -v error -select_streams a:0 -show_entries packet=pos,size -of csv=p=0 '" + path + "'"));
  std::optional<uint64_t> first;
  uint64_t total = 0;
  for (std::string line; std::getline(out, line);) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    total += std::stoull(line.substr(0, comma));
    if (!first) first = std::stoull(line.substr(comma + 1));
  }
  return {first.value_or(0), total};
}

// The stored format tag as sndfile-info prints it ("Format        : 0xFFFE => …").
int64_t sndfileFormatTag(const std::string& path) {
  std::istringstream out(sh("sndfile-info '" + path + "'"));
  for (std::string line; std::getline(out, line);)
    if (line.rfind("  Format ", 0) == 0) return std::stoll(line.substr(line.find("0x")), nullptr, 16);
  return -1;
}

std::string ffprobeStream(const std::string& path, const std::string& entry) {
  std::string out = sh("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                       " -of default=nw=1:nk=1 '" + path + "'");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string rawAudio(const std::string& path) { return sh("ffmpeg -v error -i '" + path + "' -map 0:a -c copy -f data -"); }

struct Made {
  const char* name;
  const char* make;  // $F is the file
  bool isRF64;
  const char* description;  // the bext description ffmpeg was given; empty for none
  std::vector<std::string> chunksBefore;
  std::vector<std::string> chunksAfter;
};

// RF64 files by ffmpeg, RIFF files by ffmpeg and sox, and a BW64 file: the
// RF64 layout under the BS.2088 id.
const std::vector<Made>& madeFiles() {
  static const std::vector<Made> files = {
      {"ff_rf64.wav",
       "ffmpeg -y -v error -f lavfi -i sine=f=997:d=10 -ac 2 -c:a pcm_s24le -rf64 always -write_bext 1 "
       "-metadata description=Take_7 $F",
       true, "Take_7", {"ds64", "fmt ", "bext", "LIST", "data"}, {"ds64", "fmt ", "data"}},
      {"ff_riff.wav", "ffmpeg -y -v error -f lavfi -i sine=f=440:d=3:r=44100 -c:a pcm_s16le $F", false, "",
       {"fmt ", "LIST", "data"}, {"fmt ", "data"}},
      {"ff_bext.wav",
       "ffmpeg -y -v error -f lavfi -i sine=f=440:d=1:r=96000 -ac 3 -c:a pcm_f32le -write_bext 1 "
       "-metadata description=Room $F",
       false, "Room", {"fmt ", "fact", "bext", "LIST", "data"}, {"fmt ", "data"}},
      {"sox_24.wav", "sox -n -r 48000 -c 6 -b 24 $F synth 1.5 sine 100", false, "", {"fmt ", "fact", "data"},
       {"fmt ", "data"}},
      {"sox_16.wav", "sox -n -r 22050 -c 1 -b 16 $F synth 0.5 sine 100", false, "", {"fmt ", "data"},
       {"fmt ", "data"}},
      {"bw64.wav",
       "ffmpeg -y -v error -f lavfi -i sine=f=997:d=2 -ac 2 -c:a pcm_s24le -rf64 always -write_bext 1 "
       "-metadata description=Object -f wav $F.rf64 && { printf BW64; tail -c +5 $F.rf64; } > $F",
       true, "Object", {"ds64", "fmt ", "bext", "LIST", "data"}, {"ds64", "fmt ", "data"}},
  };
  return files;
}

std::string make(const Made& made, const std::string& suffix = "") {
  const std::string path = folder() + "/" + suffix + made.name;
  std::string command = made.make;
  for (size_t at; (at = command.find("$F")) != std::string::npos;) command.replace(at, 2, "'" + path + "'");
  sh(command);
  return path;
}

// sndfile-info reads RF64 but not BW64: a copy under the RF64 id stands in for it.
std::string asReadableBySndfile(const std::string& path) {
  std::string bytes = readFile(path);
  if (bytes.compare(0, 4, "BW64") != 0) return path;
  bytes.replace(0, 4, "RF64");
  writeBytes(path + ".as-rf64.wav", bytes);
  return path + ".as-rf64.wav";
}

TEST(WavChunks, MapAgreesWithFfprobeForFilesOfOtherWriters) {
  for (const Made& made : madeFiles()) {
    SCOPED_TRACE(made.name);
    const std::string path = make(made);
    EXPECT_EQ(sndfileChunks(asReadableBySndfile(path)), made.chunksBefore);
    std::optional<TALVENWavChunks> chunks;
    const auto lines = logged([&] { chunks = readWavChunks(path); });
    ASSERT_TRUE(chunks);
    EXPECT_EQ(chunks->url, path);
    EXPECT_EQ(chunks->isRF64, made.isRF64);
    EXPECT_EQ(std::to_string(chunks->sampleRate), ffprobeStream(path, "sample_rate"));
    EXPECT_EQ(std::to_string(chunks->channelCount), ffprobeStream(path, "channels"));
    EXPECT_EQ(std::to_string(chunks->bitDepth), ffprobeStream(path, "bits_per_sample"));
    EXPECT_EQ(chunks->formatTag, sndfileFormatTag(asReadableBySndfile(path)));
    const auto [offset, length] = ffprobeData(path);
    EXPECT_EQ(chunks->dataOffset, offset);
    EXPECT_EQ(chunks->dataLength, length);
    EXPECT_EQ(chunks->dataOffset + chunks->dataLength, QFileInfo(QString::fromStdString(path)).size());
    EXPECT_FALSE(chunks->chna);
    EXPECT_FALSE(chunks->axml);
    if (*made.description) {
      ASSERT_TRUE(chunks->bext);
      // The bext description is the first 256 bytes of the body (EBU Tech 3285).
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunks->bext->data())), made.description);
      EXPECT_GE(chunks->bext->size(), 602u);
    } else {
      EXPECT_FALSE(chunks->bext);
    }
    const double seconds = testenv::numberIn(ffprobeStream(path, "duration"));
    const std::string expected = "WavReader: " + ffprobeStream(path, "channels") + "ch " +
                                 ffprobeStream(path, "sample_rate") + "Hz " + ffprobeStream(path, "bits_per_sample") +
                                 "bit RF64=" + (made.isRF64 ? "true" : "false") +
                                 " ADM=nein " + testenv::fixedText(seconds, 1) + "s";
    EXPECT_TRUE(hasLine(lines, "ℹ️ TALVEN", expected)) << expected;
  }
}

TEST(WavChunks, HandMadeLayouts) {
  const std::string fmt = fmtBody(1, 2, 48000, 24);
  const std::string audio(600, '\x11');
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t dataOffset, dataLength;
    int64_t channels;
    std::optional<std::string> bext, chna, axml;
    const char* logTail;
  };
  const std::vector<Case> cases = {
      // An odd LIST body and its pad byte are skipped: data starts at 12 + 24 + 36 + 8.
      {"odd_list.wav", wave("RIFF", {{"fmt ", fmt, {}}, {"LIST", std::string(27, 'L'), {}}, {"data", audio, {}}}), 80,
       600, 2, {}, {}, {}, "RF64=false ADM=nein 0.0s"},
      // The later of two bext chunks wins; chna and axml are kept whole.
      {"adm.wav",
       wave("RIFF", {{"bext", "first", {}},
                     {"fmt ", fmt, {}},
                     {"bext", "second", {}},
                     {"chna", "chna-body", {}},
                     {"axml", "<ebuCoreMain/>", {}},
                     {"data", audio, {}}}),
       12 + 14 + 24 + 14 + 18 + 22 + 8, 600, 2, "second", "chna-body", "<ebuCoreMain/>", "ADM=ja 0.0s"},
      // A fmt body shorter than 16 bytes gives no format fields.
      {"short_fmt.wav", wave("RIFF", {{"fmt ", fmt.substr(0, 14), {}}, {"data", audio, {}}}), 42, 600, 0, {}, {}, {},
       "WavReader: 0ch 0Hz 0bit RF64=false ADM=nein 0.0s"},
      // In RF64 the data size comes from a ds64 chunk before it; after it, it is unknown.
      {"rf64.wav", wave("RF64", {{"ds64", ds64Body(0, 600, 100), {}}, {"fmt ", fmt, {}}, {"data", audio, 0xFFFFFFFFu}}),
       80, 600, 2, {}, {}, {}, "RF64=true ADM=nein 0.0s"},
      {"late_ds64.wav",
       wave("RF64", {{"fmt ", fmt, {}}, {"data", audio, 0xFFFFFFFFu}, {"ds64", ds64Body(0, 600, 100), {}}}), 44, 0, 2,
       {}, {}, {}, "RF64=true ADM=nein 0.0s"},
      // An unfinished recording states no data size; the scan stops in its silence.
      {"unfinished.wav",
       wave("RIFF", {{"fmt ", fmt, {}}, {"data", std::string(1 << 20, '\0'), 0}, {"bext", "lost", {}}}), 44, 0, 2,
       {}, {}, {}, "RF64=false ADM=nein 0.0s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder() + "/" + c.name;
    writeBytes(path, c.bytes);
    std::optional<TALVENWavChunks> chunks;
    const auto lines = logged([&] { chunks = readWavChunks(path); });
    ASSERT_TRUE(chunks);
    EXPECT_EQ(chunks->dataOffset, c.dataOffset);
    EXPECT_EQ(chunks->dataLength, c.dataLength);
    EXPECT_EQ(chunks->channelCount, c.channels);
    const auto opt = [](const std::optional<std::string>& s) {
      return s ? std::optional<std::vector<uint8_t>>(toBytes(*s)) : std::nullopt;
    };
    EXPECT_EQ(chunks->bext, opt(c.bext));
    EXPECT_EQ(chunks->chna, opt(c.chna));
    EXPECT_EQ(chunks->axml, opt(c.axml));
    EXPECT_TRUE(hasLine(lines, "ℹ️ TALVEN", c.logTail));
  }
}

TEST(WavChunks, RefusalsAndTheirLogLines) {
  const std::string fmt = fmtBody(1, 1, 8000, 16);
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: the file does not exist
    const char* line;
  };
  const Case cases[] = {
      {"ten.wav", std::string(10, 'R'), "WavReader: Datei zu kurz"},
      {"rifx.wav", "RIFX" + wave("RIFF", {{"fmt ", fmt, {}}}).substr(4), "WavReader: kein WAVE (id=RIFX form=WAVE)"},
      {"avi.wav", "RIFF" + le(4, 4) + "AVI ", "WavReader: kein WAVE (id=RIFF form=AVI )"},
      {"latin.wav", "R\xC9" "FF" + le(4, 4) + "WAVE", "WavReader: kein WAVE (id= form=WAVE)"},
      {"missing.wav", std::nullopt, "WavReader: kann Datei nicht öffnen: missing.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder() + "/refused_" + c.name;
    if (c.bytes) writeBytes(path, *c.bytes);
    std::string expected = c.line;
    if (!c.bytes) expected.replace(expected.find("missing"), 7, "refused_missing");
    std::optional<TALVENWavChunks> chunks;
    const auto lines = logged([&] { chunks = readWavChunks(path); });
    EXPECT_FALSE(chunks);
    EXPECT_TRUE(hasLine(lines, "❌ TALVEN ERROR", expected)) << expected;
  }
}

// Files whose sizes lie: a 4 GB bext, a data chunk past the end, a ds64 data
// size with the top bit set.
struct Lying {
  const char* name;
  std::string bytes;
  uint64_t dataLength;
};

std::vector<Lying> lyingFiles() {
  const std::string fmt = fmtBody(1, 2, 48000, 16);
  const std::string audio(400, '\x22');
  return {
      {"huge_bext.wav", wave("RIFF", {{"fmt ", fmt, {}}, {"data", audio, {}}, {"bext", "short", 0xFFFFFFF0u}}), 400},
      {"cut_data.wav", wave("RIFF", {{"fmt ", fmt, {}}, {"data", audio, 4000000000u}}), 400},
      {"top_bit.wav",
       wave("RF64", {{"ds64", ds64Body(0, 0x8000000000000010ull, 1), {}}, {"fmt ", fmt, {}}, {"data", audio, 0xFFFFFFFFu}}),
       400},
  };
}

void checkLying(const Lying& lying, const std::optional<TALVENWavChunks>& chunks) {
  ASSERT_TRUE(chunks);
  EXPECT_EQ(chunks->dataLength, lying.dataLength);
  EXPECT_FALSE(chunks->bext);
  EXPECT_EQ(chunks->channelCount, 2);
}

TEST(WavChunks, LyingSizesAreCheckedBeforeAnythingIsAllocated) {
  std::vector<std::string> paths;
  for (const Lying& lying : lyingFiles()) {
    paths.push_back(folder() + "/" + lying.name);
    writeBytes(paths.back(), lying.bytes);
    SCOPED_TRACE(lying.name);
    checkLying(lying, readWavChunks(paths.back()));
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve more address space than the limit below allows";
#else
  // Again in a child whose address space cannot grow by a gigabyte: reading
  // a chunk at its stated size would fail there.
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
    int failures = 0;
    const auto lying = lyingFiles();
    for (size_t i = 0; i < lying.size(); ++i) {
      const auto chunks = readWavChunks(paths[i]);
      if (!chunks || chunks->bext || chunks->dataLength != lying[i].dataLength) ++failures;
    }
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

TEST(WavChunks, SixThousandMillionBytesOfAudio) {
  // A sparse RF64 file: the audio takes no disk space but the sizes are real.
  const uint64_t dataSize = 6000000000ull;
  const std::string fmt = fmtBody(1, 2, 48000, 24);
  for (const bool ds64First : {true, false}) {
    SCOPED_TRACE(ds64First);
    const std::string path = folder() + (ds64First ? "/big.wav" : "/big_late_ds64.wav");
    const std::string ds64 = std::string("ds64") + le(28, 4) + ds64Body(0, dataSize, dataSize / 6);
    std::string head = "RF64" + le(0xFFFFFFFFu, 4) + "WAVE" + (ds64First ? ds64 : "") + "fmt " + le(16, 4) + fmt;
    head += "data" + le(0xFFFFFFFFu, 4);
    const uint64_t dataOffset = head.size();
    writeBytes(path, head);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(dataOffset + dataSize)), 0);
    if (!ds64First) {
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
      file << ds64;
    }
    std::optional<TALVENWavChunks> chunks;
    const auto lines = logged([&] { chunks = readWavChunks(path); });
    ASSERT_TRUE(chunks);
    EXPECT_TRUE(chunks->isRF64);
    EXPECT_EQ(chunks->dataOffset, dataOffset);
    EXPECT_EQ(chunks->dataLength, ds64First ? dataSize : 0);
    EXPECT_TRUE(hasLine(lines, "ℹ️ TALVEN",
                        ds64First ? "WavReader: 2ch 48000Hz 24bit RF64=true ADM=nein 20833.3s"
                                  : "WavReader: 2ch 48000Hz 24bit RF64=true ADM=nein 0.0s"));
    QFile::remove(QString::fromStdString(path));
  }
}

TEST(WavStrip, KeepsOnlyFormatAudioAndDs64OfOtherWritersFiles) {
  for (const Made& made : madeFiles()) {
    SCOPED_TRACE(made.name);
    const std::string path = make(made, "strip_");
    const std::string before = readFile(path);
    const std::string audioBefore = rawAudio(path);
    ASSERT_FALSE(audioBefore.empty());
    ::chmod(path.c_str(), 0640);
    struct stat statBefore {};
    ::stat(path.c_str(), &statBefore);

    bool stripped = false;
    const auto lines = logged([&] { stripped = stripWavChunks(path); });
    EXPECT_TRUE(stripped);
    const std::string after = readFile(path);
    EXPECT_EQ(sndfileChunks(asReadableBySndfile(path)), made.chunksAfter);
    EXPECT_EQ(rawAudio(path), audioBefore);
    EXPECT_EQ(after.substr(0, 4), before.substr(0, 4));
    struct stat statAfter {};
    ::stat(path.c_str(), &statAfter);
    EXPECT_EQ(statAfter.st_mode & 07777, 0640u);

    const bool changed = made.chunksBefore != made.chunksAfter;
    const std::string name = std::string("strip_") + made.name;
    EXPECT_EQ(hasLine(lines, "ℹ️ TALVEN", "WavStrip: " + name + " auf fmt+data reduziert"), changed);
    if (!changed) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(statAfter.st_ino, statBefore.st_ino);  // not even rewritten
      continue;
    }
    // Header sizes: RIFF states the length less 8; RF64 and BW64 defer to ds64, whose RIFF size says it.
    const uint64_t riffField = static_cast<uint8_t>(after[4]) | static_cast<uint8_t>(after[5]) << 8 |
                               static_cast<uint8_t>(after[6]) << 16 | static_cast<uint64_t>(static_cast<uint8_t>(after[7])) << 24;
    if (made.isRF64) {
      EXPECT_EQ(riffField, 0xFFFFFFFFu);
      ASSERT_EQ(after.substr(12, 4), "ds64");
      uint64_t ds64Riff = 0;
      for (int i = 7; i >= 0; --i) ds64Riff = ds64Riff << 8 | static_cast<uint8_t>(after[20 + i]);
      EXPECT_EQ(ds64Riff, after.size() - 8);
    } else {
      EXPECT_EQ(riffField, after.size() - 8);
    }
    const auto chunks = readWavChunks(path);
    ASSERT_TRUE(chunks);
    EXPECT_FALSE(chunks->bext);
    EXPECT_EQ(chunks->dataOffset + chunks->dataLength, after.size());
  }
  EXPECT_EQ(QDir(QString::fromStdString(folder())).entryList({QStringLiteral(".strip_*")}, QDir::Hidden | QDir::Files),
            QStringList());
}

TEST(WavStrip, HandMadeFilesExtensionsAndFailures) {
  const std::string fmt = fmtBody(1, 1, 44100, 8);
  const std::string oddAudio(301, '\x33');
  const std::string cluttered = wave("RIFF", {{"JUNK", std::string(28, '\0'), {}},
                                              {"fmt ", fmt, {}},
                                              {"bext", std::string(602, 'b'), {}},
                                              {"data", oddAudio, {}},
                                              {"LIST", "INFOISFT", {}}});
  struct Case {
    const char* name;
    std::string bytes;
    bool result;
    std::optional<std::string> after;  // none: the file stays as it was
  };
  const std::string minimal = wave("RIFF", {{"fmt ", fmt, {}}, {"data", oddAudio, {}}});
  const std::vector<Case> cases = {
      // Only fmt and data stay, the odd data keeps its pad byte, the RIFF size is recomputed.
      {"cluttered.wav", cluttered, true, minimal},
      {"UPPER.WAV", cluttered, true, minimal},
      {"cluttered.aiff", cluttered, true, std::nullopt},
      {"ordered.wav", minimal, true, std::nullopt},
      {"reversed.wav", wave("RIFF", {{"data", oddAudio, {}}, {"fmt ", fmt, {}}}), true, std::nullopt},
      {"no_data.wav", wave("RIFF", {{"fmt ", fmt, {}}, {"LIST", "INFO", {}}}), false, std::nullopt},
      {"no_fmt.wav", wave("RIFF", {{"JUNK", "xx", {}}, {"data", oddAudio, {}}}), false, std::nullopt},
      // Audio cut short: nothing can be copied whole, so nothing changes.
      {"cut.wav", wave("RIFF", {{"fmt ", fmt, {}}, {"LIST", "INFO", {}}, {"data", oddAudio, 90000}}), false,
       std::nullopt},
      // A chunk whose id is no ASCII is stripped like any other.
      {"foreign_id.wav", wave("RIFF", {{"fmt ", fmt, {}}, {"\x80\x81\x82\x83", "xyz", {}}, {"data", oddAudio, {}}}),
       true, minimal},
      // Audio whose length the header does not state (RF64 without ds64 before
      // the data): rewriting would lose it.
      {"late_ds64.wav",
       wave("RF64", {{"fmt ", fmt, {}}, {"JUNK", "", {}}, {"data", oddAudio, 0xFFFFFFFFu}, {"ds64", ds64Body(0, 301, 301), {}}}),
       false, std::nullopt},
      {"rifx.wav", "RIFX" + cluttered.substr(4), false, std::nullopt},
      {"tiny.wav", "RIFF", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder() + "/" + c.name;
    writeBytes(path, c.bytes);
    EXPECT_EQ(stripWavChunks(path), c.result);
    EXPECT_EQ(readFile(path), c.after.value_or(c.bytes));
  }
  EXPECT_FALSE(stripWavChunks(folder() + "/does_not_exist.wav"));
  EXPECT_EQ(QDir(QString::fromStdString(folder())).entryList({QStringLiteral(".strip_*")}, QDir::Hidden | QDir::Files),
            QStringList());
}

}  // namespace

}  // namespace wav_chunks_test
