// The MP4 mux of a sound and an optional picture: through a fake "MP4Box" the
// test writes into its own tool folder (it records its arguments and writes
// what a real tool would), and in process without the tool, judged by ffprobe.
#include "core/folders.h"
#include "core/jobs.h"
#include "formats/iamf/iamf_file.h"
#include "formats/iamf/mp4_mux.h"
#include "formats/iamf/tool_runner.h"
#include "formats/video/black_video.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sstream>
#include <thread>
#include "support/test_env.h"

namespace mp4_mux_test {

using namespace fmt_test;

namespace {

// Runs muxMP4 down both of its routes and judges the finished movie, the log lines and what is
// left on disk. The fixture points the tool folder into the test's own folder, so a script written
// there by tool() takes the part of MP4Box, and a test that writes none gets the in-process mux.
// The script's record of its arguments comes back through arguments(). SetUp begins a job and
// TearDown ends it, since the cancel tests act on that job's shared state.
class MP4Mux : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshFolder("mp4mux/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    tools = dir + "/libexec";
    fs::create_directories(tools);
    setTalvenToolFolder(tools);
    // The space in the name would split the argument in two if it went through a shell unquoted,
    // and the argument count in the first test would show it.
    audio = dir + "/mix sound.wav";
    std::ofstream(audio) << "sound";
    workFoldersBefore = workFolders();
    beginJob();
  }
  void TearDown() override {
    endJob();
    setTalvenToolFolder("");
    EXPECT_EQ(workFolders(), workFoldersBefore);  // the working folder gone on every path
  }

  // A fake MP4Box: the arguments one a line into MP4Box.args, then `body` in sh.
  void tool(const std::string& body, bool executable = true) {
    const std::string path = tools + "/MP4Box";
    // The arguments are recorded before the body runs, so they are there even when the body exits
    // with an error. The redirection truncates the file, which is why a case loop reads the
    // arguments of its latest run and not a growing list.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir
                        << "/MP4Box.args'\n"
                        << body << "\n";
    // Writing over an existing script keeps its old rights, so they are set on each call: the last
    // part of ToolFailuresKeepTheOlderFile turns an executable script into one that can't be
    // started.
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }
  std::vector<std::string> arguments() const {
    std::vector<std::string> args;
    std::ifstream in(dir + "/MP4Box.args");
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
  static QStringList workFolders() { return QDir(talvenTempFolder()).entryList({QStringLiteral("mx_*")}, QDir::Dirs); }

  std::string dir, tools, audio;
  QStringList workFoldersBefore;
};

// What a real MP4Box does with "-new <out>": writes the output, here with the
// video copy's bytes after "movie:" so that the test sees what was passed.
const char* kWritesOut =
    "last=; video=; prev=; for a in \"$@\"; do [ \"$prev\" = -add ] && case \"$a\" in *'#video') video=${a%#video};; "
    "esac; prev=$a; last=$a; done\n"
    "{ printf 'movie:'; if [ -n \"$video\" ]; then cat \"$video\"; fi; } > \"$last\"";

}  // namespace

TEST_F(MP4Mux, ToolArgumentsDelaysAndVideoCopies) {
  tool(kWritesOut);
  const std::string mov = dir + "/film.mov", bare = dir + "/film";
  std::ofstream(mov) << "mov bytes";
  std::ofstream(bare) << "bare bytes";
  struct Case {
    double delay;
    std::optional<std::string> video;
    std::string audioArgument, copyName, bytes;
  };
  // The delay is rounded to whole milliseconds, halves away from zero: -0.0205 s is -20.5 ms and
  // becomes -21, 0.0005 s becomes 1, and 0.0004 s becomes 0, which leaves the suffix out
  // altogether. The copy of the picture keeps just the extension of its source, so film without
  // one gives in_video. with a bare dot.
  const Case cases[] = {
      {0.04, mov, audio + ":delay=40", "in_video.mov", "movie:mov bytes"},
      {0.0004, mov, audio, "in_video.mov", "movie:mov bytes"},
      {-0.0205, mov, audio + ":delay=-21", "in_video.mov", "movie:mov bytes"},
      {0.0005, std::nullopt, audio + ":delay=1", "", "movie:"},
      {-0.0005, bare, audio + ":delay=-1", "in_video.", "movie:bare bytes"},
      {0, std::nullopt, audio, "", "movie:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    LogCapture log;
    const std::string out = dir + "/joined.mp4";
    ASSERT_TRUE(muxMP4(audio, c.video, out, c.delay));
    EXPECT_EQ(readFile(out), c.bytes);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"MP4Box: joined.mp4 geschrieben"});
    const std::vector<std::string> args = arguments();
    const size_t n = c.video ? 6 : 4;
    ASSERT_EQ(args.size(), n);
    EXPECT_EQ(args[0], "-add");
    EXPECT_EQ(args[1], c.audioArgument);
    if (c.video) {
      EXPECT_EQ(args[2], "-add");
      const std::string copy = talvenTempFolder().toStdString();
      EXPECT_TRUE(args[3].starts_with(copy + "mx_") || args[3].starts_with(copy + "/mx_")) << args[3];
      EXPECT_EQ(fs::path(args[3]).filename().string(), c.copyName + "#video");
      EXPECT_EQ(fs::path(args[3]).parent_path().filename().string().size(), 11u) << args[3];  // "mx_" + 8
    }
    EXPECT_EQ(args[n - 2], "-new");
    EXPECT_EQ(fs::path(args[n - 1]).filename(), "out.mp4");
    // The tool was told to write out.mp4 in a folder that is gone by now, while joined.mp4 has the
    // bytes: the movie was carried over before the clean-up.
    EXPECT_FALSE(fs::exists(fs::path(args[n - 1]).parent_path()));
  }
}

