#pragma once
// The voice worker pool: a fixed set of real-time threads that mix a share of a
// render block's voices each into planes of their own, so that blocks with many
// voices spread over several cores. The render thread hands over a block from
// `voiceThreshold` voice jobs on (mixBlock) and waits for every worker; the
// workers' planes are then summed into the output. Workers run in the real-time
// FIFO class where the system allows it, else at normal priority.
//
// Threads: configure, setWorkgroup and the report run on the main thread;
// mixBlock on the render thread; each worker on its own thread. The block
// fields are handed over by the start and done semaphores, nothing else.
#include "mixer/voice_job.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <vector>

class AudioWorkgroup;

// Workers for p active processors, `perf` performance processors and a share of
// `percent` (clamped to 10..80): max(2, min(p·percent/100, perf − 1, 16)).
int64_t voicePoolWorkerCount(int64_t processors, int64_t performanceCores, int64_t percent);

class TALVENVoicePool {
 public:
  TALVENVoicePool();
  // Stops and joins the workers.
  ~TALVENVoicePool();
  TALVENVoicePool(const TALVENVoicePool&) = delete;
  TALVENVoicePool& operator=(const TALVENVoicePool&) = delete;

  // The process-wide pool, created on first use.
  static TALVENVoicePool& shared();

  // Sizes the pool from the machine and `corePercent`, starts the workers and,
  // half a second later on the main thread, reports their real-time status.
  // Once only; a second call does nothing. Main thread.
  void configure(int64_t maxBlock, float gainSmooth);
  // As configure, with the worker count given (tests, benchmarks). Main thread.
  void configureWorkers(int64_t maxBlock, float gainSmooth, int64_t workers);

  // The output device's workgroup, or none; workers follow at their next pooled
  // block. The caller keeps the workgroup alive for the life of the pool. Main thread.
  void setWorkgroup(AudioWorkgroup* workgroup);
  int64_t workgroupGeneration() const { return wgGeneration_.load(std::memory_order_relaxed); }

  // Render thread: mixes jobs[0..jobCount) over the workers (job i on worker
  // i mod workerCount), adds every worker's first chN planes (blockN frames)
  // into out, moves the voice meters toward the block peaks and adds the
  // workers' ring-voice mix counts to poolMixTotal. The gain rows are read as
  // they stand; nobody writes the current gains during a pooled block.
  void mixBlock(const TALVENVoiceJob* jobs, int64_t jobCount, const std::atomic<float>* curGain,
                float* const* out, int chN, int blockN, int64_t blockMP,
                std::atomic<float>* voiceMeters) noexcept;

  // Block peak of each voice slot from the last pooled block (render thread,
  // after mixBlock).
  float peakOut(int64_t voiceSlot) const noexcept { return peakOut_[voiceSlot]; }

  int64_t workerCount() const { return workerCount_; }
  int64_t maxBlock() const { return maxBlock_; }
  float gainSmooth() const { return gainSmooth_; }
  // Workers whose real-time promotion has succeeded so far. Any thread.
  int64_t promotedWorkers() const;
  // Publishes voicePoolRTStatus and logs which workers run without real-time
  // priority (a worker that has not promoted itself yet counts as one). Main thread.
  void reportRealtime();

  static constexpr int64_t maxChannels = 16;
  // The render thread uses the pool from this many voice jobs in a block on.
  static constexpr int64_t voiceThreshold = 64;

 private:
  struct alignas(128) Counter {
    int64_t value = 0;  // writer: its worker during a block; reader: render thread after it
  };
  struct Worker;

  static void* workerMain(void* argument);
  void workerLoop(int64_t w) noexcept;
  void mixShare(int64_t w) noexcept;

  int64_t workerCount_ = 0;  // set once by configure (main) before any worker exists
  int64_t maxBlock_ = 4096;
  float gainSmooth_ = 0.2f;  // kept for the mixer's record; the render thread smooths gains
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<float[]> peakOut_;     // writer: the worker of the job; reader: render thread
  std::unique_ptr<Counter[]> mixCount_;  // one counter per worker
  std::counting_semaphore<> doneSem_{0};
  std::atomic<bool> running_{true};               // writer: destructor; readers: workers
  std::atomic<AudioWorkgroup*> workgroup_{nullptr};  // writer: main; readers: workers
  std::atomic<int64_t> wgGeneration_{0};          // writer: main; readers: workers

  // The block, written by the render thread before the start semaphores and
  // read by the workers after them.
  const TALVENVoiceJob* jobs_ = nullptr;
  int64_t jobCount_ = 0;
  const std::atomic<float>* curGain_ = nullptr;
  int64_t blockN_ = 0;
  int64_t blockChN_ = 0;
  int64_t blockMP_ = 0;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main only: for the delayed report
};
