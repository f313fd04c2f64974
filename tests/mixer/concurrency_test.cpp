// Objects added, moved, removed and reset on one thread while another renders:
// the sanitizer builds show that nothing freed is still read and nothing races.
#include "mixer/physics_settings.h"
#include "mixer/shared_inputs.h"
#include "mixer/transport_values.h"
#include "mixer_fixture.h"

#include <thread>

namespace concurrency_test {

using namespace mixertest;

namespace {

struct PlaneEQ : RenderChannelEQ {
  std::vector<float> state = std::vector<float>(16, 0.0f);
  void process(float* const* ch, int n, int frames) noexcept override {
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < frames; ++j) state[k] = ch[k][j] = 0.5f * (ch[k][j] + state[k]);
  }
  void clearStates() noexcept override { std::fill(state.begin(), state.end(), 0.0f); }
};

TEST(MixerConcurrency, ObjectsComeAndGoWhileTheRenderThreadPlays) {
  currentTab = TALVENMainTab::create;
  worldEnabled = true;
  physicsDopplerOn = true;
  TALVENVoiceMixer m;
  // The transport loops over the content, so every voice is reading whenever
  // it is removed.
  m.isPlaying = true;
  m.maxFrames = 40000;
  playerLoopOn = true;
  channelFXOn = true;
  std::atomic<bool> stop{false};
  std::thread render([&] {
    std::vector<std::vector<float>> planes(16, std::vector<float>(4096));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    while (!stop.load()) m.renderBlock(pointers.data(), 16, 4096);
  });
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) {
      const std::string key = "r" + std::to_string(round) + "/" + std::to_string(i);
      addObject(m, key, sine(300 + i, 48000, 0.05f), i * 0.1f, 0, 2);
      keys.push_back(key);
    }
    m.updateAudibility();
    for (int i = 0; i < 40; ++i) m.setPosition(keys[i], 0, 0, 2.0f - 0.01f * round);
    if (round % 5 == 0) m.setChannelEQ(std::make_shared<PlaneEQ>());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (round % 3 == 0) {
      m.resetObjects();
    } else if (round % 3 == 1) {
      m.removeObjects({keys.begin(), keys.begin() + 20});
      m.dropObjects({keys.begin() + 20, keys.end()});
    } else {
      for (const auto& key : keys) m.removeObject(key);
    }
    m.collectRetired();
  }
  m.setChannelEQ(nullptr);
  // Let the render thread apply every stop, then everything retired goes.
  for (int i = 0; i < 10000 && m.retiredCount() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m.collectRetired();
  }
  EXPECT_EQ(m.retiredCount(), 0u);
  stop = true;
  render.join();
  channelFXOn = false;
  playerLoopOn = false;
  currentTab = TALVENMainTab::welcome;
  worldEnabled = false;
  physicsDopplerOn = false;
}

}  // namespace

}  // namespace concurrency_test
