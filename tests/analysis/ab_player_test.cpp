// The A/B player: loading, the switch crossfade sample by sample, gains, loop,
// seek, exclusive playback, and playback through a scripted device, the null
// device and the JACK server of scripts/test.sh.
#include "support/jack_test_server.h"
#include "analysis/ab_player.h"
#include "analysis_fixtures.h"
#include "core/claim_playback.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_recorder.h"
#include "support/log_capture.h"
#include "support/scripted_audio.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace ab_player_test {
namespace {

// A constant slot: every sample `value`.
TLVABSlot constant(const char* name, float value, int64_t frames, int channels, float gainDB = 0) {
  return {name, std::vector<float>(size_t(frames * channels), value), gainDB};
}

// Renders `frames` frames of `channels` planes straight from the player.
std::vector<std::vector<float>> renderPlanes(TALVENABPlayer& player, uint32_t channels, uint32_t frames) {
  std::vector<std::vector<float>> planes(channels, std::vector<float>(frames, -9.0f));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  player.render(pointers.data(), channels, frames);
  return planes;
}

TLVABOutput offline() { return {[] { return std::vector<std::unique_ptr<AudioBackend>>{}; },
                                NullDevicePace::asFastAsPossible, {}}; }

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(ABPlayer, LoadTakesTheLongestSlotAndRefusesNothingToPlay) {
  LogCapture log;
  TALVENABPlayer player(offline());
  player.load({constant("A", 0.5f, 480000, 2), constant("B", 0.25f, 576000, 2)}, 2, 48000);
  EXPECT_EQ(player.frames(), 576000);
  EXPECT_DOUBLE_EQ(player.duration(), 12.0);
  EXPECT_EQ(player.names(), (QStringList{"A", "B"}));
  EXPECT_EQ(player.fadeLength(), 240);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "A/B-Player: 2 Quellen · 576000 Frames · 2 Kanaele · 48000 Hz"));
  // The shorter slot is silent in its last two seconds.
  player.seek(9.999);
  auto planes = renderPlanes(player, 2, 96);
  EXPECT_EQ(planes[0][0], 0.5f);
  EXPECT_EQ(planes[1][95], 0.0f);
  EXPECT_EQ(planes[0][48], 0.0f);

  struct Case {
    const char* what;
    std::vector<TLVABSlot> slots;
    int channels;
    double rate;
  };
  const Case empty[] = {
      {"no slots", {}, 2, 48000},
      {"no channels", {constant("A", 1, 10, 1)}, 0, 48000},
      {"no rate", {constant("A", 1, 10, 1)}, 1, 0},
      {"only empty slots", {constant("A", 1, 0, 2), {"B", {0.5f}, 0}}, 2, 48000},
  };
  for (const Case& c : empty) {
    SCOPED_TRACE(c.what);
    player.load(c.slots, c.channels, c.rate);
    EXPECT_EQ(player.frames(), 0);
    EXPECT_TRUE(player.names().isEmpty());
    player.start();
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(renderPlanes(player, 1, 4)[0], std::vector<float>(4, 0.0f));
  }
}

TEST(ABPlayer, SwitchCrossfadesLinearlyOverFiveMilliseconds) {
  struct Case {
    double rate;
    int64_t fade;
  };
  for (const Case c : {Case{48000, 240}, Case{44100, 220}, Case{96000, 480}, Case{100, 1}}) {
    SCOPED_TRACE(c.rate);
    TALVENABPlayer player(offline());
    player.load({constant("A", 0.25f, 2000, 1), constant("B", 0.75f, 2000, 1)}, 1, c.rate);
    EXPECT_EQ(player.fadeLength(), c.fade);
    renderPlanes(player, 1, 100);
    player.select(1);
    const auto out = renderPlanes(player, 1, uint32_t(c.fade + 10))[0];
    for (int64_t k = 0; k < c.fade; ++k) {
      const float o = float(k) / float(c.fade);
      ASSERT_FLOAT_EQ(out[size_t(k)], o * 0.75f + (1 - o) * 0.25f) << "frame " << k + 1 << " after the switch";
    }
    EXPECT_EQ(out[size_t(c.fade)], 0.75f);
    EXPECT_EQ(player.readPosition(), 100 + c.fade + 10);
  }
}

