// The duplicate finder's engine: the FNV-1a values against Python's, the
// walk (capitals, hidden entries, links, nested roots), the size prefilter
// that decodes nothing without a size twin (seen by inotify), grouping by
// decoded audio across rates and lossless containers (ffmpeg's md5 of the
// float samples and jdupes as judges), the mends (cut-short files, mono and
// stereo twins, files changed after the scan, a folder the Trash cannot take
// from), the progress sequence and the report.
#include "analysis/fnv1a.h"
#include "analysis/tool_report.h"
#include "core/number_text.h"
#include "platform/audio_file.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/filetools/dupe_scan.h"
#include "tools/filetools/dupe_trash.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dupe_engine_test {

namespace {

// Leftovers of an earlier run are removed first, because the tests count files and groups and a
// stray WAV would change both.
std::string folderFor(const std::string& name) {
  const std::string folder = testenv::scratchFolder("dupes") + "/" + name;
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

// An ASSERT returns from the function it stands in, so a failing command marks the test as failed
// while the calling test runs on.
void sh(const std::string& line) { ASSERT_EQ(testenv::run(line), 0) << line; }

// Writes planar samples as 16-bit PCM WAV at the rate.
void writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, double rate, int bits = 16) {
  // The list needs at least one channel, and the first one's length is the frame count for the
  // whole file, so no channel may be shorter than it.
  AudioFileWriteSettings settings;
  settings.sampleRate = rate;
  settings.channelCount = int(channels.size());
  settings.bitsPerChannel = bits;
  auto writer = AudioFileWriter::create(path, settings);
  ASSERT_TRUE(writer);
  std::vector<const float*> planes;
  for (const auto& channel : channels) planes.push_back(channel.data());
  ASSERT_TRUE(writer->write(planes.data(), int64_t(channels.front().size())));
  ASSERT_TRUE(writer->close());
}

// Cycles are counted over the whole buffer, not per second: sine(4800, 10) written at 48,000 Hz
// sounds at 100 Hz. The samples are rounded to whole multiples of 1/32768, the step of 16-bit PCM,
// so storing them adds no rounding of its own.
std::vector<float> sine(size_t frames, double cycles, float amplitude = 0.5f) {
  std::vector<float> out(frames);
  for (size_t i = 0; i < frames; ++i)
    out[i] = std::round(amplitude * float(std::sin(2 * M_PI * cycles * double(i) / double(frames))) * 32767.f) / 32768.f;
  return out;
}

// The width of 16 keeps leading zeros, as Python's %016x does, so the two texts compare directly.
// The cast keeps bytes above 0x7F from turning negative where char is signed.
std::string fnvOfText(const std::string& text) {
  FNV1a64 hash;
  for (const char c : text) hash.add(uint8_t(c));
  return formatC("%016llx", static_cast<unsigned long long>(hash.value));
}

std::vector<std::string> names(const std::vector<TLVDupeFile>& files) {
  std::vector<std::string> out;
  for (const TLVDupeFile& file : files) out.push_back(file.name);
  return out;
}

std::vector<std::string> baseNames(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths) out.push_back(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
  return out;
}

// The names of the files opened in one folder while it lives (the folder itself aside).
class OpenSpy {
 public:
  // The watch covers the entries directly in the folder and counts from its creation, so files
  // must be written before the spy is made. IN_NONBLOCK makes read fail on an empty queue instead
  // of waiting, which ends the loop in opened().
  explicit OpenSpy(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
  }
  ~OpenSpy() { close(fd_); }
  // Reading drains the queue: a call returns the names gathered since the call before it, with
  // several opens of one file merged by the set.
  std::set<std::string> opened() const {
    std::set<std::string> files;
    // The kernel writes inotify_event structures into these raw bytes, so the buffer takes their
    // alignment for the cast below.
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // The length is 0 for events on the watched folder itself, and IN_ISDIR marks a subfolder.
        // The walk has to open folders, so neither counts as an opened file.
        if (event->len > 0 && !(event->mask & IN_ISDIR)) files.insert(event->name);
        // Events vary in size: a fixed header is followed by len bytes of padded name. Stepping by
        // the header alone would land inside the name.
        at += sizeof(inotify_event) + event->len;
      }
    return files;
  }

 private:
  int fd_;
};

struct Report {
  QString text;
  double fraction;
};

}  // namespace

