/*
 * Holds the state behind an array import window and runs the import itself. Setters store a value
 * and emit changed; whatever alters the rows goes through announceList, which emits listChanged as
 * well. Files, channel counts and selection are all keyed by path, so reordering the list leaves
 * the other two valid. runImport goes from the project folder question through staging and row
 * making on the pool to importRows, and ends in finishImport; busy_ spans that whole stretch and
 * keeps a second import out.
 */
#include "arrays/array_import_base.h"

#include "arrays/list_move.h"
#include "app/tool_jobs.h"
#include "arrays/mic_array.h"
#include "core/dialogs.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/slots.h"
#include "project/edit_project.h"

#include <QPointer>

ArrayImportBase::ArrayImportBase(EditProject& edit, QString keyPrefix, QObject* parent)
    : QObject(parent), edit_(edit), keyPrefix_(std::move(keyPrefix)) {}

QString ArrayImportBase::text(const char* name) const { return talvenLocalized(keyPrefix_ + QLatin1String(name)); }

void ArrayImportBase::announceList() {
  Q_EMIT listChanged();
  Q_EMIT changed();
}

int ArrayImportBase::channelCount(const QString& file) const {
  const auto it = chans_.find(file);
  return it == chans_.end() ? 0 : it->second;
}

void ArrayImportBase::select(const std::optional<QString>& file) {
  // Choosing the selected file again emits nothing, so a view that answers listChanged by setting
  // its current row does not set off another round.
  if (sel_ == file) return;
  sel_ = file;
  announceList();
}

void ArrayImportBase::setYaw(double degrees) {
  yaw_ = degrees;
  Q_EMIT changed();
}

void ArrayImportBase::setPitch(double degrees) {
  pitch_ = degrees;
  Q_EMIT changed();
}

void ArrayImportBase::setRoll(double degrees) {
  roll_ = degrees;
  Q_EMIT changed();
}

void ArrayImportBase::setSizePct(double percent) {
  sizePct_ = percent;
  Q_EMIT changed();
}

void ArrayImportBase::snapYaw() { setYaw(TALVENMicArray::snapAngle(yaw_)); }
void ArrayImportBase::snapPitch() { setPitch(TALVENMicArray::snapAngle(pitch_)); }
void ArrayImportBase::snapRoll() { setRoll(TALVENMicArray::snapAngle(roll_)); }

double ArrayImportBase::targetRadius() const {
  return TALVENMicArray::sphereRadius(QString::fromStdString(edit_.worldShape()), edit_.worldRadiusM(), sizePct_);
}

bool ArrayImportBase::hasWorld() const { return !edit_.worldShape().empty(); }

bool ArrayImportBase::canImport() const { return files_.size() == channelsNeeded() && !busy_; }

void ArrayImportBase::pickFolder() {
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("adm.pick.folder.ok"));
  panel.message = text("pick_msg");
  if (const std::optional<QString> chosen = talvenDialogs().chooseFolder(panel)) setFolder(*chosen);
}

void ArrayImportBase::setFolder(const QString& folder) {
  folder_ = folder;
  loadFolder();
}

// Dereferences folder_, so a folder must be set. It emits nothing: the caller announces once it
// has finished its own work on the new list.
void ArrayImportBase::listFolder() {
  files_ = TALVENMicArray::audioFiles(*folder_);
  chans_.clear();
  for (const QString& file : files_) chans_[file] = TALVENMicArray::channelCount(file);
  sel_ = files_.isEmpty() ? std::nullopt : std::optional<QString>(files_.front());
}

void ArrayImportBase::moveSelection(int delta) {
  if (!sel_) return;
  const qsizetype i = files_.indexOf(*sel_);
  const qsizetype j = i + delta;
  // Stops at both ends: with the first file selected, delta -1 gives j = -1 and nothing moves.
  // sel_ holds the path, so the selection travels with the file.
  if (i < 0 || j < 0 || j >= files_.size()) return;
  files_.swapItemsAt(i, j);
  announceList();
}

void ArrayImportBase::moveFiles(const QList<int>& sources, int destination) {
  QStringList moved;
  // movedOrder yields old indices in their new order, so files_ must stay untouched until the
  // whole copy is built.
  for (const int i : movedOrder(int(files_.size()), sources, destination)) moved << files_[i];
  files_ = moved;
  announceList();
}

void ArrayImportBase::setStatus(const QString& status) {
  status_ = status;
  Q_EMIT changed();
}

void ArrayImportBase::runImport() {
  if (!folder_ || !canImport()) return;
  const std::optional<QString> projectFolder = askForProjectFolder();
  if (!projectFolder) return;
  // Set before setStatus, whose changed signal makes views read busy and canImport again.
  busy_ = true;
  setStatus(text("working"));
  edit_.resetProject(*projectFolder);

  // The rows name their files by name only inside the project's tracks folder,
  // so the recording is staged there first (linked, or copied across file
  // systems). A copy and the rows' peaks read every file whole: both run on
  // the pool, so the window keeps drawing.
  // The rows, none when not every file was staged.
  using Rows = std::optional<std::vector<TLVADMClass>>;
  ToolJobs::runBeside<Rows>(
      this,
      [files = files_, folder = *projectFolder, makeRows = rowMaker()]() -> Rows {
        // The job works on copies of the list and folder, so it reads no member from the pool
        // thread.
        const QStringList staged = TALVENMicArray::stageIntoTracks(files, folder);
        if (staged.size() != files.size()) return std::nullopt;
        return makeRows(staged);
      },
      [this](Rows rows) {
        if (!rows) {
          busy_ = false;
          setStatus(text("stage_failed"));
          return;
        }
        // The callback may come after the window and this object are gone; the QPointer is then
        // null and the result is dropped.
        edit_.importRows(std::move(*rows), [self = QPointer<ArrayImportBase>(this)](bool success) {
          if (self) self->finishImport(success);
        });
      });
}

void ArrayImportBase::finishImport(bool success) {
  busy_ = false;
  setStatus(text(success ? "done" : "failed"));
  // A failed import keeps the window open with its status, and as busy_ is already cleared it can
  // be tried again.
  if (!success) return;
  onProjectChanged();
  Q_EMIT finished();
}