TEST(ABPlayer, SlotGainAppliesDuringTheFadeToo) {
  TALVENABPlayer player(offline());
  player.load({constant("A", 1.0f, 1000, 1, -6), constant("B", 1.0f, 1000, 1)}, 1, 48000);
  EXPECT_NEAR(renderPlanes(player, 1, 1)[0][0], 0.501187f, 1e-6f);
  player.select(1);
  const auto out = renderPlanes(player, 1, 240)[0];
  EXPECT_NEAR(out[0], 0.501187f, 1e-6f);
  EXPECT_NEAR(out[120], 0.5f * 1.0f + 0.5f * 0.501187f, 1e-6f);

  // Switching back from the middle of a fade restarts it from the slot now heard.
  int currentChanges = 0;
  QObject::connect(&player, &TALVENABPlayer::currentChanged, [&currentChanges] { ++currentChanges; });
  player.select(1);  // already the slot heard: no fade, no notification
  settle();
  EXPECT_EQ(currentChanges, 1);  // only the earlier switch to 1
  EXPECT_EQ(player.current(), 1);
  player.select(7);
  player.select(-1);
  settle();
  EXPECT_EQ(currentChanges, 1);
  EXPECT_EQ(renderPlanes(player, 1, 1)[0][0], 1.0f);
}

TEST(ABPlayer, LoopWrapsInsideOneCallOrFallsSilent) {
  TALVENABPlayer player(offline());
  std::vector<float> ramp(100);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 100.0f;
  player.load({{"A", ramp, 0}}, 1, 1000);
  player.seek(0.095);
  auto out = renderPlanes(player, 1, 10)[0];
  EXPECT_EQ(out[4], 0.99f);
  EXPECT_EQ(out[5], 0.0f);
  EXPECT_EQ(out[9], 0.04f);

  player.setLoop(false);
  player.seek(0.095);
  out = renderPlanes(player, 1, 10)[0];
  EXPECT_EQ(out[4], 0.99f);
  EXPECT_EQ(out[5], 0.0f);
  EXPECT_EQ(out[9], 0.0f);
  EXPECT_EQ(player.readPosition(), 100);
  EXPECT_EQ(renderPlanes(player, 1, 10)[0], std::vector<float>(10, 0.0f)) << "silent until a seek or load";

  // Seeking is kept within the material.
  player.seek(5.0);
  EXPECT_EQ(player.readPosition(), 99);
  EXPECT_DOUBLE_EQ(player.position(), 0.099);
  player.seek(-1.0);
  EXPECT_EQ(player.readPosition(), 0);
  EXPECT_DOUBLE_EQ(player.position(), 0.0);
  // A time that is not finite means the start.
  for (const double t : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    player.seek(0.05);
    player.seek(t);
    EXPECT_EQ(player.readPosition(), 0) << t;
    EXPECT_EQ(renderPlanes(player, 1, 10)[0][0], 0.0f) << t;
  }
}

TEST(ABPlayer, OutputsBeyondTheMaterialStaySilent) {
  TALVENABPlayer player(offline());
  std::vector<float> three{0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f};
  player.load({{"A", three, 0}}, 3, 48000);
  auto wide = renderPlanes(player, 5, 2);
  EXPECT_EQ(wide[2][1], 0.3f);
  EXPECT_EQ(wide[3], std::vector<float>(2, 0.0f));
  EXPECT_EQ(wide[4], std::vector<float>(2, 0.0f));
  player.seek(0);
  auto narrow = renderPlanes(player, 2, 2);
  EXPECT_EQ(narrow[1][0], 0.2f);
}

