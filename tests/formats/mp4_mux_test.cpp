// The MP4 mux of a sound and an optional picture: through a fake "MP4Box" the
// test writes into its own tool folder (it records its arguments and writes
// what a real tool would), and in process without the tool, judged by ffprobe.
#include "core/folders.h"
#include "core/jobs.h"
#include "formats/iamf/mp4_mux.h"
#include "formats/iamf/tool_runner.h"
#include "formats/video/black_video.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sstream>
#include <thread>

using namespace fmt_test;

namespace {

class MP4Mux : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshFolder("mp4mux/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    tools = dir + "/libexec";
    fs::create_directories(tools);
    setTalvenToolFolder(tools);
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
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir
                        << "/MP4Box.args'\n"
                        << body << "\n";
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
    EXPECT_EQ(fileBytes(out), c.bytes);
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
  const Case cases[] = {
      {"exit 0 without out.mp4", "echo 'Import done'", std::nullopt, {"MP4Box Exit 0", "MP4Box: Import done"}},
      {"exit 3 with lines",
       std::string(kWritesOut) + "\nprintf 'first\\n\\nsecond\\n' >&2; exit 3",
       std::nullopt,
       {"MP4Box Exit 3", "MP4Box: first", "MP4Box: second"}},
      {"video missing", kWritesOut, dir + "/none.mov", {"MP4Box: Video nicht kopierbar: No such file or directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool(c.body, c.executable);
    LogCapture log;
    EXPECT_FALSE(muxMP4(audio, c.video, old, 0.5));
    EXPECT_EQ(log.messages(), c.lines);
    EXPECT_EQ(fileBytes(old), "an earlier movie");
  }
  tool(kWritesOut, false);
  LogCapture log;
  EXPECT_FALSE(muxMP4(audio, std::nullopt, old, 0));
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with("MP4Box-Start fehlgeschlagen: ")) << log.messages()[0];
  EXPECT_EQ(fileBytes(old), "an earlier movie");
}

// A cancel during the run ends the tool: no line, no file, no working folder.
TEST_F(MP4Mux, CancelEndsTheTool) {
  const std::string pidFile = dir + "/pid";
  tool("echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile + "'; exec sleep 600");
  const std::string old = dir + "/old.mp4";
  std::ofstream(old) << "an earlier movie";
  LogCapture log;
  bool joined = true;
  std::thread job([&] { joined = muxMP4(audio, std::nullopt, old, 0); });
  ASSERT_TRUE(testenv::processEventsUntil([&] { return fs::exists(pidFile) && runningToolProcess().has_value(); }));
  const pid_t pid = std::stoi(fileBytes(pidFile));
  requestJobCancel();
  job.join();
  EXPECT_FALSE(joined);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
  EXPECT_TRUE(log.startingWith("MP4Box").empty());
  EXPECT_EQ(fileBytes(old), "an earlier movie");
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
  EXPECT_NEAR(start, 0.5, 0.03) << fields;
  EXPECT_NEAR(duration, 4.0, 0.05) << fields;
  EXPECT_FALSE(log.contains("MP4Box nicht im Bundle"));
  EXPECT_EQ(log.startingWith("MP4Box: ").size(), 2u);
}
