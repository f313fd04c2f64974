// The video export's offset timecode and its black picture, judged by ffprobe
// and ffmpeg's decoder.
#include "core/jobs.h"
#include "formats/video/black_video.h"
#include "formats/video/video_offset.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace fmt_test;

TEST(VideoOffset, Timecodes) {
  struct Case {
    const char* text;
    double fps, seconds;
  };
  const Case cases[] = {
      {"00:00:01:12", 24, 1.5},      {"-00:00:02:00", 24, -2},     {"  00:00:01:12 \t", 24, 1.5},
      {"00:02:00", 24, 0},           {"", 24, 0},                  {"00:00:01:12", 0, 0},
      {"00:00:01:12", -24, 0},       {"aa:00:01:00", 24, 1},       {"01:02:03:04", 25, 3723.16},
      {"00::00:01:1.5", 24, 1.0625}, {"00:00:01:00:00", 24, 0},    {"-", 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(videoOffsetSeconds(c.text, c.fps), c.seconds, 1e-9);
  }
}

TEST(BlackVideo, NinetyThreeSecondsJudged) {
  for (const char* tool : {"ffprobe", "ffmpeg"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  LogCapture log;
  const std::string dir = freshFolder("video/black");
  const std::string out = dir + "/black.mp4";
  std::vector<double> progress;
  ASSERT_TRUE(writeBlackVideo(out, 1920, 1080, [&](double p) { progress.push_back(p); }, 93.4));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Blackscreen: 93 s, 1920x1080"));
  EXPECT_EQ(progress, (std::vector<double>{30 / 94.0, 60 / 94.0, 90 / 94.0, 1.0}));
  EXPECT_EQ(testenv::commandOutput("ffprobe -v error -count_frames -show_entries "
                                   "stream=codec_name,width,height,avg_frame_rate,nb_read_frames -of default=nw=1 '" +
                                   out + "'"),
            "codec_name=h264\nwidth=1920\nheight=1080\navg_frame_rate=1/1\nnb_read_frames=94\n");
  // No run of more than 60 frames without a keyframe.
  std::istringstream keys(testenv::commandOutput("ffprobe -v error -show_entries frame=key_frame -of csv=p=0 '" + out + "'"));
  int sinceKey = 0, longest = 0;
  for (std::string line; std::getline(keys, line);) {
    sinceKey = line == "1" ? 1 : sinceKey + 1;
    longest = std::max(longest, sinceKey);
  }
  EXPECT_LE(longest, 60);
  std::string decoded;
  EXPECT_EQ(testenv::run("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &decoded), 0);
  EXPECT_EQ(decoded, "");
  EXPECT_EQ(entries(dir), 1u);  // no temporary file left beside it
}

TEST(BlackVideo, NothingWithoutLengthOrOnCancel) {
  LogCapture log;
  const std::string dir = freshFolder("video/black-none");
  EXPECT_FALSE(writeBlackVideo(dir + "/zero.mp4", 640, 360, {}, 0));
  EXPECT_FALSE(writeBlackVideo(dir + "/negative.mp4", 640, 360, {}, -3));
  EXPECT_TRUE(log.lines().empty());
  const std::string old = dir + "/old.mp4";
  std::ofstream(old) << "an earlier movie";
  beginJob();
  EXPECT_FALSE(writeBlackVideo(old, 640, 360, [](double) { jobCancelRequested = true; }, 120));
  endJob();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(fileBytes(old), "an earlier movie");
  EXPECT_EQ(entries(dir), 1u);
}