// Through the output layer on a scripted device pulled by hand: requests made
// while playing take effect at a block's start, and exclusive playback stops it.
TEST(ABPlayer, PlaysThroughItsOwnStreamAndYieldsToOtherPlayers) {
  ScriptedAudioBackend* device = nullptr;
  TLVABOutput output{[&device] {
                       auto backend = std::make_unique<ScriptedAudioBackend>("JACK");
                       backend->listed = std::vector<AudioBackendDevice>{{"out", 2, true}};
                       device = backend.get();
                       std::vector<std::unique_ptr<AudioBackend>> list;
                       list.push_back(std::move(backend));
                       return list;
                     },
                     NullDevicePace::realTime, {}};
  TALVENABPlayer player(output);
  player.start();
  EXPECT_FALSE(player.playing()) << "nothing loaded";
  player.load({constant("A", 0.25f, 48000, 2), constant("B", 0.75f, 48000, 2)}, 2, 48000);
  player.start();
  ASSERT_TRUE(player.playing());
  ASSERT_NE(device->stream(), nullptr);
  player.start();  // already playing: nothing
  EXPECT_EQ(device->opens, 1);

  EXPECT_EQ(device->stream()->pull(512)[1][511], 0.25f);
  player.select(1);
  const auto block = device->stream()->pull(512);
  int ramp = 0;
  for (const float v : block[0]) ramp += v > 0.25f && v < 0.75f;
  EXPECT_EQ(block[0][0], 0.25f);
  EXPECT_EQ(ramp, 239);
  EXPECT_EQ(block[1][240], 0.75f);
  player.seek(0.5);
  device->stream()->pull(100);
  EXPECT_EQ(player.readPosition(), 24100);

  claimPlayback("vm", [] {});
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.output(), nullptr) << "the stream is closed";
  EXPECT_EQ(player.readPosition(), 24100) << "a stop keeps the position";
}

TEST(ABPlayer, OfflineNullDevicePlaysToTheEnd) {
  TALVENABPlayer player(offline());
  player.setLoop(false);
  player.load({constant("A", 0.5f, 4800, 2), constant("B", 0.5f, 4800, 2)}, 2, 48000);
  player.start();
  ASSERT_TRUE(player.playing());
  ASSERT_TRUE(player.output()->isOnNullDevice());
  player.select(1);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (player.position() < player.duration() && std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_DOUBLE_EQ(player.position(), 0.1);
  EXPECT_TRUE(player.playing()) << "playing until stopped";
  EXPECT_EQ(player.current(), 1);
  player.stop();
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.readPosition(), 4800);
}

TEST(ABPlayerJack, AnotherClientHearsTheSwitchAsAFiveMillisecondRamp) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-ab-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 2);
  ASSERT_TRUE(recorder.ok());
  TLVABOutput output{[] { return systemAudioBackends("talven-ab-" + std::to_string(getpid())); },
                     NullDevicePace::realTime, [recorderName](AudioOutput& out) -> uint32_t {
                       for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
                         if (device.name == recorderName) return device.id;
                       return 0;
                     }};
  TALVENABPlayer player(output);
  player.load({constant("A", 0.25f, 48000, 2), constant("B", 0.75f, 48000, 2, -6)}, 2, 48000);
  player.start();
  ASSERT_TRUE(player.playing());
  ASSERT_FALSE(player.output()->isOnNullDevice());
  const auto recorded = recorder.record(48000, {}, {48000 / 4, [&] { player.select(1); }});
  player.stop();
  ASSERT_TRUE(recorded);

  const float a = 0.25f, b = 0.75f * 0.501187f;
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE(channel);
    const auto& x = (*recorded)[size_t(channel)];
    size_t firstA = 0;
    while (firstA < x.size() && x[firstA] == 0.0f) ++firstA;
    ASSERT_LT(firstA, x.size()) << "nothing arrived";
    size_t lastA = firstA;
    while (lastA + 1 < x.size() && x[lastA + 1] == a) ++lastA;
    size_t firstB = lastA + 1;
    while (firstB < x.size() && std::abs(x[firstB] - b) > 1e-6f) ++firstB;
    ASSERT_LT(firstB, x.size()) << "the switch never arrived";
    // The fade's first frame is the old slot alone, then 239 frames in between.
    EXPECT_EQ(firstB - lastA, 240u);
    for (size_t k = 1; k < 240; ++k) {
      const float o = float(k) / 240.0f;
      EXPECT_NEAR(x[lastA + k], o * b + (1 - o) * a, 1e-6f) << k;
    }
    for (size_t i = firstB; i < x.size(); ++i) ASSERT_NEAR(x[i], b, 1e-6f) << "frame " << i;
  }
}

}  // namespace

}  // namespace ab_player_test