TEST_F(MP4Mux, ToolFailuresKeepTheOlderFile) {
  const std::string old = dir + "/old.mp4";
  std::ofstream(old) << "an earlier movie";
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> video;
    std::vector<std::string> lines;
    bool executable = true;
  };
  // An exit code of 0 does not count without out.mp4, and an out.mp4 does not count with exit code
  // 3, so neither sign of success is enough alone. Output on stdout and stderr both reaches the
  // log, a line at a time, and the blank line between first and second is dropped. The missing
  // picture fails at the copy, so no exit line follows.
  const Case cases[] = {
      {"exit 0 without out.mp4", "echo 'Import done'", std::nullopt, {"MP4Box Exit 0", "MP4Box: Import done"}},
      {"exit 3 with lines",
       std::string(kWritesOut) + "\nprintf 'first\\n\\nsecond\\n' >&2; exit 3",
       std::nullopt,
       {"MP4Box Exit 3", "MP4Box: first", "MP4Box: second"}},
      {"video missing", kWritesOut, dir + "/none.mov", {"MP4Box: Video nicht kopierbar: " + std::make_error_code(std::errc::no_such_file_or_directory).message()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool(c.body, c.executable);
    LogCapture log;
    EXPECT_FALSE(muxMP4(audio, c.video, old, 0.5));
    EXPECT_EQ(log.messages(), c.lines);
    EXPECT_EQ(readFile(old), "an earlier movie");
  }
  tool(kWritesOut, false);
  LogCapture log;
  EXPECT_FALSE(muxMP4(audio, std::nullopt, old, 0));
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with("MP4Box-Start fehlgeschlagen: ")) << log.messages()[0];
  EXPECT_EQ(readFile(old), "an earlier movie");
}

