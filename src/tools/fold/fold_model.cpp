/*
 * Holds the pane's state and moves it from a taken file through a background fold to a written
 * WAV. A text in busy_ is also the lock: run and writeFolded set it before starting a job and
 * refuse to start while it is there, and the job's end clears it. Jobs work on copies, and only
 * their callbacks touch the members. Changes of target, profile or file pass through applyProfile,
 * which emits changed for them.
 */
#include "tools/fold/fold_model.h"

#include "analysis/ab_player.h"
#include "analysis/ref_profile_store.h"
#include "core/localized_text.h"
#include "core/reveal.h"
#include "app/tool_jobs.h"
#include "tools/fold/fold_report.h"
#include "tools/fold/folded_wav.h"

#include <QFileInfo>

namespace {

// The folded file's sample depth.
constexpr int kFoldedBits = 24;

}  // namespace

FoldModel::FoldModel(TALVENRefProfileStore& store, QObject* parent, TLVFoldRunWork work)
    : QObject(parent), store_(store), work_(std::move(work)), jobs_(new ToolJobs(this)) {}

// The settings are stored whole before the profile goes over them. When the target changes, the
// profile's fields therefore win over those passed in: a new target together with bassMonoHz 100
// ends with the profile's bassMonoHz, while the ceiling and limitBands stay as passed. Either
// branch emits changed once.
void FoldModel::setSetup(const TLVFoldSetup& setup) {
  if (setup == setup_) return;
  const bool newTarget = setup.target != setup_.target;
  setup_ = setup;
  if (newTarget)
    applyProfile();
  else
    Q_EMIT changed();
}

void FoldModel::setProfileID(const std::string& id) {
  if (id == profileID_) return;
  profileID_ = id;
  applyProfile();
}

void FoldModel::setExpert(bool expert) {
  if (expert == expert_) return;
  expert_ = expert;
  Q_EMIT changed();
}

void FoldModel::takeFile(const QUrl& url) {
  // Renewed before the state is reset, so a job started for the previous file ends in its last
  // callback and cannot fill the new file's result. The busy text stays until then, and run does
  // nothing in the meantime.
  jobs_->renew();
  url_ = url;
  res_ = TLVFoldResult();
  out_.clear();
  rawFold_.clear();
  done_ = false;
  // Also emits changed, so listeners see the new file only once the old result is gone.
  applyProfile();
}

void FoldModel::applyProfile() {
  const TLVRefProfile profile = store_.findProfile(profileID_);
  // This is the id of the profile actually found, which the report names; profileID_ keeps the
  // picker's choice even when the two differ.
  setup_.profileID = profile.id;
  setup_.bassMonoHz = profile.bassMonoHz;
  setup_.heightLiftDB = profile.heightLiftDB;
  setup_.lowMidTameDB = profile.lowMidTameDB;
  setup_.itdScale = profile.itdScale;
  setup_.shadowScale = profile.shadowScale;
  setup_.headRadiusCm = profile.headRadiusCm;
  setup_.limitLowHz = profile.limitLowHz;
  setup_.limitHighHz = profile.limitHighHz;
  setup_.limitLowCeil = profile.limitLowCeil;
  setup_.limitMidCeil = profile.limitMidCeil;
  setup_.limitHighCeil = profile.limitHighCeil;
  // The loudness is the one profile value that depends on the target, which is why a new target
  // has to apply the profile again.
  setup_.targetLUFS = setup_.target == "binaural" ? profile.binauralLUFS : profile.stereoLUFS;
  Q_EMIT changed();
}

void FoldModel::clear() {
  url_.clear();
  out_.clear();
  rawFold_.clear();
  res_ = TLVFoldResult();
  done_ = false;
  busy_.clear();
  Q_EMIT changed();
}

void FoldModel::run() {
  if (url_.isEmpty() || !busy_.isEmpty()) return;
  // Set before the job starts so that a second call returns at once. The text must not be empty,
  // as an empty one means that nothing runs.
  busy_ = talvenLocalized(QStringLiteral("fo_p_read"));
  prog_ = 0;
  done_ = false;
  Q_EMIT changed();
  // The four functions are the work, its result, its progress and the end of a job whose token is
  // old. The work runs on the pool and so captures copies, not the model. The last one ends the
  // busy state and leaves the result alone.
  jobs_->run<TLVFoldRunOutcome>(
      [work = work_, path = url_.toLocalFile().toStdString(), setup = setup_](const ToolProgress& progress) {
        return work(path, setup, progress);
      },
      [this](TLVFoldRunOutcome outcome) {
        // Result, audio and rate are replaced together from one outcome, so the rate always fits
        // the samples that writeFolded saves.
        res_ = std::move(outcome.run.result);
        out_ = std::move(outcome.run.samples);
        rate_ = outcome.run.sampleRate;
        rawFold_ = std::move(outcome.rawFold);
        done_ = true;
        endBusy();
      },
      [this](const QString& text, double fraction) {
        prog_ = fraction;
        busy_ = text;
        Q_EMIT changed();
      },
      [this](const TLVFoldRunOutcome&) { endBusy(); });
}

void FoldModel::endBusy() {
  busy_.clear();
  prog_ = 0;
  Q_EMIT changed();
}

void FoldModel::writeFolded(const QString& path) {
  if (url_.isEmpty() || out_.empty() || !busy_.isEmpty()) return;
  busy_ = talvenLocalized(QStringLiteral("fo_writing"));
  Q_EMIT changed();
  // The written file is shown even when the pane has moved on; only its failure belongs to the result.
  jobs_->run<QString>(
      [samples = out_, rate = rate_, path](const ToolProgress&) {
        // An empty text means success. The samples were copied into the job, so taking another
        // file can clear out_ while the write goes on.
        return QString::fromStdString(writeFoldedWAV(samples, path.toStdString(), kFoldedBits, rate));
      },
      [this, path](const QString& error) {
        // A failure is stored in the result's err, so report carries it as "error" until a new
        // result or file replaces it.
        busy_.clear();
        if (error.isEmpty())
          revealInFinder(path);
        else
          res_.err = error.toStdString();
        Q_EMIT changed();
      },
      {},
      [this, path](const QString& error) {
        busy_.clear();
        if (error.isEmpty()) revealInFinder(path);
        Q_EMIT changed();
      });
}

QString FoldModel::foldedFileName() const {
  // Only the last extension goes: "mix.v2.wav" with the target "binaural" becomes
  // "mix.v2_binaural.wav".
  return QFileInfo(url_.fileName()).completeBaseName() + QLatin1Char('_') + QString::fromStdString(setup_.target) +
         QStringLiteral(".wav");
}

nlohmann::json FoldModel::report() const { return foldReport(res_, setup_, url_.fileName().toStdString()); }

std::vector<TLVABSlot> FoldModel::abSlots() const {
  std::vector<TLVABSlot> slots;
  // Without a folded result there is nothing to compare, so the list is empty even if a plain
  // fold-down exists.
  if (out_.empty()) return slots;
  if (!rawFold_.empty()) slots.push_back({talvenLocalized(QStringLiteral("fo_slot_raw")), rawFold_, 0});
  slots.push_back({talvenLocalized(QStringLiteral("fo_slot_done")), out_, 0});
  return slots;
}
