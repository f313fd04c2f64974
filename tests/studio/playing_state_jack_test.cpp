// The studio's playing state with the real mixer transport playing into the
// JACK test server: the Transport menu starts it, the model, the floating
// transport's button and the space bar follow the one state the transport
// reports, a drag in the 3D scene records lane points on a "touch" track and
// only moves a "read" track live, and with the loop switched off in the
// floating transport the end of the content stops the state.
#include "core/player_state.h"
#include "mainwindow/scene_edit_handlers.h"
#include "mixer/transport_values.h"
#include "mixer/voice_mixer.h"
#include "program_fixture.h"
#include "scene3d/space_monitor_hub.h"
#include "support/jack_test_server.h"
#include "transport/transport_parts.h"
#include "transport/transport_window.h"

#include <QTest>
#include <algorithm>

namespace playing_state_jack_test {

namespace {

double playedTime() { return transportTime.load(std::memory_order_relaxed); }

// Waits until the transport time has moved past `time_s`.
bool playedPast(double time_s) { return testenv::processEventsUntil([&] { return playedTime() > time_s; }); }

// Five steps of a zigzag drag, each a tenth of a second of transport time
// after the last (off the lanes' 0.1 s grid, as a real drag is).
void dragThroughTime(const TALVENSceneViewProps& scene, const std::string& id) {
  for (int step = 0; step < 5; ++step) {
    ASSERT_TRUE(playedPast(playedTime() + 0.1));
    scene.onMove(id, -0.5f * float(step), step % 2 == 0 ? 0.5f : 1.5f, 1.0f);
  }
  scene.onRelease(id);
}

const EditTrack& trackOf(EditProject& edit, const std::string& id) {
  return *std::find_if(edit.tracks().begin(), edit.tracks().end(), [&](const EditTrack& t) { return t.id == id; });
}

TEST(StudioPlayingState, OneStateFromTheTransportDrivesTheMenuTheToggleAndTheDrags) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  RunningStudio program;
  EditProject& edit = program.edit();
  StudioModel& model = program.model();
  edit.importAudioFile(RunningStudio::toneFile("touch", 4.0, 440));
  edit.importAudioFile(RunningStudio::toneFile("read", 4.0, 660));
  ASSERT_EQ(edit.tracks().size(), 2u);
  const std::string touch = edit.tracks()[0].id, read = edit.tracks()[1].id;
  edit.setTrackAutomationMode(touch, "touch");
  edit.setTrackAutomationMode(read, "read");
  edit.setTrackPosition(read, 0.0f, 0.0f, 2.0f);

  QAction* playMenu = program.menuItem("tr_play_menu");
  ASSERT_TRUE(playMenu);
  playMenu->trigger();
  EXPECT_TRUE(model.isPlaying());
  ASSERT_TRUE(TALVENOutputEngine::shared().isRunning());
  ASSERT_FALSE(TALVENOutputEngine::shared().output().isOnNullDevice());
  TALVENSceneWindow* transport = program.app().openWindow(QStringLiteral("talvenTransport"));
  ASSERT_TRUE(transport);
  auto* transportView = transport->findChild<TransportWindow*>();
  ASSERT_TRUE(transportView);
  transportView->refresh();
  EXPECT_EQ(transportView->button(TransportWindow::playPause)->symbol(), QStringLiteral("pause.fill"));

  const TALVENSceneViewProps scene = sceneEditProps({edit, model, SpaceMonitorHub::shared().space()});
  dragThroughTime(scene, touch);
  const EditTrack& touched = trackOf(edit, touch);
  EXPECT_GE(touched.laneX.size(), 3u);
  EXPECT_EQ(touched.laneX.size(), touched.laneZ.size());

  dragThroughTime(scene, read);
  const EditTrack& readTrack = trackOf(edit, read);
  EXPECT_TRUE(readTrack.laneX.empty());
  EXPECT_EQ((TALVENPosition{readTrack.x, readTrack.y, readTrack.z}), (TALVENPosition{0.0f, 0.0f, 2.0f}));
  EXPECT_EQ(trackPositions.at(read), (TALVENPosition{2.0f, 0.5f, 1.0f}));

  // The space bar is the same toggle: it pauses what the menu started.
  program.mainWindow().activateWindow();
  QTest::keyClick(&program.mainWindow(), Qt::Key_Space);
  EXPECT_FALSE(model.isPlaying());
  EXPECT_FALSE(TALVENVoiceMixer::shared().isPlaying.load());
  transportView->refresh();
  EXPECT_EQ(transportView->button(TransportWindow::playPause)->symbol(), QStringLiteral("play.fill"));

  // Played to the end of the content with the loop switched off, the render
  // thread stops: the model follows.
  if (playerLoopOn.load()) transportView->button(TransportWindow::loop)->click();
  ASSERT_FALSE(playerLoopOn.load());
  TALVENMixerTransport::shared().seek(std::max<int64_t>(TALVENVoiceMixer::shared().contentEndFrame() - 4800, 0));
  playMenu->trigger();
  ASSERT_TRUE(model.isPlaying());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.isPlaying(); }));
  EXPECT_FALSE(TALVENVoiceMixer::shared().isPlaying.load());
  // The desks' meters fall to zero once the end has stopped the sound.
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  EXPECT_TRUE(testenv::processEventsUntil([&] {
    for (const auto& meter : mixer.channelMeters())
      if (meter.load() != 0.0f) return false;
    return mixer.level(touch) == 0.0f && mixer.level(read) == 0.0f;
  })) << "meters still show a level after the stop at the end";
}

}  // namespace

}  // namespace playing_state_jack_test
