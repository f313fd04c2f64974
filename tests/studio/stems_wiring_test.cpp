// The stem preview as the root wires it: "stemPlayer" opens the player window
// over the shared player, closing it pauses that player, and the reaction
// rehearsal plays the rehearsed object's file through the same player at the
// rehearsal's level, muted when it is muted.
#include "app/window_registry.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "react/react_audition.h"
#include "react/react_services.h"
#include "stems/stem_player.h"
#include "stems/stem_player_view.h"
#include "studio/wiring.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

namespace stems_wiring_test {

TEST(StemsWiring, ThePlayerWindowAndTheRehearsalShareOnePlayer) {
  wireStemPreview();
  TALVENStemPlayer& player = TALVENStemPlayer::shared();
  TALVENReactAudition& audition = reactServices().audition;
  EXPECT_EQ(audition.player, static_cast<TALVENStemPreview*>(&player));

  EditProject edit(makeDetachedEditContext());
  EditTrack track;
  track.id = "vox";
  track.name = "Vox";
  track.type = "spatial_object";
  track.filename = "vox.wav";
  testenv::writeFloatWav(edit.projectDir().toStdString() + "/tracks/vox.wav",
                         {std::vector<float>(96000, 0.25f), std::vector<float>(96000, -0.25f)});
  edit.setTracks({track});

  // Muted before the rehearsal, with the player's own volume moved meanwhile.
  audition.setLevel(0.6f);
  audition.toggleMute();
  player.setVolume(0.9f);
  audition.start(edit.tracks()[0], edit.projectDir(), edit);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_TRUE(player.spatialize());
  EXPECT_EQ(player.stemName(), "vox.wav");
  EXPECT_EQ(player.volume(), 0.0f);
  audition.toggleMute();
  EXPECT_EQ(player.volume(), 0.6f);
  audition.stop();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_FALSE(player.spatialize());
  audition.setLevel(0.8f);

  TALVENWindowRegistry windows{{[&edit] { return &edit; }, {}}};
  registerStemPlayerWindow(windows);
  TALVENSceneWindow* window = windows.open(QStringLiteral("stemPlayer"));
  ASSERT_NE(window, nullptr);
  auto* view = qobject_cast<StemPlayerView*>(window->content());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(view->size(), QSize(420, 240));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  player.play();
  ASSERT_TRUE(player.isPlaying());
  const QPointer<TALVENSceneWindow> open(window);
  QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("close")), Qt::LeftButton);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(!open || !open->isVisible());
  EXPECT_EQ(player.stemName(), "vox.wav") << "the file stays loaded";
}

}  // namespace stems_wiring_test
