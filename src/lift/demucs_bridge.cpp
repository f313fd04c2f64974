/*
 * Loads a separation model and runs it on stereo mixes behind plain C functions. A separation
 * takes the process-wide lock, copies the mix, resets the workers' fractions and installs a
 * progress hook around the kit's run. It then checks the size of the result and reorders it into a
 * malloc'd block for the caller. The hook and the list of fractions are shared by the whole
 * process, which is why a second separation can't run beside the first.
 */
#include "lift/demucs_bridge.h"

#include "core/log.h"
#include "lift/separation_kit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

struct talven_demucs_model {
  std::unique_ptr<SeparationKit> kit;
  // Set from the kit's load result; talven_demucs_load deletes a handle where it is false, so the
  // handles it returns have a kit.
  bool loaded = false;
};

namespace {

constexpr unsigned kMaxWorkers = 8;
constexpr int kWorkersWhenUnknown = 4;

// What the workers of the running separation share.
struct BridgeState {
  std::mutex separation;  // held for a whole separation: one at a time
  std::mutex progress;    // serialises the workers' reports
  std::vector<float> fractions;
};

BridgeState& bridge() {
  static BridgeState state;
  return state;
}

int workerCount() {
  const unsigned hardware = separationHardwareThreads();
  // Zero means the number is unknown. Otherwise 6 threads give 6 workers and 16 give 8.
  if (hardware == 0) return kWorkersWhenUnknown;
  return static_cast<int>(std::min(hardware, kMaxWorkers));
}

// A worker's report: its own fraction kept, the mean of all passed on.
void workerProgress(talven_demucs_progress_fn progress, void* user, int worker, float fraction) {
  if (!progress) return;
  BridgeState& state = bridge();
  // Held during the callback too, so the workers' reports reach the caller one after another.
  const std::lock_guard lock(state.progress);
  if (worker >= 0 && static_cast<size_t>(worker) < state.fractions.size())
    state.fractions[static_cast<size_t>(worker)] = fraction;
  float sum = 0;
  for (float f : state.fractions) sum += f;
  // Workers that haven't reported count as 0: with four workers, a first report of 0.5 passes on
  // 0.125, while its message says 50%.
  const float mean = state.fractions.empty() ? 0.0f : sum / static_cast<float>(state.fractions.size());
  const std::string message =
      "[T" + std::to_string(worker) + "] " + std::to_string(static_cast<int>(fraction * 100)) + "%";
  progress(message.c_str(), user, mean);
}

}  // namespace

extern "C" {

talven_demucs_model* talven_demucs_load(const char* path) {
  if (!path) return nullptr;
  // The nothrow form turns a failed allocation into a null result instead of an exception across
  // the C boundary.
  auto* handle = new (std::nothrow) talven_demucs_model{};
  if (!handle) return nullptr;
  handle->kit = makeSeparationKit();
  handle->loaded = handle->kit && handle->kit->load(path);
  if (!handle->loaded) {
    talvenLog(TALVENLogLevel::error, std::string("Trennung: kein Trennmodell installiert — ") + path);
    delete handle;
    return nullptr;
  }
  return handle;
}

void talven_demucs_free(talven_demucs_model* handle) { delete handle; }

int32_t talven_demucs_source_count(const talven_demucs_model* handle) {
  if (!handle || !handle->loaded) return 0;
  return handle->kit->fourSources() ? 4 : 6;
}

int32_t talven_demucs_separate(talven_demucs_model* handle, const float* mix, int64_t frames, float** outStems,
                               int32_t* outSourceCount, int64_t* outFrames, talven_demucs_progress_fn progress,
                               void* user) {
  if (!handle || !mix || !outStems || !outSourceCount || !outFrames || frames <= 0 || !handle->loaded) return 0;
  BridgeState& state = bridge();
  // Trying instead of waiting makes a second caller fail at once. The lock is released on each way
  // out of the function.
  const std::unique_lock running(state.separation, std::try_to_lock);
  if (!running.owns_lock()) return 0;

  const size_t samples = static_cast<size_t>(frames) * 2;
  std::vector<float> matrix;
  try {
    matrix.assign(mix, mix + samples);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const int workers = workerCount();
  if (progress) progress(("threaded inference (" + std::to_string(workers) + " threads)").c_str(), user, 0.02f);
  {
    // The list gets its size before the hook is installed, so a first report finds its slot. The
    // lock ends with this block, since the workers need it while the kit runs.
    const std::lock_guard lock(state.progress);
    state.fractions.assign(static_cast<size_t>(workers), 0.0f);
  }
  setSeparationProgressHook([progress, user](int worker, float fraction, std::string_view) {
    workerProgress(progress, user, worker, fraction);
  });
  std::vector<float> tensor = handle->kit->infer(matrix, frames, workers, "");
  // The hook holds the caller's user pointer, which may be good only for this call, so it is taken
  // out before the result is looked at.
  setSeparationProgressHook({});
  const int sources = handle->kit->fourSources() ? 4 : 6;
  const size_t planeCount = static_cast<size_t>(sources) * 2;
  // The copy loop below relies on this size: four sources need 8 × frames floats.
  if (tensor.size() != planeCount * static_cast<size_t>(frames)) return 0;  // the kit failed
  if (progress) progress("done", user, 1.0f);

  // Comes from malloc because talven_demucs_free_output releases it with free.
  auto* stems = static_cast<float*>(std::malloc(planeCount * static_cast<size_t>(frames) * sizeof(float)));
  if (!stems) return 0;
  // The tensor runs source fastest, then channel, then frame; the output is planar.
  const auto S = static_cast<size_t>(sources);
  // For 4 sources and 1000 frames, source 2, channel 1, frame 10 is read from (10 * 2 + 1) * 4 + 2
  // = 86 and stored at 5 * 1000 + 10 = 5010.
  for (size_t i = 0; i < static_cast<size_t>(frames); ++i)
    for (size_t s = 0; s < S; ++s)
      for (size_t c = 0; c < 2; ++c)
        stems[(2 * s + c) * static_cast<size_t>(frames) + i] = tensor[(i * 2 + c) * S + s];
  *outStems = stems;
  *outSourceCount = sources;
  *outFrames = frames;
  return 1;
}

void talven_demucs_free_output(float* stems) { std::free(stems); }

}  // extern "C"

