#include "mixer/voice_pool.h"

#include "core/log.h"
#include "core/log_stats.h"
#include "core/settings_mirrors.h"
#include "mixer/mixer_constants.h"
#include "mixer/render_stats.h"
#include "mixer/voice_render.h"
#include "platform/audio_workgroup.h"
#include "platform/cpu_cores.h"
#include "platform/realtime_thread.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr float voiceMeterDecay = 0.94f;
constexpr size_t workerStackBytes = 512 * 1024;
// FIFO priority asked for the workers; the render thread they serve waits while
// they run, so they may sit at the level of the device threads.
constexpr int workerPriority = 70;
// The real-time report waits until every worker has had time to promote itself.
constexpr int realtimeReportDelayMs = 500;
constexpr int64_t sharesPerThread = 4;
constexpr int64_t maxShares = 64;

}  // namespace

// What a worker keeps between blocks: its real-time status and the workgroup it joined.
struct TALVENVoicePool::Worker {
  std::atomic<bool> rtOK{false};  // writer: the worker; reader: the report (main)
  AudioWorkgroup* joined = nullptr;  // the worker only
  int64_t seenGeneration = 0;        // the worker only
};

// One share of a block's jobs: jobs s, s + shares, s + 2·shares, … mixed into
// planes of its own. Written by whoever claimed it; read by the render thread
// after the block.
struct TALVENVoicePool::Share {
  std::unique_ptr<float[]> scratch;  // 17 planes of maxBlock: 16 channel planes and a work plane
  int64_t ringMixes = 0;             // ring-voice channel mixes of the last block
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

void TALVENVoicePool::configure(int64_t maxBlock, float gainSmooth) {
  const int64_t processors = activeProcessorCount();
  const int64_t workers =
      voicePoolWorkerCount(processors, performanceCoreCount(), corePercent.load(std::memory_order_relaxed));
  if (!workers_.empty()) return;
  configureWorkers(maxBlock, gainSmooth, workers);
  talvenLog(TALVENLogLevel::info, "VoicePool: " + std::to_string(workerCount_) + " Worker (von " +
                                      std::to_string(processors) + " Kernen), Block " + std::to_string(maxBlock_));
  if (QCoreApplication::instance())
    QTimer::singleShot(realtimeReportDelayMs, QCoreApplication::instance(),
                       [this, alive = std::weak_ptr<bool>(alive_)] {
                         if (alive.lock()) reportRealtime();
                       });
}

void TALVENVoicePool::configureWorkers(int64_t maxBlock, float gainSmooth, int64_t workers) {
  if (!workers_.empty() || workers < 1) return;
  maxBlock_ = maxBlock;
  gainSmooth_ = gainSmooth;
  workerCount_ = workers;
  peakOut_ = std::make_unique<float[]>(mixerSlotCount);
  for (int64_t w = 0; w < workers; ++w) workers_.push_back(std::make_unique<Worker>());
  // Several shares per thread, so that threads that start late or run slow
  // leave less for the others to wait for.
  const int64_t shares = std::min<int64_t>(sharesPerThread * (workers + 1), maxShares);
  for (int64_t s = 0; s < shares; ++s) {
    auto share = std::make_unique<Share>();
    share->scratch = std::make_unique<float[]>(size_t(maxChannels + 1) * size_t(maxBlock));
    shares_.push_back(std::move(share));
  }
  TALVENShareRunner::Hooks hooks;
  hooks.onStart = &TALVENVoicePool::workerStarts;
  hooks.onWake = &TALVENVoicePool::workerWakes;
  hooks.onStop = &TALVENVoicePool::workerStops;
  hooks.context = this;
  runner_ = std::make_unique<TALVENShareRunner>(int(workers), "voice.worker.", hooks, workerStackBytes);
}

void TALVENVoicePool::workerStarts(void* context, int w) noexcept {
  auto* pool = static_cast<TALVENVoicePool*>(context);
  pool->workers_[size_t(w)]->rtOK.store(promoteThreadToRealtime(workerPriority) == 0, std::memory_order_relaxed);
}

void TALVENVoicePool::workerWakes(void* context, int w) noexcept {
  auto* pool = static_cast<TALVENVoicePool*>(context);
  Worker& self = *pool->workers_[size_t(w)];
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

void TALVENVoicePool::mixShare(void* context, size_t s) noexcept {
  auto* pool = static_cast<TALVENVoicePool*>(context);
  Share& share = *pool->shares_[s];
  const int64_t chN = pool->blockChN_;
  const auto n = int(pool->blockN_);
  const int64_t maxBlock = pool->maxBlock_;
  float* planes[maxChannels];
  for (int64_t c = 0; c < chN; ++c) {
    planes[c] = share.scratch.get() + c * maxBlock;
    std::memset(planes[c], 0, sizeof(float) * size_t(n));
  }
  float* work = share.scratch.get() + chN * maxBlock;
  int64_t ringMixes = 0;
  for (int64_t i = int64_t(s); i < pool->jobCount_; i += pool->shareCount_) {
    const TALVENVoiceJob& job = pool->jobs_[i];
    // The job's offset carries the whole-frame delay, so the fade follows what is heard.
    const float H = voiceFadeGain(pool->blockMP_ - job.playback.offsetFrames, job);
    const VoiceBlockRead read = readVoiceBlock(job, pool->blockMP_, n, work);
    const int mixed = accumulateVoice(planes, int(chN), n, H, job, read);
    if (job.playback.streamRing) ringMixes += mixed;
    if (job.voiceIndex >= 0 && job.voiceIndex < mixerSlotCount) pool->peakOut_[job.voiceIndex] = read.peak;
  }
  share.ringMixes = ringMixes;
}

void TALVENVoicePool::mixBlock(const TALVENVoiceJob* jobs, int64_t jobCount, float* const* out, int chN, int blockN,
                               int64_t blockMP, std::atomic<float>* voiceMeters) noexcept {
  if (!runner_ || jobCount < 1) return;
  jobs_ = jobs;
  jobCount_ = jobCount;
  shareCount_ = std::min<int64_t>(int64_t(shares_.size()), jobCount);
  blockN_ = std::clamp<int64_t>(blockN, 0, maxBlock_);
  blockChN_ = std::clamp<int64_t>(chN, 0, maxChannels);
  blockMP_ = blockMP;
  const size_t ownShares =
      runner_->run(size_t(shareCount_), &TALVENVoicePool::mixShare, this, TALVENShareRunner::Wait::spin);
  poolShares.store(poolShares.load(std::memory_order_relaxed) + shareCount_, std::memory_order_relaxed);
  poolWorkerShares.store(poolWorkerShares.load(std::memory_order_relaxed) + shareCount_ - int64_t(ownShares),
                         std::memory_order_relaxed);

  int64_t mixes = 0;
  for (int64_t s = 0; s < shareCount_; ++s) mixes += shares_[size_t(s)]->ringMixes;
  poolMixTotal.store(poolMixTotal.load(std::memory_order_relaxed) + mixes, std::memory_order_relaxed);

  for (int64_t c = 0; c < blockChN_; ++c) {
    float* __restrict dst = out[c];
    for (int64_t s = 0; s < shareCount_; ++s) {
      const float* __restrict plane = shares_[size_t(s)]->scratch.get() + c * maxBlock_;
      for (int64_t j = 0; j < blockN_; ++j) dst[j] += plane[j];
    }
  }
  for (int64_t i = 0; i < jobCount; ++i) {
    const int64_t v = jobs[i].voiceIndex;
    if (v < 0 || v >= mixerSlotCount) continue;
    std::atomic<float>& meter = voiceMeters[v];
    meter.store(std::max(peakOut_[v], meter.load(std::memory_order_relaxed) * voiceMeterDecay),
                std::memory_order_relaxed);
  }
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
