/*
 * Holds the pane's inputs and results and starts the background work on them. A changed input is
 * stored, published through `changed` and followed by runComparison, whose job callbacks write
 * tracks_, busy_ and prog_ and publish again. selectAgainst starts no job, since currentDiff
 * computes the difference from tracks_ whenever it is asked. Listening takes a separate route that
 * reads the files afresh instead of using tracks_.
 */
#include "tools/reference/reference_model.h"

#include "analysis/ab_player.h"
#include "core/localized_text.h"
#include "app/tool_jobs.h"
#include "tools/common/tool_report_save.h"
#include "tools/reference/ref_report.h"
#include "tools/reference/reference_listening.h"
#include "tools/reference/reference_rules.h"

#include <QFileInfo>

#include <algorithm>

// Both job runners are children of this object, so Qt deletes them with it; the player is only
// referenced and has to outlive the model.
ReferenceModel::ReferenceModel(TALVENABPlayer& player, QObject* parent, TLVRefMeasure measure)
    : QObject(parent),
      player_(player),
      measure_(std::move(measure)),
      analyses_(new ToolJobs(this)),
      preparations_(new ToolJobs(this)) {}

const TLVRefTrack* ReferenceModel::mineTrack() const {
  for (const TLVRefTrack& track : tracks_)
    if (track.isMine) return &track;
  return nullptr;
}

// The pointers lead into tracks_ and hold only until a new result or clearComparison replaces its
// contents.
std::vector<const TLVRefTrack*> ReferenceModel::referenceTracks() const {
  std::vector<const TLVRefTrack*> references;
  for (const TLVRefTrack& track : tracks_)
    if (!track.isMine) references.push_back(&track);
  return references;
}

const TLVRefTrack* ReferenceModel::againstTrack() const {
  const std::vector<const TLVRefTrack*> references = referenceTracks();
  if (references.empty()) return nullptr;
  // against_ counts the references alone, without the master. It can lie outside the measured
  // ones, as refURLs_ changes before new tracks arrive; the first reference is then used.
  return against_ >= 0 && size_t(against_) < references.size() ? references[size_t(against_)] : references.front();
}

std::optional<TLVRefDiff> ReferenceModel::currentDiff() const {
  const TLVRefTrack* mine = mineTrack();
  const TLVRefTrack* reference = againstTrack();
  if (!mine || !reference) return std::nullopt;
  return compareToReference(*mine, *reference);
}

// The leading :: is needed: inside the class the plain name finds this member, which takes no
// arguments.
float ReferenceModel::normaliseTarget() const { return ::normaliseTarget(normalise_, codecID_); }

void ReferenceModel::setMine(const QUrl& url) {
  mineURL_ = url;
  Q_EMIT changed();
  runComparison();
}

void ReferenceModel::addReferences(const QList<QUrl>& urls, bool always) {
  // The stored list is searched anew for each URL, so duplicates within one call are dropped too.
  for (const QUrl& url : urls)
    if (refURLs_.size() < size_t(kMostReferences) && std::ranges::find(refURLs_, url) == refURLs_.end())
      refURLs_.push_back(url);
  Q_EMIT changed();
  if (always || !urls.isEmpty()) runComparison();
}

void ReferenceModel::selectAgainst(int index) {
  against_ = index;
  Q_EMIT changed();
}

void ReferenceModel::removeReference(int index) {
  if (index < 0 || size_t(index) >= refURLs_.size()) return;
  refURLs_.erase(refURLs_.begin() + index);
  // With three references and the last one selected (index 2), removing one leaves two and moves
  // the selection to 1.
  if (size_t(against_) >= refURLs_.size()) against_ = refURLs_.empty() ? 0 : int(refURLs_.size()) - 1;
  // Published here as well, because runComparison returns without a signal when no reference is
  // left.
  Q_EMIT changed();
  runComparison();
}

void ReferenceModel::setCodecID(const std::string& id) {
  // An unchanged preset must not start another measurement of all the files.
  if (id == codecID_) return;
  codecID_ = id;
  Q_EMIT changed();
  runComparison();
}

