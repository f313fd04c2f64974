// The main scene's motion preview: one "__preview__" node under the root at a
// time, either the closed loop of a pattern that is a function of its phase,
// or the live tail of a stateful pattern that a timer steps on the main thread.
#include "scene3d/main_scene.h"

#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace scene3d {

namespace {

constexpr std::string_view kPreviewKey = "__preview__";
constexpr int kLoopSamples = 128;
constexpr double kTickInterval_s = 1.0 / 30;
constexpr double kClockRate = 48000;             // whole samples of the wall clock
constexpr int64_t kSamplesPerBeat = 24000;       // 120 beats a minute
constexpr int64_t kSamplesPerCycle = 96000;      // one cycle of a phase pattern: 2 s

double systemSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void removePreviewNode(Node& root) {
  for (const auto& child : root.children())
    if (child->name() == kPreviewKey) {
      child->removeFromParent();
      return;
    }
}

}  // namespace

void TALVENScene::showPreviewNode(std::shared_ptr<Node> node) {
  removePreviewNode(*scene->root());
  node->setName(std::string(kPreviewKey));
  if (node->geometry()) node->geometry()->materials[0].diffuse = previewTrailColor;
  scene->root()->addChild(std::move(node));
}

void TALVENScene::stopPreview() {
  previewTimer.reset();
  live_.reset();
  patterns->erase(kPreviewKey);
  removePreviewNode(*scene->root());
}

void TALVENScene::showPreview(const std::string& patternId, const PatternParams& params) {
  stopPreview();
  if (isStatefulPattern(patternId)) return startLivePreview(patternId, params);
  showPreviewNode(patternTrailNode(patternId, params, kLoopSamples));
}

void TALVENScene::startLivePreview(const std::string& patternId, const PatternParams& params) {
  patterns->erase(kPreviewKey);
  live_ = std::make_unique<LivePreview>(LivePreview{patternId, params, {}, std::nullopt});
  // The scene owns the timer, so a tick never outlives the scene it steps.
  previewTimer = std::make_unique<QTimer>();
  previewTimer->setInterval(int(std::lround(kTickInterval_s * 1000)));
  QObject::connect(previewTimer.get(), &QTimer::timeout, [this] { livePreviewTick(); });
  previewTimer->start();
}

void TALVENScene::livePreviewTick() {
  if (!live_) return;
  const double now_s = wallClock ? wallClock() : systemSeconds();
  const auto s = int64_t(std::floor(now_s * kClockRate));
  TALVENPosition p;
  if (isStatefulPattern(live_->patternId)) {
    // The time since the last tick is credited (1/30 s on time); the store
    // caps the credit at half a second, so a late tick runs at most 60 steps.
    const double elapsed = live_->lastTick_s ? std::max(now_s - *live_->lastTick_s, 0.0) : kTickInterval_s;
    p = advanceStatefulPattern(*patterns, kPreviewKey, live_->patternId, live_->params, s / kSamplesPerBeat,
                               float(elapsed));
  } else {
    const TALVENResolvedPattern resolved = resolvePattern(live_->patternId, live_->params);
    const int64_t inCycle = ((s % kSamplesPerCycle) + kSamplesPerCycle) % kSamplesPerCycle;
    p = patternPosition(resolved.id, resolved.params, float(double(inCycle) / double(kSamplesPerCycle)));
  }
  live_->lastTick_s = now_s;
  live_->trail.push(p);
  showPreviewNode(ghostTrailNode(live_->trail.points(), false));
}

}  // namespace scene3d
