#include "analysis/loudness_hooks.h"

#include "analysis/file_loudness.h"
#include "analysis/loudness.h"
#include "core/prefs.h"
#include "core/scan_track.h"
#include "mixer/time_driver.h"

void installLoudnessHooks() {
  TALVENLoudness::shared();
  resetLiveLoudnessHook.fill([] { TALVENLoudness::shared().reset(); });
  // The time driver's loudness step: the shared meter's integrated value, published.
  updateLiveLUFSHook.fill(
      [] { liveIntegratedLUFS.store(TALVENLoudness::shared().integratedLUFS(), std::memory_order_relaxed); });
  scanProjectLoudness.fill(projectLoudnessScan);
}

void feedLiveLoudness(const float* const* channels, int channelCount, int frames, double sampleRate) noexcept {
  TALVENLoudness::shared().process(channels, channelCount, frames, static_cast<float>(sampleRate));
}
