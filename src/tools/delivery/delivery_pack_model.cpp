/*
 * Holds the pane's state on the main thread and sends the slow work, probing and rendering, to
 * runs_. Each job works on copies captured at its start and hands its result to a callback that
 * replaces the members and emits changed. A non-empty busy_ marks a running job and blocks an
 * export through canExport. Versions name their stems by id, so whenever the stems or their vocal
 * flags change, the versions are rebuilt with them.
 */
#include "tools/delivery/delivery_pack_model.h"

#include "core/dialogs.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "stems/dictionary_store.h"
#include "stems/stem_classification.h"
#include "tools/common/tool_report_save.h"
#include "tools/delivery/delivery_pack_report.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace {

// Carries both lists in one result, so that versions are not shown beside stems whose ids they do
// not hold.
struct LoadedStems {
  std::vector<TLVDeliveryPackStem> stems;
  std::vector<TLVDeliveryPackVersion> versions;
};

}  // namespace

DeliveryPackModel::DeliveryPackModel(QObject* parent) : QObject(parent), runs_(new ToolJobs(this)) {}

int DeliveryPackModel::enabledVersionCount() const {
  return int(std::ranges::count_if(versions_, [](const TLVDeliveryPackVersion& v) { return v.enabled; }));
}

int DeliveryPackModel::vocalStemCount() const {
  return int(std::ranges::count_if(stems_, [](const TLVDeliveryPackStem& s) { return s.isVocal; }));
}

// busy_ is set while loading too, so an export cannot start on stems about to be replaced.
bool DeliveryPackModel::canExport() const { return !stems_.empty() && enabledVersionCount() > 0 && busy_.isEmpty(); }

// The pointer leads into versions_ and is void once a load, a reset or a clear replaces the list.
TLVDeliveryPackVersion* DeliveryPackModel::version(const QUuid& id) {
  const auto found = std::ranges::find_if(versions_, [&](const TLVDeliveryPackVersion& v) { return v.id == id; });
  return found == versions_.end() ? nullptr : &*found;
}

QString DeliveryPackModel::effectiveBaseName() const {
  // The fallback is not stored, so baseName_ stays empty and a later load can still fill it.
  return baseName_.isEmpty() ? QStringLiteral("delivery") : baseName_;
}

void DeliveryPackModel::loadStems(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  busy_ = talvenLocalized(QStringLiteral("dp_loading"));
  Q_EMIT changed();
  // The dictionary store belongs to the main thread: the names are classified here, the files read on the pool.
  std::vector<TLVStemClass> classes = classifyFolder(deliveryStemNames(paths), TALVENDictionaryStore::shared().dict());
  // Made absolute first, so a bare file name also yields a folder's name. The first path decides,
  // even when the others lie elsewhere.
  const QString folder = QFileInfo(QString::fromStdString(paths.front())).absoluteDir().dirName();
  runs_->run<LoadedStems>(
      [paths, classes = std::move(classes)](const ToolProgress&) {
        LoadedStems loaded;
        loaded.stems = probeDeliveryStems(paths, classes);
        loaded.versions = defaultDeliveryVersions(loaded.stems);
        return loaded;
      },
      [this, folder](LoadedStems loaded) {
        stems_ = std::move(loaded.stems);
        versions_ = std::move(loaded.versions);
        results_.clear();
        busy_.clear();
        // Tested when the load ends, not when it starts: a name typed meanwhile stays, as does the
        // one an earlier load filled in.
        if (baseName_.isEmpty()) baseName_ = folder;
        Q_EMIT changed();
      });
}

void DeliveryPackModel::toggleVocal(const QUuid& stem) {
  const auto found = std::ranges::find_if(stems_, [&](const TLVDeliveryPackStem& s) { return s.id == stem; });
  if (found == stems_.end()) return;
  found->isVocal = !found->isVocal;
  // The default mutes and gains depend on the vocal flags. The reset also emits changed, so this
  // method does not.
  resetVersions();
}

// Ticks are carried over by suffix, because the rebuilt versions have new ids. Edited suffixes
// return to their defaults, and a tick on an edited one finds no match. With "_inst" ticked and
// the last vocal flag removed, that version is no longer proposed and its tick is lost. Main comes
// back enabled even if it was unticked.
void DeliveryPackModel::resetVersions() {
  std::set<std::string> ticked;
  for (const TLVDeliveryPackVersion& v : versions_)
    if (v.enabled) ticked.insert(v.suffix);
  versions_ = defaultDeliveryVersions(stems_);
  if (!ticked.empty())
    for (TLVDeliveryPackVersion& v : versions_)
      if (ticked.count(v.suffix) > 0) v.enabled = true;
  Q_EMIT changed();
}

