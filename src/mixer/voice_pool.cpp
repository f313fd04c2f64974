#include "mixer/voice_pool.h"

#include "core/log.h"
#include "core/log_stats.h"
#include "core/settings_mirrors.h"
#include "mixer/mixer_constants.h"
#include "mixer/relaxed_atomic.h"
#include "mixer/render_stats.h"
#include "mixer/voice_meter.h"
#include "mixer/voice_render.h"
#include "platform/audio_workgroup.h"
#include "platform/cpu_cores.h"
#include "platform/realtime_thread.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>

namespace {

constexpr size_t workerStackBytes = 512 * 1024;
// Pooled blocks between two looks of the render thread at its own scheduling:
// a thread that loses its real-time class while it runs (JACK's freewheel) is
// followed within about a second at 128-frame periods.
constexpr int64_t priorityLookBlocks = 512;

// A number of its own for each thread that renders pooled blocks, never reused
// (a pthread_t is, as soon as the thread has been joined), so that a new render
// thread is told from the one before it.
std::atomic<uint64_t> lastRenderThreadNumber{0};
uint64_t renderThreadNumber() noexcept {
  thread_local const uint64_t number = lastRenderThreadNumber.fetch_add(1, std::memory_order_relaxed) + 1;
  return number;
}
// The real-time report waits until every worker has had time to promote itself.
constexpr int realtimeReportDelayMs = 500;
constexpr int64_t sharesPerThread = 4;
constexpr int64_t maxShares = 64;

// Lane planes lie one after the other, each the block's frames rounded up to
// whole cache lines: the render thread reads a lane another core wrote in one
// sequential sweep when it sums the block.
int64_t planeStride(int64_t frames) { return (frames + 15) / 16 * 16; }

}  // namespace

// What a worker keeps between blocks: its real-time status, the workgroup it
// joined and the render thread's priority it follows.
struct TALVENVoicePool::Worker {
  std::atomic<bool> rtOK{false};  // writer: the worker; reader: the report (main)
  AudioWorkgroup* joined = nullptr;  // the worker only
  int64_t seenGeneration = 0;        // the worker only
  int64_t seenPriority = 0;          // the worker only: the priority generation followed
};

// What one mixing of a share writes: share s holds jobs s, s + shares,
// s + 2·shares, …; its k-th job's peak goes to peaks[k]. Written by whoever
// mixes the share into this lane; read by the render thread once the lane's
// result counts.
struct TALVENVoicePool::Lane {
  std::unique_ptr<float[]> scratch;  // 17 planes of maxBlock: 16 channel planes and a work plane
  std::unique_ptr<float[]> peaks;
  int64_t ringMixes = 0;             // ring-voice channel mixes
};

// One pooled block, copied into every lane that mixes a share of it: a worker
// that is late reads its own copy while the next block's is written.
struct TALVENVoicePool::BlockArgs {
  const TALVENVoiceJob* jobs = nullptr;
  int64_t jobCount = 0;
  int64_t shareCount = 0;
  int64_t blockN = 0;
  int64_t chN = 0;
  int64_t blockMP = 0;
};

int64_t voicePoolWorkerCount(int64_t processors, int64_t performanceCores, int64_t percent) {
  const int64_t pct = std::clamp<int64_t>(percent, 10, 80);
  return std::max<int64_t>(2, std::min({processors * pct / 100, performanceCores - 1, int64_t{16}}));
}

TALVENVoicePool::TALVENVoicePool() = default;

// The runner is declared last, so it is destroyed first: its threads are joined
// before anything they use goes away.
TALVENVoicePool::~TALVENVoicePool() = default;

TALVENVoicePool& TALVENVoicePool::shared() {
  // Lives for the whole process: a render block may still be in it while the process ends.
  static TALVENVoicePool* pool = new TALVENVoicePool();
  return *pool;
}

