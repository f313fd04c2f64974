// The log of an evening's play: five minutes of the play tab's queue, plain
// files on the media player and project packages on the decks crossing over
// their crossfades, on the JACK test server, write only the lines the system
// names, each of a shape of its own below; no step of a fade, no dump, no
// developer's marker.
#include "core/play_queue.h"
#include "core/slots.h"
#include "player/player_av_engine.h"
#include "player/player_tab_view.h"
#include "player/player_transport_bar.h"
#include "player/player_transport_groups.h"
#include "program_fixture.h"
#include "support/jack_test_server.h"
#include "support/log_capture.h"

#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <regex>

namespace play_log_test {

namespace {

constexpr double kItemSeconds = 52.0;
constexpr int kItems = 6;
constexpr int kCrossfadeSeconds = 4;

TEST(PlayLogSlow, FiveMinutesOfAQueueWithCrossfadesLogOnlyTheSystemsOwnLines) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::unique_ptr<testenv::JackTestServer> jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  RunningStudio program;
  auto* tab = program.mainWindow().findChild<PlayerTabView*>();
  ASSERT_TRUE(tab);
  const std::string folder = testenv::scratchFolder("play_log");
  QStringList files;
  for (int i = 0; i < kItems; ++i) {
    const QString tone = RunningStudio::toneFile("play_log_" + std::to_string(i), kItemSeconds, 220 + 110 * i);
    if (i % 2 == 0) {
      files.push_back(tone);
      continue;
    }
    EditProject& edit = program.edit();
    edit.clearSession(false);
    edit.importAudioFile(tone);
    const QString package = QString::fromStdString(folder + "/item" + std::to_string(i) + ".tlv");
    ASSERT_TRUE(edit.savePackage(package));
    files.push_back(package);
  }
  program.edit().clearSession(false);
  talvenQueueClear();
  onOpenInPlayer(files);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return playQueue == files; }, 10000));
  PlayerTabModel& model = tab->model();
  for (QAction* action : tab->transportBar()->options()->crossfadeMenu()->menu()->actions())
    if (action->text() == QStringLiteral("%1 s").arg(kCrossfadeSeconds)) action->trigger();
  ASSERT_EQ(model.crossfadeSec(), kCrossfadeSeconds);

  // The level of the log the user reads; the ring is emptied as it is read, so
  // that none of five minutes' lines is trimmed away.
  LogCapture log(TALVENLogLevel::info);
  std::vector<std::string> messages;
  const auto take = [&] {
    for (std::string& message : log.messages()) messages.push_back(std::move(message));
    log.clear();
  };
  QTest::mouseClick(tab->transportBar()->buttons()->playButton(), Qt::LeftButton);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kItems * kItemSeconds);
  while (std::chrono::steady_clock::now() < end) {
    testenv::processEventsUntil([] { return false; }, 1000);
    take();
  }
  EXPECT_EQ(model.activeIndex(), kItems - 1) << "the queue did not play through";
  PlayerAVEngine::shared().stop();
  take();

  // The lines of opening, preparing, feeding and closing a package, of the
  // voice mixer, its pool, its heartbeat and its report of a slow block (a
  // busy machine gives one), and of the reactions, as the
  // system words them.
  const std::vector<std::regex> shapes = {
      std::regex("Opening \\(streaming, kein Unzip\\): .+"),
      std::regex("Opened \\(dir\\): .+ \\([0-9]+ tracks\\)"),
      std::regex("Closing\\.\\.\\."),
      std::regex("Stop"),
      std::regex("Preparing audio engine\\.\\.\\."),
      std::regex("Engine prepared with [0-9]+ tracks"),
      std::regex("WavReader: [0-9]+ch [0-9]+Hz [0-9]+bit RF64=(true|false) ADM=(ja|nein) [0-9.]+s"),
      std::regex("⏱ loadTrack .+ = [0-9.]+s  streaming=(true|false)"),
      std::regex("FEED: streaming=(true|false) audioFiles=[0-9]+ audioBuffers=[0-9]+"),
      std::regex("VoiceMixer gefuettert: [0-9]+ Buffer - Transport bereit"),
      std::regex("VoiceMixer Engine OK"),
      std::regex("VoiceMixer: Rig geladen - [0-9]+ Speaker: .+"),
      std::regex("BedRouting: [0-9]+ geroutet, [0-9]+ ohne Kanal · [0-9]+ Labels, [0-9]+ Speaker"),
      std::regex("Playback-Buffer: [0-9]+ -> [0-9]+ Frames \\(status -?[0-9]+\\)"),
      std::regex("Playback-Buffer bleibt bei [0-9]+ Frames"),
      std::regex("VoicePool: Workgroup (gesetzt|keine), Generation [0-9]+"),
      std::regex("  VOICE-MOVE: .+"),
      std::regex("  realloc: .+"),
      std::regex("♥ voices .+"),
      std::regex("⚠️ GAPS: .+"),
      std::regex("⏱ RT max [0-9.]+ ms \\(cmd [0-9.]+ / mix [0-9.]+\\) / Budget [0-9.]+ ms \\([0-9]+ %\\)"),
      std::regex("🔄 Reaktions-Laufzeit zurueckgesetzt"),
  };
  for (const std::string& message : messages) {
    const bool named = std::ranges::any_of(shapes, [&](const std::regex& shape) { return std::regex_match(message, shape); });
    EXPECT_TRUE(named) << message;
  }
  talvenQueueClear();
}

}  // namespace

}  // namespace play_log_test
