// The output's warning chips of the running studio: a stereo JACK server
// under a 16-speaker rig, a run without any audio server, and the chosen
// device gone while playing show their warning in the main window and in the
// floating transport; the settings name the server's own period whatever
// buffer they ask for.
#include "app/warning_chip.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "program_fixture.h"
#include "support/jack_test_server.h"
#include "support/scripted_dialogs.h"
#include "transport/transport_window.h"

#include <QLabel>

namespace output_warning_test {

namespace {

// The chips read the output once a second: wait for the chip itself.
bool chipShows(TALVENWarningChip& chip, const QString& text) {
  return testenv::processEventsUntil([&] { return chip.isVisible() && chip.text() == text; });
}

void expectChipsInBothWindows(RunningStudio& program, const QString& text) {
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(content);
  EXPECT_TRUE(chipShows(content->outputWarningChip(), text)) << content->outputWarningChip().text().toStdString();
  QWidget* window = program.app().openWindow(QStringLiteral("talvenTransport"));
  ASSERT_TRUE(window);
  auto* transport = window->findChild<TransportWindow*>();
  ASSERT_TRUE(transport);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  TALVENWarningChip& chip = *transport->outputWarningChip();
  EXPECT_TRUE(chipShows(chip, text)) << chip.text().toStdString();
  // The fixed-size window grows by the chip's line: the chip is whole inside it.
  EXPECT_TRUE(testenv::processEventsUntil([&] {
    return chip.height() >= chip.sizeHint().height() && transport->rect().contains(chip.geometry());
  }));
}

TEST(StudioOutputWarning, AStereoServerUnderASixteenSpeakerRigIsNamedInBothWindows) {
  testenv::PrivateJackServer server(48000, 2);
  ASSERT_TRUE(server.running());
  // An output engine that followed another output before (a process that ran
  // other tests first, as a studio running when the user starts the server)
  // meets this server as a change of its output and warns of the two channels
  // once, in an alert; a first start takes the server as it finds it. Any
  // other alert, or a second one, fails the test.
  ScriptedDialogs::Script script;
  script.alertAnswers = {0};
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  RunningStudio program;

  SpeakerRig& rig = SpeakerRig::shared();
  rig.setSpeakers(SpeakerRig::builtinRig916());
  rig.apply();
  expectChipsInBothWindows(program, talvenLocalizedFormat(QStringLiteral("output_warn_rig_wider"), {16, 2}));
  // A stereo rig on the stereo server: the chip that showed goes.
  rig.setSpeakers({{"L", 1, -1, 0, 1}, {"R", 2, 1, 0, 1}});
  rig.apply();
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(content);
  EXPECT_TRUE(testenv::processEventsUntil([&] { return !content->outputWarningChip().isVisible(); }))
      << content->outputWarningChip().text().toStdString();

  // The server keeps its period of 512 frames whatever the settings ask for.
  TALVENPrefs::shared().setPlaybackBuffer(QStringLiteral("2048"));
  QWidget* settings = program.app().openWindow(QStringLiteral("settings"));
  ASSERT_TRUE(settings);
  auto* hint = settings->findChild<QLabel*>(QStringLiteral("prefs_buffer_hint"));
  ASSERT_TRUE(hint);
  const QString expected = talvenLocalizedFormat(QStringLiteral("prefs_buffer_device_hint"), {512, QStringLiteral("10.7")});
  EXPECT_TRUE(testenv::processEventsUntil([&] { return hint->text() == expected; })) << hint->text().toStdString();
  ASSERT_LE(script.alertsShown.size(), 1u);
  for (const TALVENAlert& alert : script.alertsShown)
    EXPECT_EQ(alert.informativeText, talvenLocalizedFormat(QStringLiteral("dev_warn_body"), {2, 16}));
  setTalvenDialogs(nullptr);
}

TEST(StudioOutputWarning, ARunWithoutAnAudioServerIsNamedInBothWindows) {
  RunningStudio program;
  ASSERT_TRUE(TALVENOutputEngine::shared().outputDevices().empty()) << "an audio server answers this test";
  expectChipsInBothWindows(program, talvenLocalized(QStringLiteral("output_warn_no_server")));
}

// The server of the chosen device stops while the studio plays: the studio
// plays on into the null device, as a start without a server does, and says so;
// the transport keeps moving, so "playing" is never a transport without blocks.
TEST(StudioOutputWarning, TheChosenDeviceGoneWhilePlayingLeavesTheNullDeviceAndItsWarning) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::PrivateJackServer server(48000, 16);
  ASSERT_TRUE(server.running());
  RunningStudio program;
  // Any alert fails the test: a device that is gone has no channel count to warn about.
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  TALVENOutputEngine& output = TALVENOutputEngine::shared();
  const std::vector<TALVENOutputDevice> devices = output.outputDevices();
  ASSERT_FALSE(devices.empty());
  TALVENPrefs::shared().setOutputDevice(QString::fromStdString(devices.front().name));
  program.edit().importAudioFile(RunningStudio::toneFile("gone", 20.0, 440));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return program.edit().tracks().size() == 1; }));
  program.menuItem("tr_play_menu")->trigger();
  ASSERT_TRUE(testenv::processEventsUntil([] { return transportTime.load() > 0.3; }));
  ASSERT_FALSE(output.output().isOnNullDevice());

  server.stop();
  expectChipsInBothWindows(program, talvenLocalized(QStringLiteral("output_warn_no_server")));
  EXPECT_TRUE(output.output().isOnNullDevice());
  EXPECT_TRUE(program.model().isPlaying());
  const double before = transportTime.load();
  EXPECT_TRUE(testenv::processEventsUntil([&] { return transportTime.load() > before + 0.5; }))
      << "the transport stands at " << transportTime.load() << " s";
  EXPECT_TRUE(script.alertsShown.empty());
  setTalvenDialogs(nullptr);
}

}  // namespace

}  // namespace output_warning_test