void ReferenceModel::setNormalise(bool on) {
  if (on == normalise_) return;
  normalise_ = on;
  Q_EMIT changed();
  runComparison();
}

void ReferenceModel::runComparison() {
  if (mineURL_.isEmpty() || refURLs_.empty()) return;
  player_.stop();
  std::vector<std::string> references;
  for (const QUrl& url : refURLs_) references.push_back(url.toLocalFile().toStdString());
  const std::optional<TLVCodecPreset> codec = codecID_.empty() ? std::nullopt : findCodecPreset(codecID_);
  busy_ = talvenLocalized(QStringLiteral("rf_running"));
  prog_ = 0;
  warning_.clear();
  Q_EMIT changed();
  // The measuring function captures copies instead of `this`, so later changes to the inputs
  // cannot reach a running job. tracks_ keeps the earlier results until the new ones are
  // delivered.
  analyses_->run<std::vector<TLVRefTrack>>(
      [measure = measure_, master = mineURL_.toLocalFile().toStdString(), references, codec,
       target = normaliseTarget()](const ToolProgress& progress) {
        return measure(master, references, codec, progress, target);
      },
      [this](std::vector<TLVRefTrack> tracks) {
        tracks_ = std::move(tracks);
        busy_.clear();
        prog_ = 0;
        Q_EMIT changed();
      },
      [this](const QString& name, double fraction) {
        prog_ = fraction;
        // The closing report of a set has an empty name, which ends the status text.
        busy_ = name.isEmpty() ? QString() : talvenLocalizedFormat(QStringLiteral("rf_analysing"), {name});
        Q_EMIT changed();
      });
}

void ReferenceModel::clearComparison() {
  player_.stop();
  analyses_->renew();
  preparations_->renew();
  mineURL_.clear();
  refURLs_.clear();
  tracks_.clear();
  against_ = 0;
  busy_.clear();
  prog_ = 0;
  warning_.clear();
  Q_EMIT changed();
}

void ReferenceModel::prepareListening() {
  if (mineURL_.isEmpty() || refURLs_.empty()) return;
  // The master goes first because the first readable file sets the common rate of the slots.
  std::vector<std::string> paths{mineURL_.toLocalFile().toStdString()};
  std::vector<QString> names{talvenLocalized(QStringLiteral("rf_slot_mine"))};
  for (const QUrl& url : refURLs_) {
    paths.push_back(url.toLocalFile().toStdString());
    names.push_back(QFileInfo(url.toLocalFile()).completeBaseName());
  }
  const std::optional<TLVCodecPreset> codec = codecID_.empty() ? std::nullopt : findCodecPreset(codecID_);
  busy_ = talvenLocalized(QStringLiteral("rf_preparing"));
  Q_EMIT changed();
  preparations_->run<TLVListeningSlots>(
      [paths, names, codec, target = normaliseTarget()](const ToolProgress&) {
        return buildListeningSlots(paths, names, codec, target);
      },
      [this](TLVListeningSlots made) {
        // When no file could be read, the player keeps what it had loaded.
        if (!made.slots.empty()) player_.load(made.slots, 2, made.rate);
        busy_.clear();
        Q_EMIT changed();
      });
}

nlohmann::json ReferenceModel::report() const {
  return referenceReport(tracks_, currentDiff(), codecID_.empty() ? "none" : codecID_, normaliseTarget());
}

void ReferenceModel::saveReport() {
  if (tracks_.empty()) return;
  const ToolReportSave saved = saveToolReport(QStringLiteral("talven_reference.json"), [this] { return report(); });
  if (saved == ToolReportSave::cancelled) return;
  // A successful save also clears the text of an earlier failure; a cancelled one has returned
  // above and leaves it.
  warning_ = saved == ToolReportSave::failed ? talvenLocalized(QStringLiteral("tool_report_failed")) : QString();
  Q_EMIT changed();
}
