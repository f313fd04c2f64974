#pragma once
// The voice worker pool: a fixed set of real-time threads that help the render
// thread mix a block with many voices. From `voiceThreshold` voice jobs on, the
// render thread hands the block over (mixBlock): the jobs are split into shares,
// each mixed into planes of its own, and the workers and the render thread
// itself take shares until none is left. The render thread takes every share no
// worker has started, and then waits only for shares that workers are already
// mixing, so a pooled block is never later than the render thread alone would
// be, however late the system wakes a worker. The planes are then summed in
// share order, so a block sums the same way whoever mixed which share. Workers
// run in the real-time FIFO class where the system allows it, else at normal
// priority.
//
// Threads: configure, setWorkgroup and the report run on the main thread;
// mixBlock on the render thread; each worker on its own thread.
#include "mixer/share_runner.h"
#include "mixer/voice_job.h"

#include <atomic>
#include <cstdint>
#include <memory>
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

  // The output device's workgroup, or none; each worker joins it the next time
  // it wakes for a block. The caller keeps the workgroup alive for the life of
  // the pool. Main thread.
  void setWorkgroup(AudioWorkgroup* workgroup);
  int64_t workgroupGeneration() const { return wgGeneration_.load(std::memory_order_relaxed); }

  // Render thread: mixes jobs[0..jobCount) (blockN frames from timeline frame
  // blockMP into chN channels) and adds the result into out, moves the voice
  // meters toward the block peaks and adds the ring-voice channel mixes to
  // poolMixTotal.
  void mixBlock(const TALVENVoiceJob* jobs, int64_t jobCount, float* const* out, int chN, int blockN,
                int64_t blockMP, std::atomic<float>* voiceMeters) noexcept;

  // Block peak of each voice slot from the last pooled block (render thread,
  // after mixBlock).
  float peakOut(int64_t voiceSlot) const noexcept { return peakOut_[voiceSlot]; }

  int64_t workerCount() const { return workerCount_; }
  // Workers whose thread the system started.
  int64_t startedWorkers() const { return runner_ ? runner_->helperCount() : 0; }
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
  struct Worker;
  struct Share;

  static void workerStarts(void* pool, int worker) noexcept;
  static void workerWakes(void* pool, int worker) noexcept;
  static void workerStops(void* pool, int worker) noexcept;
  static void mixShare(void* pool, size_t share) noexcept;

  int64_t workerCount_ = 0;  // set once by configure (main) before any worker exists
  int64_t maxBlock_ = 4096;
  float gainSmooth_ = 0.2f;  // kept for the mixer's record; the render thread smooths gains
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<Share>> shares_;
  std::unique_ptr<float[]> peakOut_;  // writer: whoever mixes the job; reader: render thread after the block
  std::atomic<AudioWorkgroup*> workgroup_{nullptr};  // writer: main; readers: workers
  std::atomic<int64_t> wgGeneration_{0};          // writer: main; readers: workers
  std::unique_ptr<TALVENShareRunner> runner_;     // last: its threads use everything above

  // The block, written by the render thread before the run starts and read by
  // whoever mixes a share of it.
  const TALVENVoiceJob* jobs_ = nullptr;
  int64_t jobCount_ = 0;
  int64_t shareCount_ = 0;
  int64_t blockN_ = 0;
  int64_t blockChN_ = 0;
  int64_t blockMP_ = 0;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main only: for the delayed report
};