TEST(DupeEngine, FNVValuesMatchPythonAndAOneSampleFileHashesItsFloat) {
  // Python computes the references on its own, so a wrong constant or step order in the C++ hash
  // cannot confirm itself. The fourth input is the float 1.0 as four little-endian bytes, for the
  // one-sample file further down.
  std::string python;
  ASSERT_EQ(testenv::runPython(R"(
import struct
def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) % 2**64
    return '%016x' % h
for d in [b'', b'a', b'foobar', struct.pack('<f', 1.0)]:
    print(fnv(d))
)",
                                &python),
            0);
  std::istringstream lines(python);
  std::vector<std::string> expected;
  for (std::string line; std::getline(lines, line);) expected.push_back(line);
  // The count is asserted before the indexing below, so a script that printed too little stops the
  // test here.
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(fnvOfText(""), expected[0]);
  EXPECT_EQ(fnvOfText("a"), expected[1]);
  EXPECT_EQ(fnvOfText("foobar"), expected[2]);

  const std::string folder = folderFor("one");
  AudioFileWriteSettings settings;
  // The rate stays at the settings' default; the expected length of 1/48000 s for one frame relies
  // on that being 48,000 Hz.
  settings.channelCount = 1;
  settings.bitsPerChannel = 32;
  // Float storage keeps 1.0 exact. Signed 16-bit PCM ends at 32767/32768, and the decoded bytes
  // would then differ from the ones Python hashed.
  settings.isFloat = true;
  auto writer = AudioFileWriter::create(folder + "/one.wav", settings);
  ASSERT_TRUE(writer);
  const float one = 1.0f;
  const float* planes[] = {&one};
  ASSERT_TRUE(writer->write(planes, 1));
  ASSERT_TRUE(writer->close());
  const auto hash = audioContentHash(folder + "/one.wav");
  ASSERT_TRUE(hash);
  // The match shows that the hash runs over the decoded sample's float bytes and takes in neither
  // the WAV header nor the rate.
  EXPECT_EQ(hash->hash, expected[3]);
  EXPECT_EQ(hash->channels, 1);
  EXPECT_DOUBLE_EQ(hash->seconds, 1.0 / 48000);
}

TEST(DupeEngine, TheWalkTakesRegularAudioFilesOnlyAndNestedRootsListThemOnce) {
  const std::string root = folderFor("walk");
  const auto tone = sine(4800, 10);
  // Every one of these is written as a real WAV with the same tone. What the walk leaves out is
  // therefore decided by the name, and a wrongly taken file would join the group below and raise
  // its count.
  for (const char* name : {"TAKE.WAV", "sub/a.flac.wav", ".hidden.wav", ".secret/b.wav", "noext", "notes.txt"}) {
    QDir().mkpath(QFileInfo(QString::fromStdString(root + "/" + name)).absolutePath());
    writeWav(root + "/" + name, {tone}, 48000);
  }
  ASSERT_EQ(symlink((root + "/TAKE.WAV").c_str(), (root + "/link.wav").c_str()), 0);
  const std::string outside = folderFor("walk_outside");
  writeWav(outside + "/behind.wav", {tone}, 48000);
  // The link to a folder leads to a file found nowhere else below the root, so following it would
  // add behind.wav to the list.
  ASSERT_EQ(symlink(outside.c_str(), (root + "/linked").c_str()), 0);

  // The vectors are compared element by element, so this fixes the order too: the root's own file
  // comes before the one in the subfolder.
  EXPECT_EQ(baseNames(collectAudioFiles(root, {})), (std::vector<std::string>{"TAKE.WAV", "a.flac.wav"}));

  // The subfolder as a second root adds nothing: TAKE.WAV and its twin group once.
  LogCapture log;
  const auto groups = scanDuplicates({root, root + "/sub"}, 0);
  // The file count is taken after the nested root's repeats are dropped, while the roots are
  // counted as they were given: 2 files, 2 roots.
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Dupes: 2 Audiodateien in 2 Wurzeln"));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].files.size(), 2u);
}

