#pragma once
// The frame every import window runs its job in: the choice of the source
// file and of the new project's folder, the reset of the editing project to
// that folder, the background step with its ordered hops back to the main
// thread, and the end of the job with the clean-up after a cancel. A hop is
// delivered only while its run is the current one (a newer start or the owner
// going away drops it), so an old job never shows its result under a newer
// choice. Main thread, except where stated.
#include "core/jobs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class EditProject;
class ToolJobs;
struct TALVENFilePanel;

// What the user chose for an import into a new project.
struct TALVENImportTarget {
  QString source;  // the picked file
  QString folder;  // the project folder, which the editing project is now reset to
  QString tracks;  // folder + "/tracks", where the imported audio goes
};

// Shows the open panel, asks whether a changed project may go (onMayReplaceProject),
// asks for the project folder, then resets the editing project to it. None,
// with the project untouched, when the user cancels any of them.
std::optional<TALVENImportTarget> chooseImportTarget(EditProject& edit, const TALVENFilePanel& panel);

// One background step at a time, with its hops to the main thread.
class TALVENImportJob {
 public:
  // Posts a closure to the main thread; callable from any thread.
  using ToMain = std::function<void(std::function<void()>)>;

  TALVENImportJob();
  ~TALVENImportJob();  // drops every hop still to come
  TALVENImportJob(const TALVENImportJob&) = delete;
  TALVENImportJob& operator=(const TALVENImportJob&) = delete;

  // Clears the shared cancel flag and the tool slot, then runs work on the
  // global queue. The closures it posts through toMain run on the main
  // thread in the order posted, each only while this start is the current one.
  void start(std::function<void(const ToMain& toMain)> work);
  // Forgets the current run: its hops still to come are dropped.
  void drop();

  // The current start (0 before the first); hops of any other are dropped.
  uint64_t generation() const;
  bool current(uint64_t generation) const { return this->generation() == generation; }

 private:
  // The runner whose token the hops check; gone with this job, which drops them.
  std::unique_ptr<ToolJobs> jobs_;
};

// The end of a job, on the main thread: the clean-up after an interrupted step
// (cleanUpAbortedJob, which logs "job_aborted"), then the shared cancel flag
// cleared, in that order, so the cancel is seen before it is forgotten. True
// when the job counts as aborted.
bool finishImportJob(bool completed, const std::optional<TALVENJobOutput>& partialOutput = std::nullopt);
