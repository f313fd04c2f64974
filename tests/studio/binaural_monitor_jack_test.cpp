// The live binaural monitor is as wide as the binaural export: the running
// studio plays a pink-noise object on a two-channel JACK device (so the rig is
// folded to two ears), an independent JACK client records it, and the Export
// window's binaural job writes the same project; NumPy measures the level
// difference between the ears of both, which must agree within 1 dB.
#include "core/player_state.h"
#include "support/scripted_dialogs.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_hub_view.h"
#include "mixer/render_hooks.h"
#include "program_fixture.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"

#include <fstream>
#include <unistd.h>

namespace binaural_monitor_jack_test {

namespace {

// Left over right ear in dB, by NumPy, of a float file of interleaved or planar pairs.
double interauralLevelDB(const std::string& f32, bool interleaved) {
  std::string out;
  const std::string shape = interleaved ? "reshape(-1, 2).T" : "reshape(2, -1)";
  testenv::runPython("import numpy as np\n"
                     "x = np.fromfile('" + f32 + "', dtype='<f4')." + shape + ".astype(np.float64)\n"
                     "p = (x * x).mean(axis=1)\n"
                     "print('%.3f' % (10 * np.log10(p[0] / p[1])))\n",
                     &out);
  return testenv::numberIn(out);
}

TEST(BinauralMonitor, AHardLeftObjectIsAsWideLiveAsInTheBinauralExport) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-binaural-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 2);
  ASSERT_TRUE(recorder.ok());

  RunningStudio program;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  TALVENPrefs::shared().setOutputDevice(QString::fromStdString(recorderName));
  const std::string folder = testenv::scratchFolder("binaural-monitor");
  const std::string noise = folder + "/pink.wav";
  testenv::commandOutput("sox -n -r 48000 -c 1 -b 24 '" + noise + "' synth 6 pinknoise gain -20");
  EditProject& edit = program.edit();
  edit.importAudioFile(QString::fromStdString(noise));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return edit.tracks().size() == 1; }));
  edit.setTrackPosition(edit.tracks().front().id, -1.0f, 0.0f, 0.0f);

  program.menuItem("tr_play_menu")->trigger();
  ASSERT_TRUE(testenv::processEventsUntil([] { return transportTime.load() > 0.5; }));
  ASSERT_TRUE(binauralOn.load()) << "the rig is not folded to the two-channel device";
  const auto recorded = recorder.record(96000);
  ASSERT_TRUE(recorded);
  program.menuItem("tr_stop_menu")->trigger();
  {
    std::ofstream out(folder + "/live.f32", std::ios::binary);
    for (const auto& plane : *recorded)
      out.write(reinterpret_cast<const char*>(plane.data()), std::streamsize(plane.size() * sizeof(float)));
  }

  auto* hub = qobject_cast<ExportHubView*>(program.app().windows().open(QStringLiteral("exportHub"))->content());
  ASSERT_TRUE(hub);
  const std::string exported = folder + "/bin.wav";
  script.fileAnswers = {QString::fromStdString(exported)};
  hub->model().runCommand(QStringLiteral("BIN_GO"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return hub->model().busy().isEmpty(); }, 120000));
  testenv::commandOutput("sox '" + exported + "' -t f32 '" + folder + "/export.f32'");

  const double live = interauralLevelDB(folder + "/live.f32", false);
  const double file = interauralLevelDB(folder + "/export.f32", true);
  EXPECT_GT(file, 3.0);  // a hard-left object is louder at the left ear
  EXPECT_NEAR(live, file, 1.0);
}

}  // namespace

}  // namespace binaural_monitor_jack_test
