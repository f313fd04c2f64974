#include "arrays/zylia_import_model.h"

#include "arrays/mic_array.h"
#include "arrays/zylia.h"
#include "core/dialogs.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/slots.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"

#include <QPointer>

#include <algorithm>

ZyliaImportModel::ZyliaImportModel(EditProject& edit, QObject* parent) : QObject(parent), edit_(edit) {}

ZyliaImportModel::~ZyliaImportModel() { TALVENZylia::preview(std::nullopt); }

int ZyliaImportModel::channelCount(const QString& file) const {
  const auto it = chans_.find(file);
  return it == chans_.end() ? 0 : it->second;
}

void ZyliaImportModel::select(const std::optional<QString>& file) {
  sel_ = file;
  Q_EMIT changed();
}

void ZyliaImportModel::setYaw(double degrees) {
  yaw_ = degrees;
  Q_EMIT changed();
}

void ZyliaImportModel::setPitch(double degrees) {
  pitch_ = degrees;
  Q_EMIT changed();
}

void ZyliaImportModel::setRoll(double degrees) {
  roll_ = degrees;
  Q_EMIT changed();
}

void ZyliaImportModel::setSizePct(double percent) {
  sizePct_ = percent;
  Q_EMIT changed();
}

double ZyliaImportModel::snappedAngle(double angle) { return TALVENZylia::snapAngle(angle); }

double ZyliaImportModel::radius() const {
  return TALVENZylia::sphereRadius(QString::fromStdString(edit_.worldShape()), edit_.worldRadiusM(), sizePct_);
}

bool ZyliaImportModel::hasWorld() const { return !edit_.worldShape().empty(); }

bool ZyliaImportModel::canImport() const { return files_.size() == TALVENZylia::capsuleCount && !busy_; }

void ZyliaImportModel::pickFolder() {
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("adm.pick.folder.ok"));
  panel.message = talvenLocalized(QStringLiteral("zyl_pick_msg"));
  if (const std::optional<QString> chosen = talvenDialogs().chooseFolder(panel)) setFolder(*chosen);
}

void ZyliaImportModel::setFolder(const QString& folder) {
  folder_ = folder;
  loadFolder();
}

void ZyliaImportModel::loadFolder() {
  if (!folder_) return;
  files_ = TALVENZylia::audioFiles(*folder_);
  chans_.clear();
  for (const QString& file : files_) chans_[file] = TALVENZylia::channelCount(file);
  sel_ = files_.isEmpty() ? std::nullopt : std::optional<QString>(files_.front());
  status_ = files_.size() == TALVENZylia::capsuleCount
                ? talvenLocalized(QStringLiteral("zyl_ok_count"))
                : talvenLocalizedFormat(QStringLiteral("zyl_bad_count"), {int(files_.size())});
  talvenLog(TALVENLogLevel::info,
            "TALVENZylia: Ordner geladen, " + std::to_string(files_.size()) + " Audiodateien gefunden");
  Q_EMIT changed();
}

void ZyliaImportModel::moveSelection(int delta) {
  if (!sel_) return;
  const qsizetype i = files_.indexOf(*sel_);
  const qsizetype j = i + delta;
  if (i < 0 || j < 0 || j >= files_.size()) return;
  files_.swapItemsAt(i, j);
  Q_EMIT changed();
}

void ZyliaImportModel::moveFiles(const QList<int>& sources, int destination) {
  QStringList moved, kept;
  int before = 0;  // moved entries that stood before the destination
  for (qsizetype i = 0; i < files_.size(); ++i) {
    if (sources.contains(int(i))) {
      moved << files_[i];
      if (i < destination) ++before;
    } else {
      kept << files_[i];
    }
  }
  const qsizetype at = std::clamp<qsizetype>(destination - before, 0, kept.size());
  for (qsizetype k = 0; k < moved.size(); ++k) kept.insert(at + k, moved[k]);
  files_ = kept;
  Q_EMIT changed();
}

void ZyliaImportModel::preview(const std::optional<QString>& file) { TALVENZylia::preview(file); }

void ZyliaImportModel::setStatus(const QString& status) {
  status_ = status;
  Q_EMIT changed();
}

void ZyliaImportModel::runImport() {
  if (!folder_ || files_.size() != TALVENZylia::capsuleCount || busy_) return;
  const std::optional<QString> projectFolder = askForProjectFolder();
  if (!projectFolder) return;
  busy_ = true;
  setStatus(talvenLocalized(QStringLiteral("zyl_working")));
  edit_.resetProject(*projectFolder);
  stageAndImport(*projectFolder);
}

// The rows name their files by name only inside the project's tracks folder,
// so the recording is staged there first (linked, or copied across file
// systems) on the pool; the rows are built and imported back on the main thread.
void ZyliaImportModel::stageAndImport(const QString& projectFolder) {
  QPointer<ZyliaImportModel> self(this);
  const QStringList files = files_;
  dispatchGlobal([self, files, projectFolder] {
    QStringList staged = TALVENMicArray::stageIntoTracks(files, projectFolder);
    dispatchMain([self, files, staged = std::move(staged)] {
      if (!self) return;
      if (staged.size() != files.size()) {
        self->busy_ = false;
        self->setStatus(talvenLocalized(QStringLiteral("zyl_stage_failed")));
        return;
      }
      // The radius now: the reset keeps the project's world.
      std::vector<TLVADMClass> rows =
          TALVENZylia::placementRows(staged, self->yaw_, self->pitch_, self->roll_, self->radius());
      self->edit_.importRows(std::move(rows), [self](bool) {
        if (self) {
          self->busy_ = false;
          self->setStatus(talvenLocalized(QStringLiteral("zyl_done")));
        }
        onProjectChanged();
        if (self) Q_EMIT self->finished();
      });
    });
  });
}
