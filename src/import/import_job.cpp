#include "import/import_job.h"

#include "core/dialogs.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "core/slots.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"

std::optional<TALVENImportTarget> chooseImportTarget(EditProject& edit, const TALVENFilePanel& panel) {
  const std::optional<QString> source = talvenDialogs().chooseFileToOpen(panel);
  if (!source || source->isEmpty()) return std::nullopt;
  if (onMayReplaceProject.isFilled() && !*onMayReplaceProject()) return std::nullopt;
  const std::optional<QString> folder = askForProjectFolder();
  if (!folder) return std::nullopt;
  edit.resetProject(*folder);
  return TALVENImportTarget{*source, *folder, *folder + QStringLiteral("/tracks")};
}

TALVENImportJob::TALVENImportJob() : token_(std::make_shared<std::atomic<uint64_t>>(0)) {}

TALVENImportJob::~TALVENImportJob() { drop(); }

void TALVENImportJob::drop() { token_->fetch_add(1); }

void TALVENImportJob::start(std::function<void(const ToMain& toMain)> work) {
  const uint64_t generation = token_->fetch_add(1) + 1;
  beginJob();
  ToMain toMain = [token = token_, generation](std::function<void()> fn) {
    // The token is read on the main thread, where it is also changed: a hop
    // that finds it unchanged runs before any newer start or drop can happen.
    dispatchMain([token, generation, fn = std::move(fn)] {
      if (token->load() == generation) fn();
    });
  };
  dispatchGlobal([work = std::move(work), toMain = std::move(toMain)] { work(toMain); });
}

bool finishImportJob(bool completed, const std::optional<TALVENJobOutput>& partialOutput) {
  const bool aborted = cleanUpAbortedJob(completed, partialOutput);
  endJob();
  return aborted;
}
