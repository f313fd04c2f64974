#include "project/edit_project.h"
#include "project/timecode.h"
#include "recording_context.h"

#include <gtest/gtest.h>

#include <limits>

namespace timecode_test {
namespace {

// Sets the cached SMPTE start for one test and puts the previous one back.
class StartOffset {
 public:
  explicit StartOffset(double seconds) : saved_(timecodeStartOffset) { timecodeStartOffset = seconds; }
  ~StartOffset() { timecodeStartOffset = saved_; }

 private:
  double saved_;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(Timecode, Formatting) {
  const StartOffset start(3600);
  struct Case {
    bool smpte;
    bool shift;
    double seconds;
    double fps;
    const char* text;
  };
  const Case cases[] = {
      {false, false, 62.5, 25, "00:01:02.500  12F"},
      {false, false, -3, 25, "00:00:00.000  00F"},
      {false, false, 360000, 25, "100:00:00.000  00F"},  // hours are not wrapped
      {false, false, 0.0625, 25, "00:00:00.063  01F"},   // 62.5 ms: halves away from zero
      {false, true, 1.5, 0, "01:00:01.500  00F"},        // rate below 1 counts as 1
      {true, false, 3600.5, 25, "01:00:00:13"},          // 90,012.5 frames become 90,013
      {true, true, 0, 25, "01:00:00:00"},
      {true, false, 0, 25, "00:00:00:00"},
      {true, false, 2.4, 0, "00:00:02:00"},
      {true, false, 1.0, 29.97, "00:00:01:00"},  // 30 frames per second
      {true, false, 59.99, 29.97, "00:01:00:00"},
      // Not finite or beyond whole numbers: formatted as time 0.
      {false, false, inf, 25, "00:00:00.000  00F"},
      {false, false, notANumber, 25, "00:00:00.000  00F"},
      {false, false, 10, inf, "00:00:00.000  00F"},
      {false, false, 1e300, 25, "00:00:00.000  00F"},
      {true, false, inf, 25, "00:00:00:00"},
      {true, false, 10, inf, "00:00:00:00"},
      {true, false, 10, 1e300, "00:00:00:00"},
      {true, false, 1e17, 1000, "00:00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.shift ? " shifted" : ""));
    EXPECT_EQ(c.smpte ? formatSMPTE(c.shift, c.seconds, c.fps) : formatTimecode(c.shift, c.seconds, c.fps), c.text);
  }
}

TEST(Timecode, Parsing) {
  struct Case {
    const char* text;
    double fps;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"90", 25, 90},
      {"1:30", 30, 90},
      {"01:00:00:00", 25, 3600},
      {"00:00:01:12", 25, 1.48},
      {"00:00:01,5", 25, 1.5},
      {"00:01:02.500  12F", 25, 62.5},
      {"00:00:01:12", 0, 13},
      {"-5", 25, 0},
      {"  0:0x1p3 ", 25, 8},  // the C-locale reader reads hexadecimal
      {"1:2:3:4:5", 25, std::nullopt},
      {"1::2", 25, std::nullopt},
      {"a:b", 25, std::nullopt},
      {"", 25, std::nullopt},
      {"   ", 25, std::nullopt},
      {"00:00:01:x", 25, std::nullopt},
      {"1.5s", 25, std::nullopt},
      // Values no field may store make the whole text unreadable.
      {"nan", 25, std::nullopt},
      {"inf:00", 25, std::nullopt},
      {"1e39", 25, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> got = parseTimecode(c.text, c.fps);
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.seconds, 1e-12);
    }
  }
}

// The cache follows fps and the SMPTE start at once; an unreadable start is 0.
TEST(Timecode, CacheFollowsTheProject) {
  ContextRecorder rec;
  EditProjectContext context = rec.context();
  EditProject p(context);
  p.setFps(30);
  p.setSmpteStartOffset("00:00:02:15");
  EXPECT_EQ(*context.player.timecodeFPS, 30);
  EXPECT_DOUBLE_EQ(*context.player.timecodeStartOffset, 2.5);
  p.setSmpteStartOffset("soon");
  EXPECT_EQ(*context.player.timecodeStartOffset, 0);
}

}  // namespace timecode_test
