#pragma once
// Helper threads that share the indices of one run with the thread that starts
// it (the owner). The owner claims indices too, from the first on, and takes
// every index no helper has claimed yet, so a run never waits for a helper to
// be woken: a helper that wakes late finds nothing left and sleeps again. Each
// claim carries the run's number, so a late helper can never take part in a
// run that has ended.
//
// Two kinds of run:
//   run()          the owner sleeps until the indices helpers claimed are done
//                  (the disk streamer: its tasks fill rings and must run once).
//   runTakingOver() the owner never waits: an index a helper claimed but has not
//                  finished when the owner has run out of indices is run again
//                  by the owner into a fresh lane, and the helper's result is
//                  dropped. Every index writes only into its own lane (an
//                  output buffer the caller keeps, one per lane number), so the
//                  late helper and the owner never write the same memory. Each
//                  index's state goes open → done (the helper finished first)
//                  or abandoned (the owner took it over), by release/acquire
//                  compare-and-swap, so exactly one result counts. A late helper
//                  keeps its lane (and the run's arguments, copied into the
//                  lane) until it finishes; the owner hands out other lanes
//                  meanwhile. The voice pool: a block is never later than the
//                  render thread alone would make it.
//
// Threads: the run functions and the lane queries on one thread at a time (the
// owner); each helper on its own. After construction nothing here allocates or
// locks a mutex.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TALVENShareRunner {
 public:
  using Task = void (*)(void* context, size_t index) noexcept;
  // A task of a run the owner may take over: runs `index` with the run's
  // arguments, writing nothing but lane `lane`. `helper` is the helper's
  // number, or −1 on the owner.
  using LaneTask = void (*)(void* context, const void* args, size_t index, int lane, int helper) noexcept;
  // Called on each helper's own thread with its number: once when it starts,
  // every time it wakes for a run (before it claims anything), and once when
  // it stops.
  struct Hooks {
    void (*onStart)(void* context, int helper) noexcept = nullptr;
    void (*onWake)(void* context, int helper) noexcept = nullptr;
    void (*onStop)(void* context, int helper) noexcept = nullptr;
    void* context = nullptr;
  };
  // Runs that may be taken over: at most maxIndices indices per run, with
  // arguments of argsBytes bytes (a trivially copyable record). Zero: none.
  struct Lanes {
    size_t maxIndices;
    size_t argsBytes;
  };

  // Starts `helpers` threads named namePrefix + their number (cut to the 15
  // characters Linux keeps), with the given stack size (0: the default).
  TALVENShareRunner(int helpers, const std::string& namePrefix, Hooks hooks, size_t stackBytes = 0,
                    Lanes lanes = {0, 0});
  // Stops and joins the helpers.
  ~TALVENShareRunner();
  TALVENShareRunner(const TALVENShareRunner&) = delete;
  TALVENShareRunner& operator=(const TALVENShareRunner&) = delete;

  // Runs task(context, i) for every i < count, on this thread and the helpers,
  // and returns when all have run: how many of them ran on this thread.
  size_t run(size_t count, Task task, void* context) noexcept;

  // Runs that come at a steady pace (the render thread's blocks): the time
  // from one to the next, 0 when unknown. Helpers then look for the next run
  // by themselves shortly before it is due, so that opening a run costs the
  // owner no system call; after a while without runs they sleep until woken.
  // Owner thread.
  void setRunInterval(int64_t nanoseconds) noexcept { intervalNs_.store(nanoseconds, std::memory_order_relaxed); }

  // Runs task for every i < count (at most Lanes::maxIndices) with a copy of
  // the argsBytes at args, on this thread and the helpers, and returns without
  // waiting for any helper: how many indices ran on this thread (its own and
  // those it took over). Afterwards resultLane(i) names the lane with index i's
  // result.
  size_t runTakingOver(size_t count, LaneTask task, void* context, const void* args) noexcept;
  int resultLane(size_t index) const noexcept { return resultLane_[index]; }
  // Lanes the caller keeps buffers for: maxIndices + 2 × helpers. A late
  // helper holds one lane at a time, and a run needs its indices' lanes and one
  // more for each index it takes over (one per helper at most): the second
  // helper's worth is a margin.
  int laneCount() const { return int(laneCount_); }
  // Whether a late helper may still read a run whose arguments satisfy
  // test(args, probe). Owner thread.
  bool heldRunMatches(bool (*test)(const void* args, const void* probe) noexcept, const void* probe) noexcept;
  // Indices taken over by the owner since the runner started. Owner thread.
  int64_t takenOver() const { return takenOver_; }
  // Helpers still working on an index the owner took over. Any thread.
  int lateHelpers() const { return late_.load(std::memory_order_acquire); }

  // Helpers whose thread started (a thread the system refused is never waited for).
  int helperCount() const { return started_; }

 private:
  struct Helper;
  enum class Mode : uint8_t { wait, takeOver };
  static void* helperMain(void* argument);
  void helperLoop(int helper) noexcept;
  // Claims and runs indices of the run until none is left; how many it ran.
  size_t claimAll(uint32_t run, int helper) noexcept;
  // A helper after run `seen`, between runs that come at a steady pace: sleeps
  // until shortly before the next is due and watches for it; its number, or
  // `seen` when none came for a while (or runs have no pace).
  uint32_t lookForRun(uint32_t seen) noexcept;
  // Owner: makes a run known to the helpers, waking those that sleep.
  void publish(uint32_t run) noexcept;
  // Opens run `run` for count indices, after the caller set its task fields.
  void open(uint32_t run, size_t count) noexcept;
  // The owner's lanes: frees those late helpers have given back; a free lane, or −1.
  void reclaimLanes() noexcept;
  int takeLane() noexcept;
  void* argsOf(int lane) noexcept { return laneArgs_.get() + size_t(lane) * argsBytes_; }
  void takeOver(size_t index, uint32_t run, LaneTask task, void* context, const void* args) noexcept;

  Hooks hooks_;
  std::vector<std::unique_ptr<Helper>> helpers_;
  int started_ = 0;                          // helpers whose thread runs
  std::atomic<uint32_t> run_{0};             // owner writes, helpers wait on it
  std::atomic<uint64_t> claims_{0};          // (run << 32) | next index
  std::atomic<size_t> count_{0};             // owner writes before a run, claimers read
  std::atomic<size_t> done_{0};              // claimers count finished indices (waiting runs)
  std::atomic<Mode> mode_{Mode::wait};
  std::atomic<Task> task_{nullptr};
  std::atomic<LaneTask> laneTask_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<bool> quit_{false};
  std::atomic<int64_t> intervalNs_{0};  // owner writes, helpers read
  std::atomic<int64_t> openedAt_{0};    // steady clock (ns) when the last run opened; owner writes
  std::atomic<int> sleepers_{0};        // helpers asleep on run_ (or about to be)

  // Runs that may be taken over. Fixed in size at construction.
  size_t maxIndices_ = 0;
  size_t argsBytes_ = 0;
  size_t laneCount_ = 0;
  std::unique_ptr<std::atomic<uint64_t>[]> state_;  // per index: (run << 2) | open, done or abandoned
  std::unique_ptr<std::atomic<int>[]> laneOf_;      // per index: its lane in this run (owner writes, claimers read)
  std::unique_ptr<std::atomic<bool>[]> laneHeld_;   // per lane: a late helper still uses it (helper clears)
  std::unique_ptr<std::byte[]> laneArgs_;           // per lane: the arguments of the run it serves
  std::unique_ptr<int[]> resultLane_;               // owner only, per index
  std::unique_ptr<bool[]> laneBusy_;                // owner only: given to an index or held by a late helper
  std::unique_ptr<int[]> held_;                     // owner only: the lanes late helpers hold
  size_t heldCount_ = 0;
  int64_t takenOver_ = 0;
  std::atomic<int> late_{0};  // owner adds at a takeover, the late helper subtracts when it gives the lane back
};
