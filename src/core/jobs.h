#pragma once
// The shared cancel flag and tool slot of background jobs (tools, imports,
// exports, conversions), the clean-up after an interrupted step, and the memory
// guard asked before a streamable package reserves its rings.
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <utility>

// Set by the cancel action; cleared when a job starts and when it ends, so a
// cancelled job never makes a later package open fail.
// Writers: main thread (cancel), job queues (start, end). Readers: job queues, unzip.
inline std::atomic<bool> jobCancelRequested{false};

// The external program the current job waits for (its process id), if any.
// Writer: the job's queue. Reader: the cancel action on the main thread.
// Setting it takes a process descriptor of the child (call it before the child
// is reaped); the cancel signal goes through that descriptor.
std::optional<pid_t> runningToolProcess();
void setRunningToolProcess(pid_t pid);
void clearRunningToolProcess();
// Sends SIGTERM to the tool process; false when there is none or it has ended.
bool terminateRunningToolProcess();

// Start and end of a job on its queue: clear the flag (and, at the start, the slot).
void beginJob();
void endJob();

// Begins a job for the life of a scope.
class TALVENJobScope {
 public:
  TALVENJobScope() { beginJob(); }
  ~TALVENJobScope() { endJob(); }
  TALVENJobScope(const TALVENJobScope&) = delete;
  TALVENJobScope& operator=(const TALVENJobScope&) = delete;
};

// The cancel action of the job bar: sets the flag, asks the running tool to
// terminate and logs the request. Main thread.
void requestJobCancel();

// A step's output location and what lay there when the step began (a file's or
// folder's device and inode, or nothing), so that the clean-up after a cancel
// removes only what the step itself put there: an older file that a failing
// writer left in place, as every writer does, stays as it was.
class TALVENJobOutput {
 public:
  // Notes what lies at path now; made before the step writes anything.
  explicit TALVENJobOutput(QString path);
  const QString& path() const { return path_; }
  // Whether something lies at the path now that was not there at the start.
  bool madeByStep() const;

 private:
  QString path_;
  std::optional<std::pair<dev_t, ino_t>> before_;
};

// After a step that may have been interrupted: when it did not complete and a
// cancel was requested, deletes the output the step made (permanently), clears
// the tool slot, logs "job_aborted" and gives true; otherwise false and nothing
// changes.
bool cleanUpAbortedJob(bool completed, const std::optional<TALVENJobOutput>& partialOutput = std::nullopt);

// Whether to go on streaming objectCount objects with rings of ringSeconds each:
// asks the user when the rings would need more than 80 % of the available
// memory. Off the main thread (no question can be shown) it gives true.
bool ramGuardConfirm(uint64_t objectCount, double ringSeconds = 20.0);

// What the rings of objectCount objects need: ringSeconds x 48,000 x 4 bytes
// each, x 5 / 4 (saturating instead of wrapping).
uint64_t ramGuardNeedBytes(uint64_t objectCount, double ringSeconds);
// Memory available to a new allocation, from /proc/meminfo; none when unknown.
std::optional<uint64_t> availableMemoryBytes();
