/*
 * Provides the steps around an import: choosing source and folder, running the work, and closing
 * the job. The project is reset only after the last question is answered. start() sends the work's
 * closures through ToolJobs as reports, and finishImportJob() calls the endJob() that matches the
 * beginJob() made there.
 */
#include "import/import_job.h"

#include "app/tool_jobs.h"
#include "core/dialogs.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "core/slots.h"
#include "project/edit_project.h"

std::optional<TALVENImportTarget> chooseImportTarget(EditProject& edit, const TALVENFilePanel& panel) {
  const std::optional<QString> source = talvenDialogs().chooseFileToOpen(panel);
  if (!source || source->isEmpty()) return std::nullopt;
  // With no handler installed the question is skipped and the import goes on.
  if (onMayReplaceProject.isFilled() && !*onMayReplaceProject()) return std::nullopt;
  const std::optional<QString> folder = askForProjectFolder();
  if (!folder) return std::nullopt;
  edit.resetProject(*folder);
  return TALVENImportTarget{*source, *folder, *folder + QStringLiteral("/tracks")};
}

TALVENImportJob::TALVENImportJob() : jobs_(std::make_unique<ToolJobs>(nullptr)) {}

// Defined here because unique_ptr needs the complete ToolJobs to delete it, and the header only
// declares that class.
TALVENImportJob::~TALVENImportJob() = default;

uint64_t TALVENImportJob::generation() const { return jobs_->generation(); }

void TALVENImportJob::drop() { jobs_->renew(); }

void TALVENImportJob::start(std::function<void(const ToMain& toMain)> work) {
  beginJob();
  using Hop = std::function<void()>;
  // The hops are the reports: each runs on the main thread while this start is the current one.
  jobs_->runReporting<bool, Hop>(
      [work = std::move(work)](const std::function<void(const Hop&)>& report) {
        work([report](Hop hop) { report(hop); });
        // Merely satisfies the runner's result type; the empty handler below ignores it, and real
        // results travel as hops.
        return true;
      },
      [](bool) {}, [](const Hop& hop) { hop(); });
}

bool finishImportJob(bool completed, const std::optional<TALVENJobOutput>& partialOutput) {
  const bool aborted = cleanUpAbortedJob(completed, partialOutput);
  endJob();
  return aborted;
}
