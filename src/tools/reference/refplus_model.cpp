/*
 * Holds the pane's state and runs comparisons through ToolJobs. A choice is stored and announced
 * first, then startReferencePlus decides whether both files are there to compare. The work gets
 * copies of its inputs, and its callbacks write the outcome back into the members before emitting
 * changed, so listeners see a consistent state.
 */
#include "tools/reference/refplus_model.h"

#include "analysis/ref_profile_store.h"
#include "core/localized_text.h"
#include "app/tool_jobs.h"
#include "tools/common/tool_report_save.h"
#include "tools/reference/refplus_report.h"

#include <nlohmann/json.hpp>

ReferencePlusModel::ReferencePlusModel(TALVENRefProfileStore& store, QObject* parent, TLVRefPlusWork work)
    : QObject(parent), store_(store), work_(std::move(work)), jobs_(new ToolJobs(this)) {}

ReferencePlusModel::~ReferencePlusModel() = default;

TLVRefProfile ReferencePlusModel::profile() const { return store_.findProfile(profileID_); }

void ReferencePlusModel::chooseMine(const QUrl& url) {
  mineURL_ = url;
  Q_EMIT changed();
  startReferencePlus();
}

void ReferencePlusModel::chooseRef(const QUrl& url) {
  refURL_ = url;
  Q_EMIT changed();
  startReferencePlus();
}

// Choosing the current profile again does nothing, whereas choosing the same file again does rerun
// the comparison.
void ReferencePlusModel::setProfileID(const std::string& id) {
  if (id == profileID_) return;
  profileID_ = id;
  Q_EMIT changed();
  startReferencePlus();
}

void ReferencePlusModel::startReferencePlus() {
  if (mineURL_.isEmpty() || refURL_.isEmpty()) return;
  busy_ = talvenLocalized(QStringLiteral("rp_running"));
  prog_ = 0;
  // The mark is an index into the old result's segments and could point at a different one in the
  // new result. res_ itself stays shown until the new result arrives.
  marked_ = -1;
  warning_.clear();
  Q_EMIT changed();
  // Captures copies of the function and both paths, so the work never reads members that the main
  // thread may change meanwhile.
  jobs_->run<TLVRefPlusResult>(
      [work = work_, mine = mineURL_.toLocalFile().toStdString(), ref = refURL_.toLocalFile().toStdString()](
          const ToolProgress& progress) { return work(mine, ref, progress); },
      [this](TLVRefPlusResult result) {
        res_ = std::move(result);
        busy_.clear();
        prog_ = 0;
        Q_EMIT changed();
      },
      [this](const QString& text, double fraction) {
        prog_ = fraction;
        busy_ = text;
        Q_EMIT changed();
      },
      // Cleared while it ran: its result is not shown, but the status line ends with it.
      [this](TLVRefPlusResult) {
        busy_.clear();
        prog_ = 0;
        Q_EMIT changed();
      });
}

void ReferencePlusModel::clearReferencePlus() {
  // Renewed before the members are emptied, so a running comparison counts as superseded and
  // cannot refill them.
  jobs_->renew();
  mineURL_.clear();
  refURL_.clear();
  res_ = {};
  marked_ = -1;
  warning_.clear();
  Q_EMIT changed();
}

void ReferencePlusModel::markFinding(int64_t segment) {
  if (segment == marked_) return;
  marked_ = segment;
  Q_EMIT changed();
}

nlohmann::json ReferencePlusModel::report() const { return referencePlusReport(res_); }

void ReferencePlusModel::saveReport() {
  if (res_.mine.empty()) return;
  const ToolReportSave saved = saveToolReport(QStringLiteral("talven_referenceplus.json"), [this] { return report(); });
  if (saved == ToolReportSave::cancelled) return;
  // A successful save also removes an earlier failure text; a cancelled one has returned above and
  // leaves it.
  warning_ = saved == ToolReportSave::failed ? talvenLocalized(QStringLiteral("tool_report_failed")) : QString();
  Q_EMIT changed();
}