TEST(DupeEngine, NothingIsDecodedWithoutASizeTwin) {
  // With a single file the scan stops after collecting, so one line is logged. With two it also
  // compares sizes and logs the number of candidates. The empty files do share a size, 0 bytes,
  // and still must not become candidates.
  const struct {
    const char* what;
    std::vector<size_t> frames;  // one file each; 0: an empty file
    size_t logged;               // log lines
  } cases[] = {
      {"one audio file", {4800}, 1},
      {"different sizes", {4800, 4801}, 2},
      {"two empty files", {0, 0}, 2},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    const std::string root = folderFor("sizes");
    for (size_t i = 0; i < each.frames.size(); ++i) {
      const std::string path = root + "/f" + std::to_string(i) + ".wav";
      if (each.frames[i] == 0)
        EXPECT_TRUE(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
      else
        writeWav(path, {sine(each.frames[i], 3)}, 48000);
    }
    // Writing the files opens them as well, so the spy starts after the last one is written.
    OpenSpy spy(root);
    LogCapture log;
    std::vector<Report> reports;
    const auto groups = scanDuplicates({root}, 0, [&reports](const QString& text, double fraction) {
      reports.push_back({text, fraction});
    });
    EXPECT_TRUE(groups.empty());
    EXPECT_TRUE(spy.opened().empty()) << *spy.opened().begin();
    const auto lines = log.startingWith("Dupes: ");
    EXPECT_EQ(lines.size(), each.logged);
    if (each.logged == 2) {
      EXPECT_EQ(lines[1], "Dupes: 0 Kandidaten nach Groessenvergleich");
      // A scan without candidates ends after two reports; the closing one with an empty text at
      // 1.0 belongs to scans that hash something.
      EXPECT_EQ(reports.size(), 2u);
    } else {
      ASSERT_EQ(reports.size(), 1u);  // no "du_p_size"
      // No bundle language is set in this test, so the text arrives as its bare key.
      EXPECT_EQ(reports[0].text, QStringLiteral("du_p_collect"));
    }
  }
}

TEST(DupeEngine, TheProgressRunsInItsOrderWithItsTextsAndFractions) {
  // The expected texts below are English, so the language is fixed for the length of the test.
  testenv::BundleLanguage english(QStringLiteral("en"));
  const std::string root = folderFor("progress");
  const auto tone = sine(4800, 7);
  writeWav(root + "/a.wav", {tone}, 48000);
  writeWav(root + "/b.wav", {tone}, 48000);
  // One frame more makes this file two bytes larger than a.wav and b.wav, so it drops out at the
  // size comparison and the hashing counts to 2, not 3.
  writeWav(root + "/c.wav", {sine(4801, 7)}, 48000);
  const std::string many = root + "/many";
  QDir().mkpath(QString::fromStdString(many));
  // The sizes run from 1 to 200 bytes, well below the 9,644 bytes of the short WAVs. With those
  // three the walk finds 203 files, yet it reports at 200, so the count in the text is an interim
  // one.
  for (int i = 0; i < 200; ++i) {  // unique sizes: collected, never candidates
    QFile file(QString::fromStdString(many + "/x" + std::to_string(i) + ".mp3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(i + 1, 'x'));
  }
  std::vector<Report> reports;
  const auto groups = scanDuplicates({root}, 0, [&reports](const QString& text, double fraction) {
    reports.push_back({text, fraction});
  });
  ASSERT_EQ(groups.size(), 1u);
  // Hashing takes the stretch from 0.1 to 0.95 in equal parts per candidate, and a report comes
  // before its file's share is added: file 1 of 2 stands at 0.1, file 2 at 0.1 + 0.425 = 0.525.
  const std::vector<std::pair<QString, double>> expected = {
      {QStringLiteral("Collecting audio files…"), 0.02},
      {QStringLiteral("200 audio files found…"), 0.02},
      {QStringLiteral("Comparing sizes…"), 0.1},
      {QStringLiteral("Comparing audio 1 of 2…"), 0.1},
      {QStringLiteral("Comparing audio 2 of 2…"), 0.1 + 0.85 / 2},
      {QString(), 1.0},
  };
  // Asserted, not expected, since the loop indexes both lists by the same position.
  ASSERT_EQ(reports.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(reports[i].text, expected[i].first) << i;
    EXPECT_DOUBLE_EQ(reports[i].fraction, expected[i].second) << i;
  }
}

TEST(DupeEngine, FilesHashedSideBySideHashAsFfmpegsFloatBytesDo) {
  // Unequal lengths and channel counts, several blocks long, beside files with
  // no hash: each result is FNV-1a over ffmpeg's interleaved float bytes.
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  const std::string root = folderFor("side");
  writeWav(root + "/stereo.wav", {sine(200'000, 31), sine(200'000, 17)}, 48000);
  writeWav(root + "/mono.wav", {sine(70'000, 5)}, 44100, 24);
  // One frame of two channels: the hash covers just eight bytes, 0.25 and then -0.5.
  writeWav(root + "/one.wav", {{0.25f}, {-0.5f}}, 48000);
  std::vector<std::vector<float>> five;
  // A different tone in each channel makes the interleaving order matter; with equal channels a
  // swap would leave the hash as it was.
  for (int c = 1; c <= 5; ++c) five.push_back(sine(100'000, c));
  writeWav(root + "/five.wav", five, 48000);
  writeWav(root + "/cut.wav", {sine(100'000, 3)}, 48000);
  sh("truncate -s 44 " + root + "/cut.wav");  // right behind its header
  // The two paths without a hash stand between good ones. If a failure were dropped from the
  // results instead of leaving an empty place, the files after it would be compared with the wrong
  // hash.
  const std::vector<std::string> names = {"stereo.wav", "cut.wav", "mono.wav", "missing.wav", "one.wav", "five.wav"};
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(root + "/" + name);
  const auto hashes = audioContentHashes(paths);
  ASSERT_EQ(hashes.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(names[i]);
    if (names[i] == "cut.wav" || names[i] == "missing.wav") {
      EXPECT_FALSE(hashes[i]);
      continue;
    }
    ASSERT_TRUE(hashes[i]);
    // ffmpeg writes bare little-endian 32-bit floats with no container around them, so its whole
    // output is the hash's input.
    const std::string bytes =
        testenv::commandOutput("ffmpeg -v error -i " + paths[i] + " -map 0:a -c:a pcm_f32le -f f32le -");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(hashes[i]->hash, fnvOfText(bytes));
    // The single call must agree with the batch, so how the work is divided has no influence on
    // the value.
    EXPECT_EQ(audioContentHash(paths[i])->hash, hashes[i]->hash);
  }
}

TEST(DupeEngine, ManyCandidatesOfUnequalLengthsKeepTheirOrderAndTheirOwnHashes) {
  // More candidates than are hashed at once, the short ones first in candidate
  // order (ascending size) and the long ones last, so they finish out of turn.
  testenv::BundleLanguage english(QStringLiteral("en"));
  const std::string root = folderFor("many");
  // Listed by falling waste, the order in which the groups come back, so groups[g] belongs to
  // audios[g]. They last 20, 5 and 0.1 seconds, and of each three copies two are waste.
  const std::vector<std::pair<std::string, std::vector<float>>> audios = {
      {"long", sine(48000 * 20, 300)}, {"mid", sine(48000 * 5, 70)}, {"short", sine(4800, 9)}};
  for (int copy = 1; copy <= 3; ++copy)
    for (const auto& [name, samples] : audios)
      writeWav(root + "/" + name + std::to_string(copy) + ".wav", {samples}, 48000);
  // With one date for all nine files, age cannot pick the keeper. Candidate order decides, which
  // makes the first copy the kept one whatever the order in which the hashing ends.
  sh("touch -d '2020-01-02 10:00' " + root + "/*.wav");
  std::vector<QString> texts;
  const auto groups = scanDuplicates({root}, 0, [&texts](const QString& text, double) { texts.push_back(text); });
  ASSERT_EQ(groups.size(), 3u);
  for (size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE(g);
    const std::string& name = audios[g].first;
    EXPECT_EQ(names(groups[g].files), (std::vector<std::string>{name + "1.wav", name + "2.wav", name + "3.wav"}));
    EXPECT_TRUE(groups[g].files[0].keep);
    EXPECT_DOUBLE_EQ(groups[g].seconds, double(audios[g].second.size()) / 48000);
  }
  std::vector<QString> hashing;
  for (const QString& text : texts)
    if (text.startsWith(QStringLiteral("Comparing audio"))) hashing.push_back(text);
  ASSERT_EQ(hashing.size(), 9u);
  // The numbers must rise from 1 to 9 without gaps, although the files are hashed side by side and
  // finish out of turn.
  for (size_t i = 0; i < hashing.size(); ++i)
    EXPECT_EQ(hashing[i], QStringLiteral("Comparing audio %1 of 9…").arg(i + 1));
}

TEST(DupeEngine, GroupsFollowTheSamplesAcrossRatesWithTheFirstFilesLengthAndKeepTheOldest) {
  const std::string root = folderFor("rates");
  const auto tone = sine(44100, 50);
  // Both files hold 44,100 frames and so have the same size, which makes them candidates. The rate
  // changes how long they play, 1.0 s against 0.91875 s, but not the samples that are hashed.
  writeWav(root + "/a44.wav", {tone}, 44100);
  writeWav(root + "/b48.wav", {tone}, 48000);
  // Three copies of other audio: the oldest is kept, whatever the name order.
  const auto other = sine(22050, 9);
  for (const char* name : {"c1.wav", "c2.wav", "c3.wav"}) writeWav(root + "/" + name, {other}, 48000);
  // Dates are set by hand because files written within moments of each other give no dependable
  // order. c1 shares its date with the pair of the other group, c2 is a day older and c3 a day
  // younger.
  sh("touch -d '2020-01-02 10:00' " + root + "/c1.wav " + root + "/a44.wav " + root + "/b48.wav");
  sh("touch -d '2020-01-01 10:00' " + root + "/c2.wav");
  sh("touch -d '2020-01-03 10:00' " + root + "/c3.wav");

  const auto groups = scanDuplicates({root}, 0);
  // The order hangs on 44 bytes, one WAV header. Two spare copies of 22,050 frames waste 2 ×
  // 44,144 = 88,288 bytes; one spare copy of 44,100 frames wastes 88,244.
  ASSERT_EQ(groups.size(), 2u);
  // Largest waste first: the group of three.
  EXPECT_EQ(names(groups[0].files), (std::vector<std::string>{"c2.wav", "c1.wav", "c3.wav"}));
  EXPECT_EQ(groups[0].files[0].keep, true);
  EXPECT_FALSE(groups[0].files[1].keep || groups[0].files[2].keep);
  // A 64-bit value written as hex digits with its leading zeros.
  EXPECT_EQ(groups[0].audioHash.size(), 16u);
  // Equal dates: candidate order decides, and the group's length is the first file's.
  EXPECT_EQ(names(groups[1].files), (std::vector<std::string>{"a44.wav", "b48.wav"}));
  EXPECT_TRUE(groups[1].files[0].keep);
  EXPECT_DOUBLE_EQ(groups[1].seconds, 1.0);
  EXPECT_DOUBLE_EQ(groups[1].files[1].seconds, 44100.0 / 48000);
  EXPECT_EQ(groups[1].files[1].rate, 48000);
  EXPECT_EQ(groups[1].files[0].bytes, QFileInfo(QString::fromStdString(root + "/a44.wav")).size());
}

TEST(DupeEngine, AMinimumLengthKeepsFilesOfExactlyThatLength) {
  const std::string root = folderFor("minimum");
  // 1,000 Hz keeps thirty seconds small.
  for (const char* name : {"long1.wav", "long2.wav"}) writeWav(root + "/" + name, {sine(30000, 40)}, 1000);
  // 29,900 frames at 1,000 Hz last 29.9 s, just under the limit of 30, while 30,000 frames meet it
  // exactly.
  for (const char* name : {"short1.wav", "short2.wav"}) writeWav(root + "/" + name, {sine(29900, 40)}, 1000);
  for (const double minimum : {30.0, 0.0, -1.0}) {
    SCOPED_TRACE(minimum);
    const auto groups = scanDuplicates({root}, minimum);
    // Zero and a negative minimum both mean no limit, so the short pair is grouped as well. The
    // long pair wastes more and stays at index 0 in all three rounds.
    ASSERT_EQ(groups.size(), minimum > 0 ? 1u : 2u);
    EXPECT_DOUBLE_EQ(groups[0].seconds, 30.0);
  }
}

TEST(DupeEngine, LosslessContainersOfOneAudioGroupAsFfmpegsSamplesAgree) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  const std::string root = folderFor("containers");
  // Noise gives varied samples that fill the 16 bits, so a container that lost or shifted some of
  // them would show in the md5.
  sh("sox -n -r 44100 -b 16 -c 2 " + root + "/s16.wav synth 2 pinknoise vol -6dB");
  sh("sox " + root + "/s16.wav " + root + "/s16.flac");
  // Going from 16 to 24 bits widens the samples without changing their value, so the floats
  // decoded from both files are equal.
  sh("sox " + root + "/s16.wav -b 24 " + root + "/s24.wav");
  // A set keeps equal texts once, so a size of 1 below means that the three decode to the same
  // samples.
  std::set<std::string> md5s;
  for (const char* name : {"s16.wav", "s16.flac", "s24.wav"})
    md5s.insert(testenv::commandOutput("ffmpeg -v error -i " + root + "/" + name +
                                       " -map 0:a -c:a pcm_f32le -f md5 -"));
  ASSERT_EQ(md5s.size(), 1u) << "ffmpeg decodes the three alike";
  // Each container shares its size with a copy, so all six are candidates.
  for (const char* name : {"s16.wav", "s16.flac", "s24.wav"}) {
    const std::string copy = QFileInfo(QString::fromStdString(name)).completeBaseName().toStdString() + "_copy." +
                             QFileInfo(QString::fromStdString(name)).suffix().toStdString();
    sh("cp " + root + "/" + name + " " + root + "/" + copy);
  }
  // jdupes' groups of byte-identical files are inside ours.
  ASSERT_TRUE(testenv::toolInstalled("jdupes"));
  // The listing parts its groups by blank lines. The first set is there for lines before any blank
  // one, and an empty set left by a closing blank line is erased afterwards.
  std::vector<std::set<std::string>> byteGroups(1);
  std::istringstream listing(testenv::commandOutput("jdupes -r -q " + root));
  for (std::string line; std::getline(listing, line);)
    if (line.empty())
      byteGroups.emplace_back();
    else
      byteGroups.back().insert(line);
  std::erase_if(byteGroups, [](const auto& group) { return group.empty(); });
  // jdupes sees three pairs, a file and its copy for each container. The scan must join them into
  // one group of six, because the audio is the same in all.
  EXPECT_EQ(byteGroups.size(), 3u);

  const auto groups = scanDuplicates({root}, 0);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].files.size(), 6u);
  std::set<std::string> ours;
  // std::ranges::includes needs both sides sorted, which std::set provides.
  for (const TLVDupeFile& file : groups[0].files) ours.insert(file.url);
  for (const auto& group : byteGroups)
    EXPECT_TRUE(std::ranges::includes(ours, group));
}

TEST(DupeEngine, CutShortFilesAndMonoStereoTwinsDoNotGroup) {
  const std::string root = folderFor("mends");
  // Both tones have the same length, so their cut versions match in size and become candidates,
  // while the 500 frames left in the longer cuts differ.
  writeWav(root + "/full_a.wav", {sine(48000, 100)}, 48000);
  writeWav(root + "/full_b.wav", {sine(48000, 300)}, 48000);
  // Both cut right behind their headers, and both a little into their data.
  sh("head -c 44 " + root + "/full_a.wav > " + root + "/cut_a.wav");
  sh("head -c 44 " + root + "/full_b.wav > " + root + "/cut_b.wav");
  sh("head -c 1044 " + root + "/full_a.wav > " + root + "/part_a.wav");
  sh("head -c 1044 " + root + "/full_b.wav > " + root + "/part_b.wav");
  QFile::remove(QString::fromStdString(root + "/full_a.wav"));
  QFile::remove(QString::fromStdString(root + "/full_b.wav"));
  // With no sample decoded the result must be empty. A hash over nothing would be the same value
  // for both header-only files and would group them, though their audio was different.
  EXPECT_FALSE(audioContentHash(root + "/cut_a.wav"));

  // The same floats as mono 2N frames and stereo N frames.
  const auto samples = sine(9600, 13);
  std::vector<float> left, right;
  // Even samples go left and odd ones right, so interleaving the stereo file gives back the mono
  // order: 9,600 mono frames and 4,800 stereo frames make the same 19,200 bytes of data.
  for (size_t i = 0; i < samples.size(); i += 2) {
    left.push_back(samples[i]);
    right.push_back(samples[i + 1]);
  }
  writeWav(root + "/mono.wav", {samples}, 48000);
  writeWav(root + "/stereo.wav", {left, right}, 48000);
  ASSERT_EQ(QFileInfo(QString::fromStdString(root + "/mono.wav")).size(),
            QFileInfo(QString::fromStdString(root + "/stereo.wav")).size());
  const auto mono = audioContentHash(root + "/mono.wav");
  const auto stereo = audioContentHash(root + "/stereo.wav");
  ASSERT_TRUE(mono && stereo);
  EXPECT_EQ(mono->hash, stereo->hash);  // the hash alone cannot tell them apart

  // Size and hash both match for the twins, so the channel count has to be part of what makes a
  // group.
  EXPECT_TRUE(scanDuplicates({root}, 0).empty());
}

TEST(DupeEngine, TheTrashTakesOnlyUnchangedEqualCopiesAndGoesOnAfterAFailure) {
  ASSERT_TRUE(testenv::toolInstalled("trash-list"));
  const std::string root = folderFor("trash");
  const auto tone = sine(48000, 20);
  for (const char* name : {"a/keep.wav", "a/copy.wav", "b/keep.wav", "b/changed.wav", "c/keep.wav", "c/later.wav",
                           "d/keep.wav", "d/grown.wav"}) {
    QDir().mkpath(QFileInfo(QString::fromStdString(root + "/" + name)).absolutePath());
    writeWav(root + "/" + name, {tone}, 48000);
  }
  sh("touch -d '2020-01-01' " + root + "/*/keep.wav");
  sh("touch -d '2020-01-02' " + root + "/*/copy.wav " + root + "/*/changed.wav " + root + "/*/later.wav " + root +
     "/*/grown.wav");
  // The same tone lies in all four folders, so the scan returns one group of eight, which is then
  // split by hand to give each folder its own case.
  std::vector<TLVDupeGroup> groups = scanDuplicates({root + "/a", root + "/b", root + "/c", root + "/d"}, 0);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].files.size(), 8u);
  // One group per folder, its keep.wav kept: the read-only folder c first, then a, b, d.
  std::vector<TLVDupeGroup> perFolder;
  for (const char* folder : {"/c/", "/a/", "/b/", "/d/"}) {
    TLVDupeGroup group = groups[0];
    std::erase_if(group.files, [folder](const TLVDupeFile& f) { return f.url.find(folder) == std::string::npos; });
    // False sorts before true, so keep.wav moves to index 0 and the folder's other file to index
    // 1, where the code below looks for it.
    std::ranges::sort(group.files, {}, [](const TLVDupeFile& f) { return f.name != "keep.wav"; });
    for (TLVDupeFile& file : group.files) file.keep = file.name == "keep.wav";
    perFolder.push_back(group);
  }
  const TLVDupeFile& copy = perFolder[1].files[1];
  ASSERT_EQ(copy.name, "copy.wav");

  // All kept: nothing moves.
  {
    LogCapture log;
    // The flags are changed on a copy, because perFolder is needed with its own keepers for the
    // real move below.
    std::vector<TLVDupeGroup> kept = perFolder;
    for (auto& group : kept)
      for (auto& file : group.files) file.keep = true;
    const TLVDupeTrashResult none = trashDuplicates(kept);
    EXPECT_EQ(std::tuple(none.moved, none.failed, none.freedBytes), std::tuple(0, 0, 0));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Dupes: 0 Dateien in den Papierkorb · 0 MB frei"));
  }

  // One sample changed after the scan, its date put back: only the samples tell.
  {
    const std::string changed = root + "/b/changed.wav";
    struct stat before{};
    // The times are read before the file is touched, since the write would replace the date that
    // has to be put back.
    ASSERT_EQ(stat(changed.c_str(), &before), 0);
    QFile file(QString::fromStdString(changed));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // 44 header bytes and 2,000 bytes of data lead to sample 1000 of the mono 16-bit file. It was
    // 0.25; the bytes 11 22 make it 8721/32768, about 0.27. Two bytes replace two, so the size
    // stays the same.
    ASSERT_TRUE(file.seek(44 + 2000));
    file.write(QByteArray("\x11\x22", 2));
    // Closed before the times are set, because a buffered write reaching the disk later would
    // renew the date.
    file.close();
    const timespec times[] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
  }
  // A file grown after the scan is seen by its size.
  sh("printf 'xx' >> " + root + "/d/grown.wav");
  // A folder the Trash cannot take from; the files after it still go.
  ASSERT_EQ(chmod((root + "/c").c_str(), 0555), 0);
  LogCapture log;
  TLVDupeTrashResult result;
  {
    // Taking a file out of a folder needs write permission on the folder, not on the file. The
    // guard lasts for the move alone and is gone before the folder is opened up again.
    PermissionChecks asAUser;
    result = trashDuplicates(perFolder);
  }
  // Write permission returns at once, so that the next run's folderFor can empty the folder.
  chmod((root + "/c").c_str(), 0755);
  // copy.wav is the one file that moves. later.wav fails on its folder, changed.wav on its samples
  // and grown.wav on its size. The folder that fails stands first in the list, so the move in the
  // second group shows that the run went on.
  EXPECT_EQ(result.moved, 1);
  EXPECT_EQ(result.failed, 3);
  EXPECT_EQ(result.freedBytes, copy.bytes);
  EXPECT_EQ(result.movedIDs, std::vector<std::string>{copy.id});
  EXPECT_EQ(log.startingWith("Dupes: later.wav nicht verschiebbar — ").size(), 1u);
  EXPECT_EQ(log.startingWith("Dupes: changed.wav nicht verschiebbar — ").size(), 1u);
  EXPECT_EQ(log.startingWith("Dupes: grown.wav nicht verschiebbar — ").size(), 1u);
  for (const char* stays : {"/a/keep.wav", "/b/changed.wav", "/c/later.wav", "/d/grown.wav"})
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root + stays))) << stays;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root + "/a/copy.wav")));
  const std::string trashed = testenv::commandOutput("trash-list");
  EXPECT_NE(trashed.find(root + "/a/copy.wav"), std::string::npos) << trashed;
  EXPECT_EQ(trashed.find("later.wav"), std::string::npos);

  // A group without a kept file has nothing to compare with: its files stay.
  TLVDupeGroup orphan = perFolder[2];  // b
  for (auto& file : orphan.files) file.keep = false;
  const TLVDupeTrashResult unkept = trashDuplicates({orphan});
  // Both files of the group count as failed, which gives (0, 2): a missing keeper is reported and
  // not passed over in silence.
  EXPECT_EQ(std::tuple(unkept.moved, unkept.failed), std::tuple(0, int64_t(orphan.files.size())));
}

