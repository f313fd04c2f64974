// The pictures of scripts/screens.sh for the live capture window, in English
// and German, on a JACK server of the test's own with a playing program:
// live-tap-stopped.png (the list refreshed, nothing tapped),
// live-tap-running.png (the program tapped and lifted, the meters moving) and
// live-tap-itu-warning.png (ITU off: the verdict warns).
#include "app/lang.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "lift_rig_fixture.h"
#include "live_services_fixture.h"
#include "program_audio_stop.h"
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live/live_lift.h"
#include "live/live_tap_model.h"
#include "live/live_tap_window.h"
#include "live/process_tap.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <cmath>
#include <numbers>

namespace live_tap_screens_test {

namespace {

void settle(QWidget& shown, int ms = 400) {
  QTest::qWait(ms);
  shown.repaint();
}

}  // namespace

TEST(LiveTapScreens, Pictures) {
  testenv::PrivateJackServer server(48000);
  ASSERT_TRUE(server.running());
  const livetest::ProgramAudioStop stopAtEnd;
  JackTonePlayer program("Player", 2);
  ASSERT_TRUE(program.ok());
  ASSERT_TRUE(program.connect(0, "system:playback_1") && program.connect(1, "system:playback_2"));
  JackTonePlayer::Planes music(2, std::vector<float>(120 * 48'000));
  for (size_t i = 0; i < music[0].size(); ++i) {
    const double t = double(i) / 48000.0;
    music[0][i] = float(0.3 * std::sin(2 * std::numbers::pi * 220.0 * t) * (0.6 + 0.4 * std::sin(7 * t)));
    music[1][i] = float(0.2 * std::sin(2 * std::numbers::pi * 330.0 * t) * (0.6 + 0.4 * std::cos(5 * t)));
  }
  program.play(std::move(music));
  // A 16-speaker rig, as the studio has one loaded: the ITU check folds it.
  const std::vector<TALVENRigSpeaker> rigWas = TALVEN_RIG_SPEAKERS;
  TALVEN_RIG_SPEAKERS = lifttest::rig16();
  ScriptedDialogs::Script dialogs;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
  const uint32_t player = TALVENCaptureDevices::shared().idForClient("Player");
  for (const char* code : {"en", "de"}) {
    // The program's language for every text, as the studio wires it.
    TALVENLang::shared().setLanguage(QLatin1String(code));
    languageLookup.fill([](const QString& key) { return TALVENLang::shared().lookup(key); });
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    LiveTapWindow window(
        std::make_unique<LiveTapModel>(livetest::programLiveServices(), TALVENPrefs::shared(), [](const QString&) {}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LiveTapModel& m = window.model();
    m.refreshProcesses();
    settle(window);
    testenv::saveScreen(window, QStringLiteral("live-tap-stopped") + suffix);

    m.setPick(player);
    dialogs.alertAnswers = {0};
    m.start();
    ASSERT_TRUE(m.running()) << m.err().toStdString();
    ASSERT_TRUE(testenv::processEventsUntil([] { return TALVENLiveLift::shared().mode() == TALVENLiveMode::lift; },
                                            20000));
    settle(window, 800);
    testenv::saveScreen(window, QStringLiteral("live-tap-running") + suffix);

    m.toggleITU();
    settle(window);
    testenv::saveScreen(window, QStringLiteral("live-tap-itu-warning") + suffix);
    m.stop();
  }
  setTalvenDialogs(nullptr);
  languageLookup.clear();
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
  TALVEN_RIG_SPEAKERS = rigWas;
}

}  // namespace live_tap_screens_test
