// The FFmpeg movie player under the video sync, end to end on an all-intra
// test clip; ffprobe gives the clip's frame grid.
#include "support/test_env.h"
#include "transport/video_sync.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <sstream>

namespace movie_follow_test {
namespace {

// The clip is encoded at 25 frames per second, so one frame lasts 0.04 s. The tests use this as
// tolerance, and it has to change together with the rate in SetUpTestSuite.
constexpr double frame_s = 1.0 / 25.0;

// Forwards to the FFmpeg player and counts the seeks.
class CountingPlayer final : public MoviePlayer {
 public:
  CountingPlayer() : inner_(makeMoviePlayer()) {
    // The sync and the tests hold only this wrapper, so the inner player's frames have to be
    // passed on as its own signal.
    connect(inner_.get(), &MoviePlayer::frameShown, this, &MoviePlayer::frameShown);
  }
  void replaceItem(const QString& path) override { inner_->replaceItem(path); }
  void play() override { inner_->play(); }
  void pause() override { inner_->pause(); }
  double rate() const override { return inner_->rate(); }
  double currentTime() const override { return inner_->currentTime(); }
  void seek(double time_s) override {
    ++seeks;
    inner_->seek(time_s);
  }
  int seeks = 0;

 private:
  std::unique_ptr<MoviePlayer> inner_;
};

class MovieFollow : public ::testing::Test {
 protected:
  // Encodes the clip once for the suite. A failed ASSERT here leaves only this function; the grid
  // then stays empty and SetUp stops each test on its size check.
  static void SetUpTestSuite() {
    ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
    ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
    clip_ = testenv::scratchFolder("movie_follow") + "/clip.mp4";
    // With -g 1 every frame is a keyframe, and 20 s at 25 frames per second give the 500 frames
    // that SetUp expects.
    testenv::commandOutput("ffmpeg -y -loglevel error -f lavfi -i testsrc2=size=160x120:rate=25 -t 20 "
                           "-c:v mpeg4 -g 1 '" + clip_ + "'");
    std::istringstream lines(testenv::commandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" + clip_ + "'"));
    grid_.clear();
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) grid_.push_back(testenv::numberIn(line));
  }

  void SetUp() override {
    ASSERT_EQ(grid_.size(), 500u);
    auto owned = std::make_unique<CountingPlayer>();
    // The raw pointer is taken before the move, because ownership then goes to sync_; player_ must
    // not be used after sync_ is gone.
    player_ = owned.get();
    sync_ = std::make_unique<TALVENVideoSync>(std::move(owned));
    // Both sources read the fixture's fields when called, so a test steers the transport by
    // assigning transport_s_ and running_.
    sync_->timeSource = [this] { return transport_s_; };
    sync_->playingSource = [this] { return running_; };
    QObject::connect(player_, &MoviePlayer::frameShown, [this](const QImage& picture, double pts) {
      shown_s_ = pts;
      shownSize_ = picture.size();
      ++frames_;
    });
  }

  // The grid frame that covers a time.
  static double gridFrameAt(double t) {
    // upper_bound finds the first frame after t, and the one before it covers t: between frames at
    // 3.48 and 3.52, 3.5 gives 3.48. The 1e-9 keeps a time that lies on a frame from falling to
    // the previous one through rounding. The grid must not be empty.
    const auto after = std::upper_bound(grid_.begin(), grid_.end(), t + 1e-9);
    return after == grid_.begin() ? grid_.front() : *(after - 1);
  }

  // Waits until the picture shown covers the followed time (and the player has settled there).
  bool showsFrameAt(double t) {
    return testenv::processEventsUntil([&] { return std::fabs(shown_s_ - gridFrameAt(t)) < 1e-6; }, 20000);
  }

  static inline std::string clip_;
  static inline std::vector<double> grid_;
  CountingPlayer* player_ = nullptr;
  std::unique_ptr<TALVENVideoSync> sync_;
  double transport_s_ = 0.0;
  bool running_ = false;
  double shown_s_ = -1.0;
  QSize shownSize_;
  int frames_ = 0;
};

TEST_F(MovieFollow, StandingTransportShowsTheFrameOfTimePlusOffset) {
  transport_s_ = 3.0;
  sync_->setOffset(0.5);
  sync_->open(QUrl::fromLocalFile(QString::fromStdString(clip_)));
  struct Case {
    double t, offset;
  } cases[] = {{3.0, 0.5}, {7.31, 0.0}, {7.31, -2.02}, {12.0, 1.234}, {-5.0, 0.2}, {0.5, -3.0}, {19.97, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " + " + std::to_string(c.offset));
    transport_s_ = c.t;
    sync_->setOffset(c.offset);
    // The transport time is clamped before the offset is added, then the sum again: -5.0 with 0.2
    // gives 0.2, not 0, and 0.5 with -3.0 gives 0.
    const double followed = std::max(0.0, std::max(0.0, c.t) + c.offset);
    ASSERT_TRUE(showsFrameAt(followed)) << "shown " << shown_s_;
    EXPECT_LE(std::fabs(shown_s_ - followed), frame_s);
    EXPECT_EQ(shownSize_, QSize(160, 120));
    // The player's time is the followed time itself, not the start of the frame: at 7.31 the
    // picture is the one from 7.28.
    EXPECT_NEAR(player_->currentTime(), followed, 0.001);
    EXPECT_EQ(player_->rate(), 0.0);
  }
}

TEST_F(MovieFollow, RunningTransportDriftsLittleAndSeeksRarely) {
  sync_->open(QUrl::fromLocalFile(QString::fromStdString(clip_)));
  transport_s_ = 4.0;
  ASSERT_TRUE(showsFrameAt(4.0));
  // Drops the seeks spent on opening and on reaching 4 s, so the limit below counts the running
  // phase only.
  player_->seeks = 0;
  // The transport runs on the wall clock from 4 s for two seconds.
  QElapsedTimer wall;
  wall.start();
  auto transportNow = [&] { return 4.0 + static_cast<double>(wall.nsecsElapsed()) * 1e-9; };
  sync_->timeSource = transportNow;
  running_ = true;
  double worstDrift = 0.0;
  int framesSeen = 0;
  QObject::connect(player_, &MoviePlayer::frameShown, [&](const QImage&, double pts) {
    ++framesSeen;
    worstDrift = std::max(worstDrift, std::fabs(pts - transportNow()));
  });
  testenv::processEventsUntil([&] { return wall.elapsed() >= 2000; }, 10000);
  const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
  EXPECT_GT(framesSeen, 10);
  // Allows 0.1 s of drift plus one frame, 0.14 s in all, since a frame's pts marks only its start.
  EXPECT_LE(worstDrift, 0.1 + frame_s);
  EXPECT_LE(player_->seeks, 30.0 * seconds);
  EXPECT_EQ(player_->rate(), 1.0);
}

}  // namespace

}  // namespace movie_follow_test
