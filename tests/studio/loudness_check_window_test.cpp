// The loudness check window as the program registers it: the menu's
// "lc_menu" item opens "loudnessCheck" with the window's content, and a file
// added through its panel is measured by the program's own routines, within
// 0.1 LU and 0.3 dB of ffmpeg's EBU R 128 meter. Also the pictures of
// scripts/screens.sh, in English and German: loudnessCheck.png (the empty
// window) and loudnessCheck-rows.png (pending, passing, failing and unreadable
// rows).
#include "app/lang.h"
#include "app/window_scene.h"
#include "program_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/checks/loudness_check_model.h"
#include "tools/checks/loudness_check_view.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace loudness_check_window_test {

namespace {

// Integrated loudness and true peak as ffmpeg's ebur128 filter reports them.
std::pair<double, double> ffmpegLoudness(const std::string& path) {
  // The filter also logs running values while it works, so the search starts at the last
  // "Summary:". A search that starts at npos finds nothing, so one check at the end covers a break
  // anywhere in the chain. "Peak:" with a capital P skips the heading "True peak:" and hits the
  // value line under it. The offsets 2 and 5 step over "I:" and "Peak:", so "I: -14.3 LUFS" gives
  // -14.3.
  std::string out;
  EXPECT_EQ(testenv::run("ffmpeg -nostats -hide_banner -i '" + path + "' -af ebur128=peak=true -f null - 2>&1", &out), 0);
  const size_t summary = out.rfind("Summary:");
  const size_t integrated = out.find("I:", summary);
  const size_t peak = out.find("Peak:", out.find("True peak:", summary));
  if (summary == std::string::npos || integrated == std::string::npos || peak == std::string::npos) {
    ADD_FAILURE() << out;
    // The failure is already recorded; the zeros only let the caller run on to its comparisons.
    return {0, 0};
  }
  return {testenv::numberIn(out.substr(integrated + 2)), testenv::numberIn(out.substr(peak + 5))};
}

}  // namespace

TEST(LoudnessCheckWiring, TheMenuOpensTheWindowThatMeasuresLikeFfmpeg) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  RunningStudio program;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  QAction* item = program.menuItem("lc_menu");
  ASSERT_TRUE(item);
  item->trigger();
  TALVENSceneWindow* window = program.app().windows().window(QStringLiteral("loudnessCheck"));
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  auto* view = qobject_cast<LoudnessCheckView*>(window->content());
  ASSERT_TRUE(view);
  EXPECT_GE(window->minimumWidth(), 720);
  EXPECT_GE(window->minimumHeight(), 420);

  const std::string path = testenv::scratchFolder("loudness_check_studio") + "/Master.wav";
  // -R makes sox's random numbers repeatable, so the pink noise in the first channel is the same
  // on each run. The second channel is a 997 Hz sine.
  testenv::commandOutput("sox -R -n -r 44100 -c 2 -b 24 '" + path + "' synth 6 pinknoise sine 997 gain -11");
  // The outer list holds one entry per panel and the inner one the files chosen in it: here one
  // panel with one file.
  script.multiFileAnswers = {{QString::fromStdString(path)}};
  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("lc_add")), Qt::LeftButton);
  const LoudnessCheckModel& model = view->model();
  // An empty busy state alone could also mean that measuring has not begun, so the row must be
  // done as well.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty() && model.rows().at(0).done; }));
  const TALVENCheckRow& row = model.rows()[0];
  EXPECT_EQ(row.err, "");
  EXPECT_EQ(row.channels, 2);
  // 6 seconds at 44100 Hz are 264600 whole frames, so the length comes out exact and the tolerance
  // only covers rounding.
  EXPECT_NEAR(row.seconds, 6.0, 1e-9);
  const auto [lufs, truePeak] = ffmpegLoudness(path);
  EXPECT_NEAR(row.lufs, lufs, 0.1);
  EXPECT_NEAR(row.truePeak, truePeak, 0.3);
  setTalvenDialogs(nullptr);
}

TEST(LoudnessCheckScreens, Pictures) {
  // Read by a worker thread and cleared by the test's thread, hence atomic. It is declared outside
  // the loop so that it outlives the workers that hold a reference to it.
  std::atomic<bool> held{true};
  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    TALVENLang::shared().setLanguage(QLatin1String(code));
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    held = true;
    // Reads no audio: the result depends only on the file name, so the pictures show the same
    // numbers on any machine and the paths need not exist.
    auto* model = new LoudnessCheckModel(nullptr, [&held](const std::string& path) {
      LoudnessMeasurement m;
      const std::string name = path.substr(path.rfind('/') + 1);
      // Keeps this one measurement unfinished until the picture is taken, which gives the pending
      // row.
      if (name == "Bonus Track.wav")
        while (held) QThread::msleep(5);
      if (name == "Radio Edit.mp3") {
        m.loudness.err = "The file could not be read.";
        return m;
      }
      // Club Mix.flac gets -8.4 LUFS and a true peak of +0.2; the other readable files get -14.3
      // and -1.4. That yields both failing and passing rows, and Atmos Print.wav adds a 32-channel
      // one.
      const bool loud = name == "Club Mix.flac";
      m.probe = AudioFileInfo{48000, 24, name == "Atmos Print.wav" ? 32 : 2, false, 0, loud ? 412.6 : 215.2};
      m.loudness.lufs = loud ? -8.4f : -14.3f;
      m.truePeak = loud ? 0.2f : -1.4f;
      return m;
    });
    LoudnessCheckView view(*model);
    // Hands the model to the view, which deletes it as a child when the round ends.
    model->setParent(&view);
    view.resize(820, 460);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    testenv::saveScreen(view, QStringLiteral("loudnessCheck") + suffix);
    // The held file comes last, so the four before it can finish even when files are measured one
    // after another.
    for (const char* name : {"Single Master.wav", "Club Mix.flac", "Atmos Print.wav", "Radio Edit.mp3", "Bonus Track.wav"})
      model->addFile("/music/" + std::string(name));
    ASSERT_TRUE(testenv::processEventsUntil([&] {
      // The size is checked first because begin() + 4 is valid only once the rows are there.
      return model->rows().size() == 5 &&
             std::all_of(model->rows().begin(), model->rows().begin() + 4, [](const TALVENCheckRow& r) { return r.done; });
    }));
    testenv::saveScreen(view, QStringLiteral("loudnessCheck-rows") + suffix);
    // Order matters: release the worker, wait until the pool is idle, then deliver the queued
    // results while the view and model still exist.
    held = false;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
  }
  // The language setting is shared by the whole process, so later tests get English back.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace loudness_check_window_test