// A cancel during the run ends the tool: no line, no file, no working folder.
TEST_F(MP4Mux, CancelEndsTheTool) {
  const std::string pidFile = dir + "/pid";
  // The pid is written under another name and then moved, so the file is complete from the moment
  // it exists. exec lets sleep take over the shell's process, so the recorded pid is that of the
  // sleeping process itself and no child outlives it.
  tool("echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile + "'; exec sleep 600");
  const std::string old = dir + "/old.mp4";
  std::ofstream(old) << "an earlier movie";
  LogCapture log;
  bool joined = true;
  std::thread job([&] { joined = muxMP4(audio, std::nullopt, old, 0); });
  // Waits for both signs: the pid file shows that the script runs, the value from
  // runningToolProcess that there is a process on record for the cancel to end.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return fs::exists(pidFile) && runningToolProcess().has_value(); }));
  const pid_t pid = std::stoi(readFile(pidFile));
  requestJobCancel();
  // joined is written by the other thread, so it may be read after the join and not before.
  job.join();
  EXPECT_FALSE(joined);
  // A killed process keeps its /proc entry until its parent has waited for it, so this asks for
  // the tool to be reaped as well as ended.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
  EXPECT_TRUE(log.startingWith("MP4Box").empty());
  EXPECT_EQ(readFile(old), "an earlier movie");
}

// Without the tool, a sound that is not IAMF goes through the movie mux: a WAV
// becomes AAC beside the copied picture, or stands alone after its delay.
TEST_F(MP4Mux, InProcessEncodesOtherSound) {
  for (const char* judge : {"ffprobe", "ffmpeg", "sox"}) ASSERT_TRUE(testenv::toolInstalled(judge));
  const std::string wav = dir + "/tone.wav", movie = dir + "/black.mp4";
  ASSERT_EQ(testenv::run("sox -n -r 48000 -c 2 -b 24 '" + wav + "' synth 4 sine 440 vol 0.2 2>&1"), 0);
  ASSERT_TRUE(writeBlackVideo(movie, 320, 240, {}, 4));
  LogCapture log;
  const std::string both = dir + "/both.mp4", alone = dir + "/alone.mp4";
  ASSERT_TRUE(muxMP4(wav, movie, both, 0.5));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "MP4Box: both.mp4 geschrieben"));
  EXPECT_EQ(ffprobe(both, "codec_name"), "h264\naac\n");
  ASSERT_TRUE(muxMP4(wav, std::nullopt, alone, 0.5));
  EXPECT_EQ(ffprobe(alone, "codec_name"), "aac\n");  // the sound alone
  const std::string fields = ffprobe(alone, "start_time,duration");
  std::istringstream read(fields);
  double start = 0, duration = 0;
  read >> start >> duration;
  // An AAC frame of 1024 samples lasts about 21 ms at 48 kHz, so the tolerances leave room for one
  // frame at the start and two in the length.
  EXPECT_NEAR(start, 0.5, 0.03) << fields;
  EXPECT_NEAR(duration, 4.0, 0.05) << fields;
  EXPECT_FALSE(log.contains("MP4Box nicht im Bundle"));
  EXPECT_EQ(log.startingWith("MP4Box: ").size(), 2u);
}

namespace {

// An IAMF file of `seconds` of noise in the layout, from the system's own writer.
std::string iamfFixture(const std::string& path, const char* layout, double seconds) {
  std::string error;
  auto writer = TALVENIAMFWriter::create(path, layout, 48000, &error);
  EXPECT_TRUE(writer) << error;
  if (!writer) return path;
  const size_t frames = static_cast<size_t>(seconds * 48000);
  std::vector<uint8_t> bytes(frames * static_cast<size_t>(writer->channels()) * 3);
  uint32_t state = 1;
  // The fixed seed gives the same noise on each run; the product wraps in uint32_t, and the top
  // byte is the least regular part of such a generator.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  EXPECT_TRUE(writer->writeEncoded(bytes.data(), frames));
  EXPECT_TRUE(writer->finish(-23.0f, -1.0f));
  return path;
}

}  // namespace

