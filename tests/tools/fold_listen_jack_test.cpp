// The fold pane's before/after listening through a real output: a 5.1 mix
// folded, its slots loaded, the plain fold-down played and then the result
// chosen by key 2, as an independent JACK client records them. NumPy judges
// that the two arrive at the same level, the plain fold-down having been
// matched to the result's loudness.
#include "analysis/ab_player.h"
#include "analysis/ref_profile_store.h"
#include "platform/audio_output_rtaudio.h"
#include "support/float_wav.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/numpy_levels.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_view.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <cmath>
#include <unistd.h>

TEST(FoldListenJack, ThePlainFoldDownAndTheResultArriveAtOneLevel) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  testenv::BundleLanguage language{QStringLiteral("en")};
  const std::string recorderName = "talven-fold-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 2);
  ASSERT_TRUE(recorder.ok());
  TALVENABPlayer player(TLVABOutput{[] { return systemAudioBackends("talven-fold-" + std::to_string(getpid())); },
                                    NullDevicePace::realTime, [recorderName](AudioOutput& out) -> uint32_t {
                                      for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
                                        if (device.name == recorderName) return device.id;
                                      return 0;
                                    }});
  // A 5.1 mix: a tone in the front pair, quieter in the centre and the surrounds.
  const size_t frames = 2 * 48000;
  std::vector<std::vector<float>> channels(6, std::vector<float>(frames));
  const float weights[] = {0.2f, 0.2f, 0.1f, 0.0f, 0.05f, 0.05f};
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < 6; ++c) channels[c][i] = weights[c] * std::sin(float(2 * M_PI * 441.0 * double(i) / 48000));
  const std::string mix = testenv::scratchFolder("fold_listen_jack") + "/mix51.wav";
  testenv::writeFloatWav(mix, channels);

  FoldModel model(TALVENRefProfileStore::shared());
  FoldView pane(model, player);
  pane.resize(1100, 900);
  pane.show();
  pane.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
  model.takeFile(QUrl::fromLocalFile(QString::fromStdString(mix)));
  QTest::mouseClick(pane.findChild<QPushButton*>(QStringLiteral("cc_run")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model.done() && model.busy().isEmpty(); }));
  ASSERT_TRUE(model.res().err.empty()) << model.res().err;
  ASSERT_FALSE(model.rawFold().empty());
  QTest::mouseClick(pane.findChild<QPushButton*>(QStringLiteral("rf_load_audio")), Qt::LeftButton);
  ASSERT_EQ(player.names().size(), 2);

  QWidget* inside = pane.findChild<QPushButton*>(QStringLiteral("fo_pick"));
  inside->setFocus();
  // Playing before the recording starts: the recorder needs its producer connected first.
  QTest::keyClick(inside, Qt::Key_Space);
  ASSERT_TRUE(player.playing());
  ASSERT_FALSE(player.output()->isOnNullDevice());
  const size_t recorded = 48000, switchAt = 24000;
  const auto planes = recorder.record(recorded, {}, {switchAt, [&] { QTest::keyClick(inside, Qt::Key_2); }});
  player.stop();
  ASSERT_TRUE(planes);
  // Slot 1 well before the switch, slot 2 well after its crossfade.
  std::vector<std::vector<float>> parts;
  for (const auto& plane : *planes) {
    parts.emplace_back(plane.begin() + 2400, plane.begin() + 21600);
    parts.emplace_back(plane.begin() + 36000, plane.end());
  }
  const std::vector<double> levels = testenv::numpyChannelLevelsDBFS(parts);
  ASSERT_EQ(levels.size(), 4u);
  for (size_t channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_GT(levels[2 * channel], -40);
    EXPECT_NEAR(levels[2 * channel], levels[2 * channel + 1], 0.1);
  }
  EXPECT_TRUE(testenv::processEventsUntil([&] { return player.current() == 1; }));
}
