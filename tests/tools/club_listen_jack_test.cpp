// The club check's listening versions through a real output: a stereo mix
// with decorrelated bass checked in the pane, then the stereo file, its mono
// sum and the version folded to mono below the crossover chosen by keys 1, 2
// and 5 and each recorded over the whole (looping) file by an independent
// JACK client: NumPy finds the three at one level. Key 3 plays the side
// signal 6 dB above its own level.
#include "analysis/ab_player.h"
#include "platform/audio_output_rtaudio.h"
#include "support/float_wav.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/numpy_levels.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/checks/club_check_model.h"
#include "tools/checks/club_check_view.h"
#include "tools/checks/club_transforms.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <cmath>
#include <unistd.h>

namespace club_listen_jack_test {

namespace {

// Both channels of a recording in one plane: their joint level.
std::vector<float> joined(const JackRecorder::Planes& planes) {
  std::vector<float> all(planes[0]);
  all.insert(all.end(), planes[1].begin(), planes[1].end());
  return all;
}

}  // namespace

TEST(ClubListenJack, StereoMonoAndFixAtOneLevelAndTheSideSixDecibelsUp) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  testenv::BundleLanguage language{QStringLiteral("en")};
  const std::string recorderName = "talven-club-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 2);
  ASSERT_TRUE(recorder.ok());
  TALVENABPlayer player(TLVABOutput{[] { return systemAudioBackends("talven-club-" + std::to_string(getpid())); },
                                    NullDevicePace::realTime, [recorderName](AudioOutput& out) -> uint32_t {
                                      for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
                                        if (device.name == recorderName) return device.id;
                                      return 0;
                                    }});
  // One second: noise, partly shared, over a bass tone in opposite phase.
  const size_t frames = 48000;
  std::vector<float> left(frames), right(frames);
  unsigned seed = 9;
  for (size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float a = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * 0.2f;
    seed = seed * 1664525u + 1013904223u;
    const float b = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * 0.2f;
    const float bass = 0.25f * float(std::sin(2 * M_PI * 50.0 * double(i) / 48000));
    left[i] = a + bass;
    right[i] = 0.5f * a + 0.7f * b - bass;
  }
  const std::string mix = testenv::scratchFolder("club_listen_jack") + "/mix.wav";
  testenv::writeFloatWav(mix, {left, right});

  ClubCheckModel* model = new ClubCheckModel(player);
  ClubCheckView pane(*model);
  model->setParent(&pane);
  pane.resize(1100, 900);
  pane.show();
  pane.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
  model->acceptSource(QUrl::fromLocalFile(QString::fromStdString(mix)));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model->busy().isEmpty() && player.names().size() == 5; }));
  ASSERT_EQ(model->res().err, "");
  ASSERT_GT(model->monoHz(), 0);

  QWidget* inside = pane.findChild<QPushButton*>(QStringLiteral("pickSource"));
  inside->setFocus();
  // Each version from the start of the file, played before the recording
  // begins (the recorder needs its producer connected), the whole file long.
  const auto recordSlot = [&](Qt::Key key) -> std::optional<JackRecorder::Planes> {
    QTest::keyClick(inside, key);
    if (!testenv::processEventsUntil([&] { return player.current() == int(key - Qt::Key_1); }, 5000)) return std::nullopt;
    player.seek(0);
    QTest::keyClick(inside, Qt::Key_Space);
    if (!player.playing() || player.output()->isOnNullDevice()) return std::nullopt;
    std::optional<JackRecorder::Planes> planes = recorder.record(frames);
    QTest::keyClick(inside, Qt::Key_Space);
    return planes;
  };
  const auto stereo = recordSlot(Qt::Key_1);
  ASSERT_TRUE(stereo);
  const auto mono = recordSlot(Qt::Key_2);
  ASSERT_TRUE(mono);
  const auto fix = recordSlot(Qt::Key_5);
  ASSERT_TRUE(fix);
  const auto side = recordSlot(Qt::Key_3);
  ASSERT_TRUE(side);
  EXPECT_FALSE(player.playing());

  const std::vector<float> sideOnly = sideOnlyStereo(interleaveStereo(left, right), 2);
  std::vector<float> expectedSide;
  for (size_t i = 0; i < sideOnly.size(); i += 2) expectedSide.push_back(sideOnly[i]);
  for (size_t i = 1; i < sideOnly.size(); i += 2) expectedSide.push_back(sideOnly[i]);
  const std::vector<double> levels =
      testenv::numpyChannelLevelsDBFS({joined(*stereo), joined(*mono), joined(*fix), joined(*side), expectedSide});
  ASSERT_EQ(levels.size(), 5u);
  EXPECT_GT(levels[0], -30);
  EXPECT_NEAR(levels[1], levels[0], 0.05);
  EXPECT_NEAR(levels[2], levels[0], 0.05);
  EXPECT_NEAR(levels[3], levels[4] + 6, 0.05);
}

}  // namespace club_listen_jack_test