// Without the tool an IAMF sound goes into our own boxes beside the copied
// H.264 picture, judged by ffprobe, mediainfo, ffmpeg's decoder and a box walker.
TEST_F(MP4Mux, InProcessIAMFJudged) {
  for (const char* judge : {"ffprobe", "ffmpeg", "mediainfo"}) ASSERT_TRUE(testenv::toolInstalled(judge));
  const std::string sound = iamfFixture(dir + "/mix.iamf", "5.1", 3.51), movie = dir + "/black.mp4";
  ASSERT_TRUE(writeBlackVideo(movie, 640, 360, {}, 4));
  std::string error;
  const auto reader = TALVENIAMFReader::open(sound, &error);
  ASSERT_TRUE(reader) << error;
  const std::string descriptors = dir + "/descriptors.bin";
  std::ofstream(descriptors, std::ios::binary)
      .write(reinterpret_cast<const char*>(reader->descriptors().data()),
             static_cast<std::streamsize>(reader->descriptors().size()));
  struct Case {
    double delay;
    std::optional<std::string> picture;
    std::string streams;
  };
  // The picture's quarter turn is kept.
  const std::string turned = dir + "/turned.mp4", turnedOut = dir + "/turned_out.mp4";
  ASSERT_EQ(testenv::run("ffmpeg -v error -i '" + movie + "' -c copy -metadata:s:v rotate=90 '" + turned + "' 2>&1"), 0);
  ASSERT_TRUE(muxMP4(sound, turned, turnedOut, 0));
  const auto rotation = [](const std::string& path) {
    return testenv::commandOutput("ffprobe -v error -select_streams v -show_entries stream_side_data=rotation "
                                  "-of default=nw=1 '" + path + "'");
  };
  // Makes sure ffmpeg did write the turn; without it both readings could be empty and the
  // comparison below would pass for nothing.
  EXPECT_NE(rotation(turned).find("90"), std::string::npos) << rotation(turned);
  EXPECT_EQ(rotation(turnedOut), rotation(turned));
  // ffprobe reports the IAMF stream's codec as unknown, which is why the tag is read as well. A
  // delay of 0.5 s starts the sound at 0.5 s with its full 3.51 s; -0.25 s starts it at 0 and cuts
  // the front, leaving 3.51 - 0.25 = 3.26 s.
  const Case cases[] = {{0.5, movie, "h264\nunknown\n"}, {-0.25, movie, "h264\nunknown\n"}, {0, std::nullopt, "unknown\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    LogCapture log;
    const std::string out = dir + "/joined.mp4";
    ASSERT_TRUE(muxMP4(sound, c.picture, out, c.delay));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"MP4Box: joined.mp4 geschrieben"});
    EXPECT_EQ(ffprobe(out, "codec_name"), c.streams);
    const std::string fields = testenv::commandOutput(
        "ffprobe -v error -select_streams a -show_entries stream=codec_tag_string,start_time,duration "
        "-of default=nw=1:nk=1 '" + out + "'");
    std::istringstream read(fields);
    std::string tag;
    double start = 0, duration = 0;
    read >> tag >> start >> duration;
    EXPECT_EQ(tag, "iamf") << fields;
    EXPECT_NEAR(start, std::max(c.delay, 0.0), 0.001) << fields;
    EXPECT_NEAR(duration, 3.51 + std::min(c.delay, 0.0), 0.001) << fields;
    EXPECT_EQ(testenv::commandOutput("mediainfo --Output='Audio;%CodecID%' '" + out + "'"), "iamf\n");
    std::string walked;
    EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/formats/mp4_walk.py"),
                                     "'" + out + "' '" + sound + "' '" + descriptors + "' " +
                                         std::to_string(muxDelayMilliseconds(c.delay)),
                                     &walked),
              0)
        << walked;
    if (c.picture) {
      std::string decoded;
      // ffmpeg can report decoding errors and still exit with 0, so its output has to be empty
      // too.
      EXPECT_EQ(testenv::run("ffmpeg -v error -i '" + out + "' -map 0:v -f null - 2>&1", &decoded), 0);
      EXPECT_EQ(decoded, "");
    }
  }
}