void TALVENVoicePool::configure(int64_t maxBlock) {
  // The processors this process may run on (taskset, a cpuset or a CPU quota
  // leave it fewer than the machine has): workers beyond them only queue.
  const int64_t processors = usableProcessorCount();
  const int64_t workers =
      voicePoolWorkerCount(processors, usablePerformanceCoreCount(), corePercent.load(std::memory_order_relaxed));
  if (!workers_.empty()) return;
  configureWorkers(maxBlock, workers);
  talvenLog(TALVENLogLevel::info, "VoicePool: " + std::to_string(workerCount_) + " Worker (von " +
                                      std::to_string(processors) + " Kernen), Block " + std::to_string(maxBlock_));
  if (QCoreApplication::instance())
    QTimer::singleShot(realtimeReportDelayMs, QCoreApplication::instance(),
                       [this, alive = std::weak_ptr<bool>(alive_)] {
                         if (alive.lock()) reportRealtime();
                       });
}

void TALVENVoicePool::configureWorkers(int64_t maxBlock, int64_t workers) {
  if (!workers_.empty() || workers < 1) return;
  maxBlock_ = maxBlock;
  workerCount_ = workers;
  peakOut_ = std::make_unique<float[]>(mixerSlotCount);
  for (int64_t w = 0; w < workers; ++w) workers_.push_back(std::make_unique<Worker>());
  // Several shares per thread, so that a share the render thread takes over
  // from a late worker costs it little.
  shareCount_ = std::min<int64_t>(sharesPerThread * (workers + 1), maxShares);
  peaksPerLane_ = (mixerSlotCount + shareCount_ - 1) / shareCount_;
  TALVENShareRunner::Hooks hooks;
  hooks.onStart = &TALVENVoicePool::workerStarts;
  hooks.onWake = &TALVENVoicePool::workerWakes;
  hooks.onStop = &TALVENVoicePool::workerStops;
  hooks.context = this;
  runner_ = std::make_unique<TALVENShareRunner>(int(workers), "voice.worker.", hooks, workerStackBytes,
                                                TALVENShareRunner::Lanes{size_t(shareCount_), sizeof(BlockArgs)});
  for (int l = 0; l < runner_->laneCount(); ++l) {
    auto lane = std::make_unique<Lane>();
    lane->scratch = std::make_unique<float[]>(size_t(maxChannels + 1) * size_t(planeStride(maxBlock)));
    lane->peaks = std::make_unique<float[]>(size_t(peaksPerLane_));
    lanes_.push_back(std::move(lane));
  }
}

void TALVENVoicePool::workerStarts(void*, int) noexcept {
  // Normal scheduling until the render thread is known: a worker at a real-time
  // class would take the core from a render thread without one, and while it
  // looks for the next block it waits on that very thread.
  returnThreadToNormalScheduling();
}

void TALVENVoicePool::workerWakes(void* context, int w) noexcept {
  auto* pool = static_cast<TALVENVoicePool*>(context);
  Worker& self = *pool->workers_[size_t(w)];
  if (const int64_t p = pool->priorityGeneration_.load(std::memory_order_acquire); p != self.seenPriority) {
    self.seenPriority = p;
    // One below a real-time render thread: a worker never takes the core from
    // the thread it serves, which finishes the block without it if need be.
    // Below the lowest real-time level, and beside a render thread without
    // one, that is normal scheduling.
    const int render = pool->renderPriority_.load(std::memory_order_relaxed);
    const bool realtime = render > 1 && promoteThreadToRealtime(render - 1) == 0;
    if (!realtime) returnThreadToNormalScheduling();
    self.rtOK.store(realtime, std::memory_order_relaxed);
  }
  const int64_t generation = pool->wgGeneration_.load(std::memory_order_acquire);
  if (generation == self.seenGeneration) return;
  self.seenGeneration = generation;
  if (self.joined) self.joined->leave();
  self.joined = nullptr;
  if (AudioWorkgroup* workgroup = pool->workgroup_.load(std::memory_order_acquire)) {
    const int error = workgroup->join();
    if (error == 0) self.joined = workgroup;
    if (w < int(workerWorkgroupStates.size()))
      workerWorkgroupStates[size_t(w)].store(error == 0 ? 1 : -int64_t(error), std::memory_order_relaxed);
  }
}