void DeliveryPackModel::setVersionEnabled(const QUuid& id, bool enabled) {
  TLVDeliveryPackVersion* v = version(id);
  // An unknown id or an unchanged value emits nothing, which keeps a view that writes back what it
  // shows from looping.
  if (!v || v->enabled == enabled) return;
  v->enabled = enabled;
  Q_EMIT changed();
}

void DeliveryPackModel::setVersionSuffix(const QUuid& id, const QString& suffix) {
  TLVDeliveryPackVersion* v = version(id);
  if (!v || v->suffix == suffix.toStdString()) return;
  // Stored as typed; slashes and leading full stops are dropped later, when deliveryFileName
  // builds the name.
  v->suffix = suffix.toStdString();
  Q_EMIT changed();
}

void DeliveryPackModel::setBaseName(const QString& name) {
  if (name == baseName_) return;
  baseName_ = name;
  Q_EMIT changed();
}

void DeliveryPackModel::setBits(int bits) {
  // A depth other than 16, 24 or 32 is ignored and the old one stays.
  if (bits == bits_ || (bits != 16 && bits != 24 && bits != 32)) return;
  bits_ = bits;
  Q_EMIT changed();
}

void DeliveryPackModel::setSelVersion(std::optional<QUuid> id) {
  if (id == selVersion_) return;
  selVersion_ = id;
  Q_EMIT changed();
}

void DeliveryPackModel::exportPack() {
  if (!canExport()) return;
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("sd_choose_folder"));
  const std::optional<QString> folder = talvenDialogs().chooseFolder(panel);
  // A dismissed dialog or an empty path changes nothing. exportTo tests canExport again for
  // itself.
  if (folder && !folder->isEmpty()) exportTo(*folder);
}

void DeliveryPackModel::exportTo(const QString& folder) {
  if (!canExport()) return;
  // Must come before the job is started: a cancel flag left set would end the run at its first
  // check, with no version rendered.
  beginJob();  // clears the cancel flag and lets go of any tool process
  busy_ = talvenLocalized(QStringLiteral("dp_exporting"));
  prog_ = 0;
  results_.clear();
  Q_EMIT changed();
  // Stems, versions, names and settings are captured by value, so edits made during the export do
  // not reach it.
  runs_->run<std::vector<TLVDeliveryPackResult>>(
      [stems = stems_, versions = versions_, folder = folder.toStdString(),
       base = effectiveBaseName().toStdString(), bits = bits_, ceiling = ceiling_](const ToolProgress& progress) {
        std::vector<TLVDeliveryPackResult> results =
            runDeliveryPack(stems, versions, folder, base, bits, progress, ceiling);
        // The job ends here, whether or not the pane still wants its results
        // (a clear or a new load drops them): a cancel is logged, the flag cleared.
        cleanUpAbortedJob(false);
        endJob();
        return results;
      },
      [this](std::vector<TLVDeliveryPackResult> results) {
        results_ = std::move(results);
        busy_.clear();
        prog_ = 0;
        Q_EMIT changed();
      },
      [this](const QString& name, double fraction) {
        prog_ = fraction;
        // The engine's closing report has an empty name, which empties the text here.
        busy_ = name.isEmpty() ? QString() : talvenLocalizedFormat(QStringLiteral("dp_exporting_one"), {name});
        Q_EMIT changed();
      });
}

void DeliveryPackModel::saveReport() {
  if (results_.empty()) return;
  // A failed write is logged by the report writer; the pane shows no outcome either way.
  saveToolReport(QLatin1String(kDeliveryReportName), [this, base = effectiveBaseName().toStdString()] {
    return deliveryPackReport(results_, stems_, base);
  });
}

void DeliveryPackModel::clear() {
  // Comes first, so that a job still running cannot fill the emptied lists when it ends.
  runs_->renew();
  stems_.clear();
  versions_.clear();
  results_.clear();
  baseName_.clear();
  busy_.clear();
  prog_ = 0;
  Q_EMIT changed();
}
