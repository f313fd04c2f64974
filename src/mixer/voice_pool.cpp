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
#include <pthread.h>
#include <string>

namespace {

constexpr float mixGainFloor = 0.0001f;
constexpr float voiceMeterDecay = 0.94f;
constexpr size_t workerStackBytes = 512 * 1024;
// FIFO priority asked for the workers; the render thread they serve waits while
// they run, so they may sit at the level of the device threads.
constexpr int workerPriority = 70;
// The real-time report waits until every worker has had time to promote itself.
constexpr int realtimeReportDelayMs = 500;

}  // namespace

struct TALVENVoicePool::Worker {
  TALVENVoicePool* pool = nullptr;
  int64_t index = 0;
  std::unique_ptr<float[]> scratch;  // 17 planes of maxBlock: 16 channel planes and a work plane
  std::counting_semaphore<> startSem{0};
  std::atomic<bool> rtOK{false};  // writer: the worker; reader: the report (main)
  pthread_t thread{};
  bool started = false;
};

int64_t voicePoolWorkerCount(int64_t processors, int64_t performanceCores, int64_t percent) {
  const int64_t pct = std::clamp<int64_t>(percent, 10, 80);
  return std::max<int64_t>(2, std::min({processors * pct / 100, performanceCores - 1, int64_t{16}}));
}

TALVENVoicePool::TALVENVoicePool() = default;

TALVENVoicePool::~TALVENVoicePool() {
  running_.store(false, std::memory_order_relaxed);
  for (auto& worker : workers_) worker->startSem.release();
  for (auto& worker : workers_)
    if (worker->started) pthread_join(worker->thread, nullptr);
}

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
  mixCount_ = std::make_unique<Counter[]>(size_t(workers));
  for (int64_t w = 0; w < workers; ++w) {
    auto worker = std::make_unique<Worker>();
    worker->pool = this;
    worker->index = w;
    worker->scratch = std::make_unique<float[]>(size_t(maxChannels + 1) * size_t(maxBlock));
    workers_.push_back(std::move(worker));
  }
  for (auto& worker : workers_) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, workerStackBytes);
    worker->started = pthread_create(&worker->thread, &attributes, &TALVENVoicePool::workerMain, worker.get()) == 0;
    pthread_attr_destroy(&attributes);
  }
}

void* TALVENVoicePool::workerMain(void* argument) {
  auto* worker = static_cast<Worker*>(argument);
  // The kernel keeps 15 bytes of a thread name; the tail keeps the index.
  const std::string name = "voice.worker." + std::to_string(worker->index);
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  worker->pool->workerLoop(worker->index);
  return nullptr;
}

void TALVENVoicePool::workerLoop(int64_t w) noexcept {
  Worker& self = *workers_[size_t(w)];
  self.rtOK.store(promoteThreadToRealtime(workerPriority) == 0, std::memory_order_relaxed);
  AudioWorkgroup* joined = nullptr;
  int64_t seenGeneration = 0;
  for (;;) {
    self.startSem.acquire();
    if (!running_.load(std::memory_order_relaxed)) break;
    const int64_t generation = wgGeneration_.load(std::memory_order_acquire);
    if (generation != seenGeneration) {
      if (joined) joined->leave();
      joined = nullptr;
      if (AudioWorkgroup* workgroup = workgroup_.load(std::memory_order_acquire)) {
        const int error = workgroup->join();
        if (error == 0) joined = workgroup;
        if (w < int64_t(workerWorkgroupStates.size()))
          workerWorkgroupStates[size_t(w)].store(error == 0 ? 1 : -int64_t(error), std::memory_order_relaxed);
      }
    }
    mixShare(w);
    doneSem_.release();
    seenGeneration = generation;
  }
  if (joined) joined->leave();
}

void TALVENVoicePool::mixShare(int64_t w) noexcept {
  float* scratch = workers_[size_t(w)]->scratch.get();
  const int64_t chN = blockChN_;
  const auto n = int(blockN_);
  float* planes[maxChannels];
  for (int64_t c = 0; c < chN; ++c) {
    planes[c] = scratch + c * maxBlock_;
    std::memset(planes[c], 0, sizeof(float) * size_t(n));
  }
  if (!curGain_ || !jobs_) return;
  float* work = scratch + chN * maxBlock_;
  int64_t ringMixes = 0;
  float gains[maxChannels];
  for (int64_t i = w; i < jobCount_; i += workerCount_) {
    const TALVENVoiceJob& job = jobs_[i];
    // The job's offset carries the whole-frame delay, so the fade follows what is heard.
    const float H = voiceFadeGain(blockMP_ - job.offsetFrames, job);
    const VoiceBlockRead read = readVoiceBlock(job, blockMP_, n, work);
    if (read.firstFrames + read.secondFrames > 0) {
      for (int64_t c = 0; c < chN; ++c) {
        gains[c] = H * curGain_[job.base + c].load(std::memory_order_relaxed);
        if (job.ring && gains[c] > mixGainFloor) ++ringMixes;
      }
      accumulateVoice(planes, int(chN), gains, read);
    }
    if (job.voiceIndex >= 0 && job.voiceIndex < mixerSlotCount) peakOut_[job.voiceIndex] = read.peak;
  }
  mixCount_[w].value += ringMixes;
}

void TALVENVoicePool::mixBlock(const TALVENVoiceJob* jobs, int64_t jobCount, const std::atomic<float>* curGain,
                               float* const* out, int chN, int blockN, int64_t blockMP,
                               std::atomic<float>* voiceMeters) noexcept {
  if (workerCount_ < 1) return;
  jobs_ = jobs;
  jobCount_ = jobCount;
  curGain_ = curGain;
  blockN_ = std::clamp<int64_t>(blockN, 0, maxBlock_);
  blockChN_ = std::clamp<int64_t>(chN, 0, maxChannels);
  blockMP_ = blockMP;
  for (auto& worker : workers_) worker->startSem.release();
  for (int64_t w = 0; w < workerCount_; ++w) doneSem_.acquire();

  int64_t mixes = 0;
  for (int64_t w = 0; w < workerCount_; ++w) {
    mixes += mixCount_[w].value;
    mixCount_[w].value = 0;
  }
  poolMixTotal.store(poolMixTotal.load(std::memory_order_relaxed) + mixes, std::memory_order_relaxed);

  for (int64_t c = 0; c < blockChN_; ++c) {
    float* __restrict dst = out[c];
    for (const auto& worker : workers_) {
      const float* __restrict plane = worker->scratch.get() + c * maxBlock_;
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
  for (const auto& worker : workers_) {
    if (worker->rtOK.load(std::memory_order_relaxed)) continue;
    failed += (failedCount++ ? ", " : "") + std::to_string(worker->index);
  }
  setVoicePoolRTStatus(std::to_string(workerCount_ - failedCount) + "/" + std::to_string(workerCount_));
  if (failedCount > 0)
    talvenLog(TALVENLogLevel::info, "⚠️ VoicePool: KEINE Echtzeit-Prioritaet fuer Worker [" + failed + "]");
  else
    talvenLog(TALVENLogLevel::info, "VoicePool: alle " + std::to_string(workerCount_) +
                                        " Worker auf Echtzeit-Prioritaet");
}