void TALVENVoicePool::workerStops(void* context, int w) noexcept {
  Worker& self = *static_cast<TALVENVoicePool*>(context)->workers_[size_t(w)];
  if (self.joined) self.joined->leave();
  self.joined = nullptr;
}

void TALVENVoicePool::mixShare(void* context, const void* blockArgs, size_t s, int laneIndex, int worker) noexcept {
  auto* pool = static_cast<TALVENVoicePool*>(context);
  const BlockArgs& block = *static_cast<const BlockArgs*>(blockArgs);
  if (worker >= 0)
    if (const WorkerProbe probe = pool->probe_.load(std::memory_order_acquire))
      probe(pool->probeContext_.load(std::memory_order_relaxed));
  Lane& lane = *pool->lanes_[size_t(laneIndex)];
  const int64_t chN = block.chN;
  const auto n = int(block.blockN);
  const int64_t stride = planeStride(n);
  float* planes[maxChannels];
  for (int64_t c = 0; c < chN; ++c) planes[c] = lane.scratch.get() + c * stride;
  std::memset(lane.scratch.get(), 0, sizeof(float) * size_t(chN * stride));
  float* work = lane.scratch.get() + chN * stride;
  int64_t ringMixes = 0;
  int64_t k = 0;
  for (int64_t i = int64_t(s); i < block.jobCount; i += block.shareCount, ++k) {
    const TALVENVoiceJob& job = block.jobs[i];
    // The job's offset carries the whole-frame delay, so the fade follows what is heard.
    const float H = voiceFadeGain(block.blockMP - job.playback.offsetFrames, job);
    const VoiceBlockRead read = readVoiceBlock(job, block.blockMP, n, work);
    const int mixed = accumulateVoice(planes, int(chN), n, H, job, read);
    if (job.playback.streamRing) ringMixes += mixed;
    lane.peaks[k] = read.peak;
  }
  lane.ringMixes = ringMixes;
}

void TALVENVoicePool::followRenderPriority() noexcept {
  // Looked at again for a new workgroup, a new render thread (another device's
  // stream) and now and then, as a thread's class can change while it runs.
  const int64_t generation = wgGeneration_.load(std::memory_order_relaxed);
  const uint64_t thread = renderThreadNumber();
  if (generation == priorityCheckedFor_ && thread == priorityCheckedOn_ &&
      ++blocksSincePriorityLook_ < priorityLookBlocks)
    return;
  priorityCheckedFor_ = generation;
  priorityCheckedOn_ = thread;
  blocksSincePriorityLook_ = 0;
  const int priority = realtimePriorityOfThisThread();
  if (priority == renderPriority_.load(std::memory_order_relaxed) &&
      priorityGeneration_.load(std::memory_order_relaxed) > 0)
    return;
  renderPriority_.store(priority, std::memory_order_relaxed);
  priorityGeneration_.fetch_add(1, std::memory_order_release);
}

