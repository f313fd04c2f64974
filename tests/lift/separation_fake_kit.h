#pragma once
// A separation kit for the bridge's tests: it loads the model files
// "fake-4" and "fake-6", separates into sample values that name their place
// (source s, channel c, frame i → 1000·s + 100·c + the mix sample), reports a
// scripted list of worker progress, and can hold its inference until released.
// Header only.
#include "lift/separation_kit.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace testkit {

struct FakeKitScript {
  std::vector<std::pair<int, float>> reports;  // (worker, fraction) in order
  std::atomic<bool> hold{false};               // infer waits while set
  std::atomic<bool> inside{false};             // set while infer runs
  std::atomic<int> workersSeen{0};
};

inline FakeKitScript& fakeKitScript() {
  static FakeKitScript script;
  return script;
}

class FakeKit final : public SeparationKit {
 public:
  bool load(const std::string& path) override {
    sources_ = path == "fake-4" ? 4 : path == "fake-6" ? 6 : 0;
    return sources_ != 0;
  }
  bool fourSources() const override { return sources_ == 4; }
  std::vector<float> infer(std::span<const float> mix, int64_t frames, int workers, std::string_view) override {
    FakeKitScript& script = fakeKitScript();
    script.inside = true;
    script.workersSeen = workers;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (script.hold && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const auto& [worker, fraction] : script.reports) reportSeparationProgress(worker, fraction, "fake");
    std::vector<float> tensor(static_cast<size_t>(frames) * 2 * static_cast<size_t>(sources_));
    for (int64_t i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c)
        for (int s = 0; s < sources_; ++s)
          tensor[static_cast<size_t>((i * 2 + c) * sources_ + s)] =
              static_cast<float>(1000 * s + 100 * c) + mix[static_cast<size_t>(i * 2 + c)];
    script.inside = false;
    return tensor;
  }

 private:
  int sources_ = 0;
};

// Puts the fake kit in the bridge's factory while it lives.
class FakeKitInstalled {
 public:
  FakeKitInstalled() {
    separationKitFactory = [] { return std::make_unique<FakeKit>(); };
    fakeKitScript().reports.clear();
    fakeKitScript().hold = false;
  }
  ~FakeKitInstalled() {
    separationKitFactory = nullptr;
    fakeKitScript().reports.clear();
    fakeKitScript().hold = false;
  }
  FakeKitInstalled(const FakeKitInstalled&) = delete;
  FakeKitInstalled& operator=(const FakeKitInstalled&) = delete;
};

}  // namespace testkit
