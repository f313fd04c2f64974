// The live lift on its three threads at once: a capture thread feeding blocks,
// a render thread mixing the lift's objects, and the main thread deciding,
// ramping, changing settings and stopping. Run under ThreadSanitizer by CI.
#include "live_lift_fixture.h"

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <thread>

namespace live_lift_threads_test {

namespace {

class LiveLiftThreads : public lifttest::LiftHarness {};

}  // namespace

TEST_F(LiveLiftThreads, CaptureRenderAndMainThreadsRunTogether) {
  std::atomic<bool> capturing{true}, rendering{true};
  std::thread capture;
  stopInput = [&] {
    capturing = false;
    if (capture.joinable()) capture.join();
  };
  peaks = {0.3f, 0.3f};
  start(2);
  capture = std::thread([&] {
    std::array<float, 512> block{};
    for (int64_t frame = 0; capturing; frame += 256) {
      for (int64_t f = 0; f < 256; ++f)
        for (int64_t c = 0; c < 2; ++c) block[size_t(2 * f + c)] = tones(c, frame + f);
      lift->ingestBlock(256, 2, block.data());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::atomic<float> loudest{0};
  std::thread render([&] {
    std::vector<std::vector<float>> planes(16, std::vector<float>(256));
    std::array<float*, 16> out{};
    for (size_t k = 0; k < out.size(); ++k) out[k] = planes[k].data();
    while (rendering) {
      mixer->renderBlock(out.data(), 16, 256);
      for (const auto& plane : planes)
        for (const float v : plane) loudest = std::max(loudest.load(), std::fabs(v));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  // The main thread serves its timers and events, and changes the settings as a window would.
  const auto until = [&](const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a safety net
    while (!done() && std::chrono::steady_clock::now() < limit) {
      runTimers();
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  until([&] { return lift->mode() == TALVENLiveMode::lift && plays > 0; });
  lift->setTrimDB(-3);
  lift->setCenterDB(-6);
  lift->variant = "dome";
  lift->rampSettings(0);
  until([&] { return loudest.load() > 0.01f; });
  lift->setBypass(true);
  const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  until([&] { return std::chrono::steady_clock::now() > settle; });
  lift->stop();
  mixer->collectRetired();
  rendering = false;
  render.join();

  EXPECT_EQ(lift->mode(), TALVENLiveMode::probe);
  EXPECT_GE(plays, 1);
  EXPECT_GT(loudest.load(), 0.01f);
}

}  // namespace live_lift_threads_test