void TALVENVoicePool::mixBlock(const TALVENVoiceJob* jobs, int64_t jobCount, float* const* out, int chN, int blockN,
                               int64_t blockMP, std::atomic<float>* voiceMeters) noexcept {
  if (!runner_ || jobCount < 1) return;
  followRenderPriority();
  BlockArgs block;
  block.jobs = jobs;
  block.jobCount = std::min<int64_t>(jobCount, mixerSlotCount);
  block.shareCount = std::min(shareCount_, block.jobCount);
  block.blockN = std::clamp<int64_t>(blockN, 0, maxBlock_);
  block.chN = std::clamp<int64_t>(chN, 0, maxChannels);
  block.blockMP = blockMP;
  // Blocks come one per device period: the workers look for the next one then.
  runner_->setRunInterval(block.blockN * 1'000'000'000 / mixerSampleRate);
  const int64_t takenBefore = runner_->takenOver();
  const size_t ownShares =
      runner_->runTakingOver(size_t(block.shareCount), &TALVENVoicePool::mixShare, this, &block);
  addRelaxed(poolShares, block.shareCount);
  addRelaxed(poolWorkerShares, block.shareCount - int64_t(ownShares));
  addRelaxed(poolTakenOverShares, runner_->takenOver() - takenBefore);

  int64_t mixes = 0;
  for (int64_t s = 0; s < block.shareCount; ++s) mixes += lanes_[size_t(runner_->resultLane(size_t(s)))]->ringMixes;
  addRelaxed(poolMixTotal, mixes);

  const int64_t stride = planeStride(block.blockN);
  for (int64_t s = 0; s < block.shareCount; ++s) {
    const float* lane = lanes_[size_t(runner_->resultLane(size_t(s)))]->scratch.get();
    for (int64_t c = 0; c < block.chN; ++c) {
      float* __restrict dst = out[c];
      const float* __restrict plane = lane + c * stride;
      for (int64_t j = 0; j < block.blockN; ++j) dst[j] += plane[j];
    }
  }
  for (int64_t s = 0; s < block.shareCount; ++s) {
    const float* peaks = lanes_[size_t(runner_->resultLane(size_t(s)))]->peaks.get();
    int64_t k = 0;
    for (int64_t i = s; i < block.jobCount; i += block.shareCount, ++k) {
      const int64_t v = jobs[i].voiceIndex;
      if (v < 0 || v >= mixerSlotCount) continue;
      peakOut_[v] = peaks[k];
      std::atomic<float>& meter = voiceMeters[v];
      meter.store(std::max(peaks[k], meter.load(std::memory_order_relaxed) * voiceMeterDecay),
                  std::memory_order_relaxed);
    }
  }
}

bool TALVENVoicePool::readsJobs(const TALVENVoiceJob* jobs) noexcept {
  if (!runner_) return false;
  return runner_->heldRunMatches(
      [](const void* args, const void* probe) noexcept { return static_cast<const BlockArgs*>(args)->jobs == probe; },
      jobs);
}

void TALVENVoicePool::awaitLateWorkers() const {
  while (runner_ && runner_->lateHelpers() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TALVENVoicePool::setWorkerProbe(WorkerProbe probe, void* context) {
  probeContext_.store(context, std::memory_order_relaxed);
  probe_.store(probe, std::memory_order_release);
}

void TALVENVoicePool::setWorkgroup(AudioWorkgroup* workgroup) {
  workgroup_.store(workgroup, std::memory_order_relaxed);
  const int64_t generation = wgGeneration_.fetch_add(1, std::memory_order_acq_rel) + 1;
  talvenLog(TALVENLogLevel::info, std::string("VoicePool: Workgroup ") + (workgroup ? "gesetzt" : "keine") +
                                      ", Generation " + std::to_string(generation));
}

int64_t TALVENVoicePool::promotedWorkers() const {
  return std::count_if(workers_.begin(), workers_.end(),
                       [](const auto& worker) { return worker->rtOK.load(std::memory_order_relaxed); });
}

void TALVENVoicePool::reportRealtime() {
  std::string failed;
  int64_t failedCount = 0;
  for (size_t w = 0; w < workers_.size(); ++w) {
    if (workers_[w]->rtOK.load(std::memory_order_relaxed)) continue;
    failed += (failedCount++ ? ", " : "") + std::to_string(w);
  }
  setVoicePoolRTStatus(std::to_string(workerCount_ - failedCount) + "/" + std::to_string(workerCount_));
  if (failedCount > 0)
    talvenLog(TALVENLogLevel::info, "⚠️ VoicePool: KEINE Echtzeit-Prioritaet fuer Worker [" + failed + "]");
  else
    talvenLog(TALVENLogLevel::info, "VoicePool: alle " + std::to_string(workerCount_) +
                                        " Worker auf Echtzeit-Prioritaet");
}
