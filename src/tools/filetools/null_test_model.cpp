/*
 * Runs a null test when both files are set and one of them or a matching switch changes, then
 * hands the resulting sample lists to the player. The file and matching setters store their value,
 * emit changed and go through startRun, which captures copies of the inputs for the job. The job
 * returns a result with its listening slots, and the completion callback stores the result first
 * because the player is loaded with its channel count and rate.
 */
#include "tools/filetools/null_test_model.h"

#include "analysis/ab_player.h"
#include "core/localized_text.h"
#include "app/tool_jobs.h"
#include "tools/filetools/null_test_report.h"
#include "tools/filetools/null_test_rules.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace {

// A finished test and the listening slots made from it (none after a failure).
struct NullTestOutcome {
  TLVNullResult result;
  std::vector<TLVABSlot> slots;
};

}  // namespace

NullTestModel::NullTestModel(TALVENABPlayer& player, QObject* parent, NullTestWork work)
    : QObject(parent), player_(player), work_(std::move(work)), jobs_(new ToolJobs(this)) {}

// The same file set again repeats the run, unlike a switch set to the value it already has.
void NullTestModel::setURLA(const QUrl& url) {
  urlA_ = url;
  Q_EMIT changed();
  startRun();
}

void NullTestModel::setURLB(const QUrl& url) {
  urlB_ = url;
  Q_EMIT changed();
  startRun();
}

void NullTestModel::setMatchGain(bool on) {
  if (on == matchGain_) return;
  matchGain_ = on;
  Q_EMIT changed();
  startRun();
}

void NullTestModel::setMatchPol(bool on) {
  if (on == matchPol_) return;
  matchPol_ = on;
  Q_EMIT changed();
  startRun();
}

// Starts no run: the lift is read when one starts, so slots already loaded keep theirs.
void NullTestModel::setLift(double db) {
  if (db == lift_) return;
  lift_ = db;
  Q_EMIT changed();
}

void NullTestModel::startRun() {
  if (urlA_.isEmpty() || urlB_.isEmpty()) return;
  player_.stop();
  busy_ = talvenLocalized(QStringLiteral("nt_running"));
  done_ = false;
  Q_EMIT changed();
  const std::string a = urlA_.toLocalFile().toStdString();
  const std::string b = urlB_.toLocalFile().toStdString();
  const auto lift = float(lift_);
  jobs_->run<NullTestOutcome>(
      [work = work_, a, b, gain = matchGain_, pol = matchPol_, lift](const ToolProgress&) {
        TLVNullRun run = work(a, b, gain, pol);
        NullTestOutcome outcome{std::move(run.result), {}};
        // A failed test returns without slots, and the completion callback then loads nothing into
        // the player.
        if (!outcome.result.err.empty()) return outcome;
        // Moved, not copied: each list is as long as the compared stretch.
        outcome.slots.reserve(3);
        outcome.slots.push_back(TLVABSlot{QStringLiteral("A"), std::move(run.alignedA), 0});
        outcome.slots.push_back(TLVABSlot{QStringLiteral("B"), std::move(run.matchedB), 0});
        // The slot's name states the level it plays at.
        const float applied = nullTestListeningLiftDB(lift, outcome.result.peakDB);
        outcome.slots.push_back(TLVABSlot{talvenLocalizedFormat(QStringLiteral("nt_slot_diff"), {int(applied)}),
                                          std::move(run.residual), applied});
        return outcome;
      },
      [this](NullTestOutcome outcome) {
        res_ = std::move(outcome.result);
        busy_.clear();
        done_ = true;
        if (!outcome.slots.empty()) player_.load(outcome.slots, int(res_.channels), res_.rate);
        Q_EMIT changed();
      });
}

// The matching switches and the lift keep their values; changed is emitted once, after the fields
// are reset.
void NullTestModel::clear() {
  player_.stop();
  jobs_->renew();
  urlA_.clear();
  urlB_.clear();
  res_ = {};
  done_ = false;
  busy_.clear();
  Q_EMIT changed();
}

nlohmann::json NullTestModel::report() const {
  // Only the file names are passed on, not their paths.
  return nullTestReport(res_, urlA_.fileName().toStdString(), urlB_.fileName().toStdString());
}
