#pragma once
// The voice worker pool: a fixed set of real-time threads that help the render
// thread mix a block with many voices. From `voiceThreshold` voice jobs on, the
// render thread hands the block over (mixBlock): the jobs are split into shares,
// each mixed into a lane of its own (planes, peaks and counts), and the workers
// and the render thread itself take shares until none is left. A share a worker
// has claimed but not finished when the render thread runs out of shares is
// mixed again by the render thread into a fresh lane and the worker's result is
// dropped, so a pooled block is never later than the render thread alone would
// be, however late the system runs a worker. The lanes are summed in share
// order, so a block sums the same way whoever mixed which share.
//
// A worker that is late keeps reading the jobs and the sample memory of its
// block after mixBlock returned: the render thread asks readsJobs before it
// reuses a job buffer (see the mixer's render cycle), and the memory retired
// meanwhile waits for that block (the mixer's retire list).
//
// Workers start at normal scheduling and follow the render thread's: one
// real-time priority below it where it has one above the lowest and the system
// allows that, normal scheduling otherwise, so that no worker ever runs above
// the thread it serves (and waits for). The render thread looks at its own
// scheduling again for a new workgroup, as a new thread, and every 512 pooled
// blocks (JACK drops a client's real-time class in freewheel). While blocks
// come, workers wake by themselves shortly before each is due, so a pooled
// block costs the render thread no system call but that look (a wake-up can
// stall the caller for milliseconds on a loaded machine); after a pause in
// blocks they sleep until the next one wakes them.
//
// Threads: configure, setWorkgroup and the report run on the main thread;
// mixBlock and readsJobs on the render thread; each worker on its own thread.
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
  void configure(int64_t maxBlock);
  // As configure, with the worker count given (tests, benchmarks). Main thread.
  void configureWorkers(int64_t maxBlock, int64_t workers);

  // The output device's workgroup, or none; each worker joins it the next time
  // it wakes for a block. The caller keeps the workgroup alive for the life of
  // the pool. Main thread.
  void setWorkgroup(AudioWorkgroup* workgroup);
  int64_t workgroupGeneration() const { return wgGeneration_.load(std::memory_order_relaxed); }

  // Render thread: mixes jobs[0..jobCount) (blockN frames from timeline frame
  // blockMP into chN channels) and adds the result into out, moves the voice
  // meters toward the block peaks and adds the ring-voice channel mixes to
  // poolMixTotal. The jobs must stay as they are while readsJobs(jobs) holds.
  void mixBlock(const TALVENVoiceJob* jobs, int64_t jobCount, float* const* out, int chN, int blockN,
                int64_t blockMP, std::atomic<float>* voiceMeters) noexcept;
  // Render thread: whether a late worker may still read the jobs at `jobs`.
  bool readsJobs(const TALVENVoiceJob* jobs) noexcept;
  // Sleeps until no worker is late with a share (the owner of jobs and sample
  // memory the pool read is about to free them). Any thread but the render thread.
  void awaitLateWorkers() const;

  // Tests: called by a worker inside each share it mixes, before the share's
  // first job (a test holds a worker there to show a block never waits for it).
  using WorkerProbe = void (*)(void* context) noexcept;
  void setWorkerProbe(WorkerProbe probe, void* context);

  // Block peak of each voice slot from the last pooled block (render thread,
  // after mixBlock).
  float peakOut(int64_t voiceSlot) const noexcept { return peakOut_[voiceSlot]; }

  int64_t workerCount() const { return workerCount_; }
  // Workers whose thread the system started.
  int64_t startedWorkers() const { return runner_ ? runner_->helperCount() : 0; }
  int64_t maxBlock() const { return maxBlock_; }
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
  struct Lane;
  struct BlockArgs;

  static void workerStarts(void* pool, int worker) noexcept;
  static void workerWakes(void* pool, int worker) noexcept;
  static void workerStops(void* pool, int worker) noexcept;
  static void mixShare(void* pool, const void* args, size_t share, int lane, int worker) noexcept;
  // Render thread: learns its own scheduling once per workgroup generation.
  void followRenderPriority() noexcept;

  int64_t workerCount_ = 0;  // set once by configure (main) before any worker exists
  int64_t maxBlock_ = 4096;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<Lane>> lanes_;  // one per lane of the runner
  int64_t shareCount_ = 0;                    // shares a block is split into (set by configure)
  int64_t peaksPerLane_ = 0;                  // job peaks a lane holds: the most jobs one share gets
  std::unique_ptr<float[]> peakOut_;  // render thread only
  std::atomic<WorkerProbe> probe_{nullptr};      // writer: tests (main); readers: workers
  std::atomic<void*> probeContext_{nullptr};
  // The render thread's real-time priority (0: none), published for the workers.
  std::atomic<int> renderPriority_{0};           // writer: render; readers: workers
  std::atomic<int64_t> priorityGeneration_{0};   // writer: render; readers: workers
  int64_t priorityCheckedFor_ = -1;              // render thread only: the workgroup generation seen
  uint64_t priorityCheckedOn_ = 0;               // render thread only: the thread last looked at (its number)
  int64_t blocksSincePriorityLook_ = 0;          // render thread only
  std::atomic<AudioWorkgroup*> workgroup_{nullptr};  // writer: main; readers: workers
  std::atomic<int64_t> wgGeneration_{0};          // writer: main; readers: workers
  std::unique_ptr<TALVENShareRunner> runner_;     // last: its threads use everything above

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main only: for the delayed report
};
