// The video sync window over a scripted player, under real mouse events.
#include "app/lang.h"
#include "core/player_state.h"
#include "fake_movie_player.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "transport/player_layer_view.h"
#include "transport/video_sync.h"
#include "transport/video_sync_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace video_sync_view_test {
namespace {

// The view refers to edit and vid, so it is declared after them and destroyed before them. The
// player pointer is borrowed from vid, which owns the fake.
class VideoSyncViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transportTime = 0.0;
    edit = std::make_unique<EditProject>(makeDetachedEditContext());
    edit->setFps(25);
    edit->setSmpteStartOffset("01:00:00:00");
    edit->setTitle("");
    auto owned = std::make_unique<FakeMoviePlayer>();
    player = owned.get();
    vid = std::make_unique<TALVENVideoSync>(std::move(owned));
    view = std::make_unique<VideoSyncView>(*edit, *vid);
    // Stands in for the file dialog; an empty answer counts as cancelling.
    view->chooseFile = [this](QWidget*) { return answer; };
    view->resize(720, 480);
    view->show();
  }
  // transportTime is global and would otherwise carry over into later tests.
  void TearDown() override { transportTime = 0.0; }

  std::unique_ptr<EditProject> edit;
  FakeMoviePlayer* player = nullptr;
  std::unique_ptr<TALVENVideoSync> vid;
  std::unique_ptr<VideoSyncView> view;
  QString answer;
};

TEST_F(VideoSyncViewTest, EmptyStateOpensAMovie) {
  EXPECT_TRUE(view->emptyState()->isVisible());
  // The casts give the list one element type, since the accessors return different widget classes.
  for (QWidget* hidden : {view->badge(), static_cast<QWidget*>(view->timecode()),
                          static_cast<QWidget*>(view->clearButton()), static_cast<QWidget*>(view->playerView())})
    EXPECT_FALSE(hidden->isVisible());
  EXPECT_GE(view->minimumWidth(), 480);
  EXPECT_GE(view->minimumHeight(), 320);

  QTest::mouseClick(view->emptyOpenButton(), Qt::LeftButton);  // cancelled: nothing changes
  EXPECT_TRUE(vid->url().isEmpty());

  answer = QStringLiteral("/movies/reel 1.mov");
  QTest::mouseClick(view->emptyOpenButton(), Qt::LeftButton);
  // The space in the name must reach the player as it is, not in URL encoding.
  EXPECT_EQ(player->item, answer);
  EXPECT_FALSE(view->emptyState()->isVisible());
  EXPECT_TRUE(view->badge()->isVisible());
  EXPECT_TRUE(view->timecode()->isVisible());
  // The fixture sets an empty title, which the badge replaces by a localized text.
  EXPECT_EQ(view->badgeTitle()->text(), localized(QStringLiteral("vid_untitled")));
  EXPECT_EQ(view->badgeFile()->text(), "reel 1.mov");
  edit->setTitle("Night Drive");
  // The badge follows the project's title without a refresh call from the test.
  EXPECT_EQ(view->badgeTitle()->text(), "Night Drive");

  QTest::mouseClick(view->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(vid->url().isEmpty());
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_FALSE(view->clearButton()->isVisible());
}

TEST_F(VideoSyncViewTest, TimecodeFollowsTheTransport) {
  vid->open(QUrl::fromLocalFile(QStringLiteral("/movies/clip.mp4")));
  transportTime = 3.5;
  view->refreshTimecode();
  // 3.5 s × 25 = 87.5 frames, rounded to 88, which is 3 s and 13 frames after the start offset of
  // one hour.
  EXPECT_EQ(view->timecode()->text(), "01:00:03:13");
  vid->setOffset(2.0);  // the movie's offset is not the transport's
  view->refreshTimecode();
  EXPECT_EQ(view->timecode()->text(), "01:00:03:13");
}

TEST_F(VideoSyncViewTest, StepperMovesByOneFrameWithinTenMinutes) {
  EXPECT_EQ(view->offsetText()->text(), "+0.000 s");
  EXPECT_EQ(view->fpsText()->text(), "25 fps");
  QTest::mouseClick(view->offsetUp(), Qt::LeftButton);
  // One frame at 25 fps is 1 / 25 = 0.04 s.
  EXPECT_DOUBLE_EQ(vid->offsetSec(), 0.04);
  EXPECT_EQ(view->offsetText()->text(), "+0.040 s");
  EXPECT_FALSE(player->seeks.empty());  // the picture jumps at once

  edit->setFps(0.5);  // below 1 frame per second: steps of 1 s
  // Half a second from the limit, so a full step of 1 s would reach -600.5 and has to be held at
  // -600.
  vid->setOffset(-599.5);
  QTest::mouseClick(view->offsetDown(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(vid->offsetSec(), -600.0);
  EXPECT_EQ(view->offsetText()->text(), "-600.000 s");
  EXPECT_FALSE(view->offsetDown()->isEnabled());
  vid->setOffset(600.0);
  // At a limit the button leading further out is disabled, while the other one stays usable for
  // the way back.
  EXPECT_FALSE(view->offsetUp()->isEnabled());
  EXPECT_TRUE(view->offsetDown()->isEnabled());
  edit->setFps(59.94);
  // A rate that isn't close to a whole number keeps one decimal.
  EXPECT_EQ(view->fpsText()->text(), "59.9 fps");
}

}  // namespace

}  // namespace video_sync_view_test
