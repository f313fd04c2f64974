#include "transport/video_timecode.h"

extern "C" {
#include <libavutil/timecode.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace video_timecode_test {
namespace {

TEST(VideoTimecode, Examples) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double t, fps;
    const char* start;
    const char* text;
  } cases[] = {
      {3.5, 25, "01:00:00:00", "01:00:03:13"},
      {1.0, 25, "23:59:59:24", "00:00:00:24"},  // hours wrap at 24
      {0.0, 25, "10:00:00:00", "10:00:00:00"},
      {5.0, 25, "01:00:00", "00:00:05:00"},  // three pieces add nothing
      {5.0, 25, "", "00:00:05:00"},
      {-3.0, 25, "01:00:00:10", "01:00:00:10"},  // a negative time shows the start
      {nan, 25, "01:00:00:10", "01:00:00:10"},
      {2.5, 1.4, "", "00:00:03:00"},  // below 2 frames per second: one, frame field 00
      {2.4, 0.0, "00:00:01:00", "00:00:03:00"},
      {1.0, 29.97, "", "00:00:01:00"},  // 30 frames, never dropped
      {1.0, 23.976, "", "00:00:01:00"},
      {0.0, 25, "01::00:00:00", "01:00:00:00"},  // empty pieces dropped
      {0.0, 25, "+01:x:00:30", "01:00:01:05"},   // a bad piece counts 0; frames carry
      {0.0, 25, "-01:00:00:00", "00:00:00:00"},  // a negative total is 0
      {0.0, 25, "00:00:10:-5", "00:00:09:20"},
      {0.0, 25, "99999999999999999999:00:00:00", "00:00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + " + std::to_string(c.t) + " @ " + std::to_string(c.fps));
    EXPECT_EQ(videoTimecode(c.t, c.fps, c.start), c.text);
  }
}

// libavutil's non-dropping timecode with hours wrapped at 24 is the judge over
// a range of frame counts, rates and starts.
TEST(VideoTimecode, AgreesWithLibavutil) {
  const int rates[] = {24, 25, 30, 50, 60};
  const int64_t counts[] = {0, 1, 24, 25, 29, 59, 1499, 1500, 89999, 90000, 2159999, 2160000, 2160001, 4320123};
  for (int fps : rates) {
    for (int64_t frames : counts) {
      for (const char* start : {"", "01:00:00:00", "23:59:59:00"}) {
        AVTimecode tc{};
        if (*start)
          ASSERT_EQ(av_timecode_init_from_string(&tc, AVRational{fps, 1}, start, nullptr), 0);
        else
          ASSERT_EQ(av_timecode_init(&tc, AVRational{fps, 1}, 0, 0, nullptr), 0);
        tc.flags |= AV_TIMECODE_FLAG_24HOURSMAX;
        char expected[AV_TIMECODE_STR_SIZE];
        av_timecode_make_string(&tc, expected, static_cast<int>(frames));
        SCOPED_TRACE(std::to_string(fps) + " fps, " + start + " + " + std::to_string(frames));
        EXPECT_EQ(videoTimecode(static_cast<double>(frames) / fps, fps, start), expected);
      }
    }
  }
}

TEST(VideoTimecode, Captions) {
  EXPECT_EQ(videoOffsetText(0.0), "+0.000 s");
  EXPECT_EQ(videoOffsetText(-1.5), "-1.500 s");
  EXPECT_EQ(videoOffsetText(0.04), "+0.040 s");
  struct Case {
    double fps;
    const char* text;
  } rates[] = {{23.976, "24 fps"}, {29.97, "30 fps"}, {59.94, "59.9 fps"}, {25, "25 fps"}};
  for (const Case& c : rates) EXPECT_EQ(videoFpsText(c.fps), c.text);
  EXPECT_DOUBLE_EQ(videoOffsetStep(25), 0.04);
  EXPECT_DOUBLE_EQ(videoOffsetStep(0.5), 1.0);
  EXPECT_DOUBLE_EQ(videoOffsetStep(std::nan("")), 1.0);
}

}  // namespace

}  // namespace video_timecode_test