// Linux names are bytes: a folder and its files named in Latin-1 on an old
// drive. The duplicate reaches the Trash under its own bytes (the Trash's
// files folder and the percent-encoded Path of its .trashinfo, as the
// freedesktop Trash standard asks), and the report is written with the names escaped,
// as jq reads it.
TEST(DupeEngine, ALatin1NamedDuplicateGoesToTheTrashAndTheReportNamesItEscaped) {
  const std::string folder = folderFor("latin1");
  // A hex escape takes in every hex digit that follows, so these names depend on the next
  // character being none: the s here, the dot and the space below.
  const std::string root = folder + "/M\xFCsik";
  // The raw call passes the bytes on unchanged. A QString made from this name would read it as
  // UTF-8, where a lone FC is invalid and gets replaced.
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  const std::string kept = root + "/caf\xE9.wav", copy = root + "/caf\xE9 2.wav";
  writeWav(kept, {sine(48000, 30)}, 48000);
  writeWav(copy, {sine(48000, 30)}, 48000);
  sh("touch -d '2020-01-01' \"" + kept + "\"");
  std::vector<TLVDupeGroup> groups = scanDuplicates({root}, 0);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].files.size(), 2u);
  for (TLVDupeFile& file : groups[0].files) file.keep = file.url == kept;

  const TLVDupeTrashResult result = trashDuplicates(groups);
  EXPECT_EQ(std::tuple(result.moved, result.failed), std::tuple(1, 0));
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(copy));
  const std::string trash = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash";
  EXPECT_TRUE(std::filesystem::exists(trash + "/files/caf\xE9 2.wav"));
  std::string info;
  ASSERT_EQ(testenv::run("cat \"" + trash + "/info/caf\xE9 2.wav.trashinfo\"", &info), 0);
  // Each byte outside the unreserved characters is encoded on its own and the slashes stay, so the
  // file name becomes caf%E9%202.wav.
  EXPECT_NE(info.find("Path=" + QByteArray::fromStdString(copy).toPercentEncoding("/").toStdString() + "\n"),
            std::string::npos)
      << info;

  const QString report = QString::fromStdString(folderFor("latin1_report") + "/talven_duplicates.json");
  ASSERT_TRUE(writeToolReport(duplicatesReport(groups, {root}), report));
  std::string paths;
  ASSERT_EQ(testenv::run("jq -r '.roots[0], ([.groups[0].files[].name] | sort | .[])' '" + report.toStdString() + "'", &paths),
            0);
  // The report is built from the groups as scanned, so it still names the copy that went to the
  // Trash. A byte that is not valid text appears as four characters, as in \xE9. The space sorts
  // before the dot, which puts the copy first.
  EXPECT_EQ(paths, folder + "/M\\xFCsik\ncaf\\xE9 2.wav\ncaf\\xE9.wav\n");
}

