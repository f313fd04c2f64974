/*
 * Keeps the one progress hook of the process behind a mutex and chooses the kit and the thread
 * count, where an override, if set, comes before the default.
 */
#include "lift/separation_kit.h"

#include "lift/dsp_split_kit.h"

#include <mutex>
#include <thread>

namespace {

struct HookSlot {
  std::mutex mutex;
  SeparationProgressHook hook;
};

HookSlot& hookSlot() {
  static HookSlot slot;
  return slot;
}

}  // namespace

// Waits for a running hook call to end, so the old hook is no longer in use once this returns.
void setSeparationProgressHook(SeparationProgressHook hook) {
  HookSlot& slot = hookSlot();
  const std::lock_guard lock(slot.mutex);
  slot.hook = std::move(hook);
}

void reportSeparationProgress(int worker, float fraction, std::string_view message) {
  HookSlot& slot = hookSlot();
  // Held during the call: reports of several workers reach the hook one at a time.
  const std::lock_guard lock(slot.mutex);
  // The hook must not set a hook or report progress itself: the mutex is not recursive.
  if (slot.hook) slot.hook(worker, fraction, message);
}

std::unique_ptr<SeparationKit> makeSeparationKit() {
  if (separationKitFactory) return separationKitFactory();
  return std::make_unique<DSPSplitKit>();
}

unsigned separationHardwareThreads() {
  if (separationHardwareThreadsOverride) return separationHardwareThreadsOverride();
  return std::thread::hardware_concurrency();
}
