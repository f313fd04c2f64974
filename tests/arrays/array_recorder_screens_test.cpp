// The pictures of scripts/screens.sh for the array recorder window, in English
// and German, on a JACK server of the test's own with an eight-channel array as
// the device (one channel hot enough to latch the clip): array-recorder.png
// (the meters moving, a folder chosen) and array-recorder-recording.png (a
// take under way).
#include "array_fixture.h"

#include "app/dark_appearance.h"
#include "app/lang.h"
#include "arrays/array_recorder_model.h"
#include "arrays/array_recorder_view.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/screens.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <QPushButton>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace array_recorder_screens_test {

namespace {

// Sines at falling levels, the second channel just over full scale's 0.99, a minute long.
JackTonePlayer::Planes sines(int channels) {
  JackTonePlayer::Planes planes(size_t(channels), std::vector<float>(60 * 48'000));
  for (size_t c = 0; c < planes.size(); ++c) {
    const double amplitude = c == 1 ? 0.995 : 0.7 * std::pow(0.7, double(c));
    for (size_t i = 0; i < planes[c].size(); ++i)
      planes[c][i] = float(amplitude * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 48000.0));
  }
  return planes;
}

}  // namespace

TEST(ArrayRecorderScreens, Pictures) {
  testenv::PrivateJackServer server(48000);
  ASSERT_TRUE(server.running());
  JackTonePlayer device("OctoMic", 8);
  ASSERT_TRUE(device.ok());
  device.play(sines(8));
  const std::string takes = testenv::scratchFolder("array-recorder-screens") + "/Quartet";
  std::filesystem::create_directories(takes);
  ScriptedDialogs::Script dialogs;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    testenv::BundleLanguage bundle(QString::fromLatin1(language));
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    ArrayRecorderView shot(std::make_unique<ArrayRecorderModel>([](const QString&) {}));
    applyDarkAppearance(&shot);
    shot.resize(1000, 600);
    shot.show();
    shot.activateWindow();  // the record button's keys are the window's shortcuts
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shot));
    dialogs.folderAnswers.push_back(QString::fromStdString(takes));
    QTest::mouseClick(shot.findChild<QPushButton*>(QStringLiteral("pickDir")), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return shot.model().clipped(); }, 20000));
    testenv::saveScreen(shot, QStringLiteral("array-recorder") + QString::fromLatin1(suffix));
    QTest::keyClick(&shot, Qt::Key_Return);
    QTest::qWait(300);  // the button's shortcut clicks it a moment later
    ASSERT_TRUE(shot.model().recording()) << shot.model().status().toStdString();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return shot.model().elapsed() >= 1.2; }, 20000));
    testenv::saveScreen(shot, QStringLiteral("array-recorder-recording") + QString::fromLatin1(suffix));
    QTest::keyClick(&shot, Qt::Key_Escape);
    QTest::qWait(300);
  }
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
  setTalvenDialogs(nullptr);
}

}  // namespace array_recorder_screens_test