TEST(DupeEngine, WastedBytesAndTheReport) {
  TLVDupeGroup group;
  group.audioHash = "0123456789abcdef";
  group.seconds = 12.345678;
  for (const int64_t bytes : {80, 100, 80}) {
    TLVDupeFile file;
    file.url = "/music/f" + std::to_string(bytes) + ".wav";
    file.name = "f" + std::to_string(bytes) + ".wav";
    file.bytes = bytes;
    group.files.push_back(file);
  }
  EXPECT_EQ(wastedBytes(group), 160);
  group.files[2].keep = true;
  // The flag has no part in the figure: adding up the files not kept would now give 80 + 100 =
  // 180.
  EXPECT_EQ(wastedBytes(group), 160);
  EXPECT_EQ(wastedBytes(TLVDupeGroup{}), 0);

  const nlohmann::json report = duplicatesReport({group}, {"/music", "/more"});
  EXPECT_EQ(report["tool"], "TALVEN Studio · Duplicate Finder");
  // A list of two strings becomes a JSON array; the list of key and value pairs further down
  // becomes an object.
  EXPECT_EQ(report["roots"], nlohmann::json({"/music", "/more"}));
  EXPECT_EQ(report["group_count"], 1);
  EXPECT_EQ(report["wasted_bytes"], 160);
  const auto& entry = report["groups"][0];
  EXPECT_EQ(entry["audio_hash"], "0123456789abcdef");
  EXPECT_EQ(entry["count"], 3);
  // Seconds are rounded to two decimals, from 12.345678 to 12.35.
  EXPECT_EQ(entry["seconds"], 12.35);
  EXPECT_EQ(entry["wasted_bytes"], 160);
  // Comparing whole objects also shows that an entry has these four keys and no others.
  EXPECT_EQ(entry["files"][2], nlohmann::json({{"path", "/music/f80.wav"}, {"name", "f80.wav"}, {"bytes", 80},
                                               {"keep", true}}));
  // The time changes with every run, so its length alone is checked; 20 characters is what a form
  // such as 2020-01-02T10:00:00Z has.
  EXPECT_EQ(report["created"].get<std::string>().size(), 20u);
}

}  // namespace dupe_engine_test