// Without the tool a picture that is not H.264 is re-encoded as H.264 beside
// the IAMF sound: the same size, frame count and rate, decoded cleanly; a
// cancel during the re-encode leaves no line, no file and no working folder.
TEST_F(MP4Mux, InProcessReencodesOtherPictures) {
  for (const char* judge : {"ffprobe", "ffmpeg"}) ASSERT_TRUE(testenv::toolInstalled(judge));
  const std::string sound = iamfFixture(dir + "/mix.iamf", "2.0", 2.0), mpeg4 = dir + "/mpeg4.mp4";
  ASSERT_EQ(testenv::run("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4 '" + mpeg4 +
                         "' 2>&1"),
            0);
  LogCapture log;
  const std::string out = dir + "/joined.mp4";
  ASSERT_TRUE(muxMP4(sound, mpeg4, out, 0));
  EXPECT_EQ(log.messages(), std::vector<std::string>{"MP4Box: joined.mp4 geschrieben"});
  EXPECT_EQ(ffprobe(out, "codec_name"), "h264\nunknown\n");
  const std::string reading = pictureReading(out);
  EXPECT_EQ(reading, pictureReading(mpeg4));
  // 2 s at 25 frames a second are 50 frames; this also shows that the two equal readings hold real
  // values.
  EXPECT_NE(reading.find("nb_read_frames=50"), std::string::npos) << reading;
  std::string decoded;
  EXPECT_EQ(testenv::run("ffmpeg -v error -i '" + out + "' -map 0:v -f null - 2>&1", &decoded), 0);
  EXPECT_EQ(decoded, "");

  const std::string old = dir + "/old.mp4";
  std::ofstream(old) << "an earlier movie";
  const size_t before = entries(dir);
  log.clear();
  jobCancelRequested = true;
  EXPECT_FALSE(muxMP4(sound, mpeg4, old, 0));
  EXPECT_TRUE(log.startingWith("MP4Box").empty());
  EXPECT_EQ(readFile(old), "an earlier movie");
  EXPECT_EQ(entries(dir), before);
}

// A truncated IAMF file or a movie without a picture fails with a line and
// leaves nothing; an older file stays.
TEST_F(MP4Mux, HostileInputsLeaveNothing) {
  const std::string sound = iamfFixture(dir + "/mix.iamf", "2.0", 1.0), movie = dir + "/black.mp4";
  ASSERT_TRUE(writeBlackVideo(movie, 320, 240, {}, 2));
  const std::string bytes = readFile(sound);
  const std::string cut = dir + "/cut.iamf";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 1000);
  const std::string old = dir + "/old.mp4", fresh = dir + "/fresh.mp4";
  std::ofstream(old) << "an earlier movie";
  struct Case {
    std::string sound;
    std::optional<std::string> picture;
    std::string line;
  };
  const size_t before = entries(dir);
  // The second case passes the IAMF file as its own picture, a file that exists but has no picture
  // track. The third is paired with a delay of -2 s in the loop, more than the 1 s of sound there
  // is.
  const Case cases[] = {{cut, movie, "MP4Box: cut.iamf nicht lesbar: "},
                        {sound, sound, "MP4Box: keine Bildspur in mix.iamf"},
                        {sound, std::nullopt, "MP4Box: die Verzoegerung laesst keinen Ton uebrig"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.line);
    LogCapture log;
    if (i == std::size(cases) - 1) {  // a delay that skips the whole sound
      EXPECT_FALSE(muxMP4(c.sound, c.picture, old, -2.0));
    } else {
      // Once over an existing movie and once to a new name: the first must stay as it was, the
      // second must not appear, which the count of entries shows.
      EXPECT_FALSE(muxMP4(c.sound, c.picture, old, 0));
      EXPECT_FALSE(muxMP4(c.sound, c.picture, fresh, 0));
    }
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(log.messages()[0].starts_with(c.line)) << log.messages()[0];
    EXPECT_EQ(readFile(old), "an earlier movie");
    EXPECT_EQ(entries(dir), before);
  }
  // A cancel before the first sample: no line, no file.
  LogCapture log;
  jobCancelRequested = true;
  EXPECT_FALSE(muxMP4(sound, movie, fresh, 0));
  EXPECT_TRUE(log.startingWith("MP4Box").empty());
  EXPECT_EQ(entries(dir), before);
}

}  // namespace mp4_mux_test
