#pragma once
// The disk streamer: one process-wide table of stream sources by key and one
// disk thread that, every 20 ms, tops every ring up to three quarters of its
// length ahead of the mixer's playhead. A playhead that leaves a ring's window
// (a seek) makes the next pass restart the ring there; until then the voice's
// blocks are silent.
//
// Threads. Every operation runs on the main thread. The disk thread (named
// "talven.stream.disk", cut to the 15 characters Linux keeps) reads a list of
// the table's sources that the main thread publishes; a replaced list and every
// source taken out of the table go on the mixer's retire list, freed once the
// disk thread has finished its pass and the render thread its block. A source
// taken out of the table first stops the mixer voices that play its ring and
// takes the ring from their objects.
#include "mixer/share_runner.h"
#include "mixer/stream_source.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TALVENVoiceMixer;

class TALVENStreamEngine {
 public:
  static constexpr int serialPassLimit = 8;  // more sources than this are filled in parallel
  static constexpr int passPeriodMs = 20;

  explicit TALVENStreamEngine(TALVENVoiceMixer& mixer);
  ~TALVENStreamEngine();  // stops the disk thread
  TALVENStreamEngine(const TALVENStreamEngine&) = delete;
  TALVENStreamEngine& operator=(const TALVENStreamEngine&) = delete;

  // The process-wide instance over the shared mixer, created on first use.
  static TALVENStreamEngine& shared();

  // Starts the disk thread; nothing when it runs already. A system that refuses
  // the thread leaves the streamer stopped and reports why through onError.
  void start();
  // Ends the disk thread (waiting for the pass in progress) and removes every source.
  void stop();
  bool isRunning() const { return running_.load(std::memory_order_relaxed); }

  // Stores a source under a key, replacing (and retiring) the source stored there.
  void setSource(const std::string& key, std::shared_ptr<TALVENStreamSource> source);
  // The source of a key, or none.
  std::shared_ptr<TALVENStreamSource> source(const std::string& key) const;
  // Removes (and retires) every source.
  void removeAllSources();
  size_t sourceCount() const;

  // Fills the rings of the named sources at once for a start of playback:
  // both cells go to the playhead and each ring is filled ahead of it, one
  // thread per source (sources of one file at one place share one thread and
  // one read of the file); returns when all are filled. Keys without a source
  // are skipped.
  void prefill(const std::vector<std::string>& keys);

  // One pass of the disk loop on the calling thread: each ring whose window
  // the playhead has left restarts at the playhead, then every ring is filled
  // ahead of it. The disk thread runs it every 20 ms; an offline renderer
  // calls it between blocks while the disk thread is stopped.
  void pass() noexcept;

  // Frees what was retired and can no longer be read (the mixer's list). Main thread.
  void collectRetired();

  // Keeps the sources' files open where the playhead will soon need them: the
  // files of sources whose audio lies within a ring and twice the look-ahead of
  // the playhead are opened, nearest first, at most openFileBudget() of them;
  // other sources keep their files while there is room and lose them first
  // when there is not. A file that does not open, and more sources sounding at
  // once than the budget, are reported once through onError. Main thread: at
  // start, before a prefill and on every tick of the time driver.
  void keepFiles();
  // How many stream files may be open at once: a quarter of the process's open
  // file limit, between 8 and 1024.
  static int64_t openFileBudget();

  // How far ahead of the playhead a ring is filled, in frames: the whole part
  // of ringSeconds × 48,000 × 0.75, and never more than three quarters of the
  // ring itself (so the quarter behind the playhead is never overwritten).
  static int64_t lookaheadFrames(double ringSeconds, int64_t ringFrames);

 private:
  // What a pass reads: the sources of the table, owned by the table.
  using SourceList = std::vector<TALVENStreamSource*>;

  void run() noexcept;
  void publishLocked();
  void retireLocked(std::vector<std::shared_ptr<TALVENStreamSource>> sources);
  void service(TALVENStreamSource& source, int64_t playhead, double ringSeconds) noexcept;
  // Opens a source's file; the first failure of each source goes to onError. Main thread.
  void openFileOf(TALVENStreamSource& source);

  TALVENVoiceMixer& mixer_;

  mutable std::mutex lock_;  // guards sources_ and current_ (main thread and callers of the table)
  std::map<std::string, std::shared_ptr<TALVENStreamSource>> sources_;
  std::shared_ptr<const SourceList> current_;          // the published snapshot's owner
  std::atomic<const SourceList*> snapshot_{nullptr};   // main publishes (release), pass reads (acquire)

  std::atomic<bool> running_{false};  // main writes, main reads (start/stop)
  std::atomic<bool> stopping_{false}; // main writes, disk thread reads between sources
  std::binary_semaphore wake_{0};     // main releases on stop, disk thread sleeps on it
  std::thread thread_;                // main only
  std::unique_ptr<TALVENShareRunner> helpers_;  // more than serialPassLimit sources share a pass
  std::set<const TALVENStreamSource*> reported_;  // main only: sources whose file failed to open, reported
  bool overBudgetReported_ = false;                // main only: more sources sounded at once than files may be open
};
