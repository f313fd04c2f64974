#include "arrays/array_import_model.h"

#include "arrays/preview_slot.h"
#include "core/dialogs.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/slots.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

namespace {

// How often the preview's state is read back.
constexpr int kPulseMs = 300;

}  // namespace

ArrayImportModel::ArrayImportModel(EditProject& edit, Presets presets,
                                   std::function<void(const QString& id)> openWindow, QObject* parent)
    : QObject(parent),
      edit_(edit),
      presets_(std::move(presets)),
      openWindow_(std::move(openWindow)),
      array_(TALVENMicArray::builtIns().front()) {
  connect(&analyzer_, &TALVENStemAnalyzer::runningChanged, this, &ArrayImportModel::announceList);
  // The radius row follows the project's world.
  connect(&edit_, &EditProject::worldShapeChanged, this, &ArrayImportModel::changed);
  connect(&edit_, &EditProject::worldRadiusMChanged, this, &ArrayImportModel::changed);
  pulse_.setInterval(kPulseMs);
  connect(&pulse_, &QTimer::timeout, this, &ArrayImportModel::pulseTick);
  pulse_.start();
}

ArrayImportModel::~ArrayImportModel() { TALVENMicArray::preview(std::nullopt); }

void ArrayImportModel::announceList() {
  Q_EMIT listChanged();
  Q_EMIT changed();
}

int ArrayImportModel::channelCount(const QString& file) const {
  const auto it = chans_.find(file);
  return it == chans_.end() ? 0 : it->second;
}

void ArrayImportModel::setArray(const TALVENMicArray& array) {
  array_ = array;
  refreshStatus();
  announceList();  // the rows' directions follow the array
}

void ArrayImportModel::select(const std::optional<QString>& file) {
  if (sel_ == file) return;
  sel_ = file;
  announceList();
}

void ArrayImportModel::setYaw(double degrees) {
  yaw_ = degrees;
  Q_EMIT changed();
}

void ArrayImportModel::setPitch(double degrees) {
  pitch_ = degrees;
  Q_EMIT changed();
}

void ArrayImportModel::setRoll(double degrees) {
  roll_ = degrees;
  Q_EMIT changed();
}

void ArrayImportModel::setSizePct(double percent) {
  sizePct_ = percent;
  Q_EMIT changed();
}

const TLVStemFeatures* ArrayImportModel::features(const QString& file) const {
  const auto it = feats_.find(file);
  return it == feats_.end() ? nullptr : &it->second;
}

float ArrayImportModel::levelOf(const QString& file) const {
  const TLVStemFeatures* measured = features(file);
  return measured ? measured->rmsDB : -120.f;
}

bool ArrayImportModel::isIdle(const QString& file) const {
  const auto it = signal_.find(file);
  return it != signal_.end() && !it->second;
}

int ArrayImportModel::idleCount() const {
  return int(std::count_if(files_.begin(), files_.end(), [this](const QString& f) { return isIdle(f); }));
}

TALVENCapsule ArrayImportModel::directionAt(qsizetype position) const {
  const std::vector<TALVENCapsule> directions = array_.capsuleDirections();
  return position >= 0 && size_t(position) < directions.size() ? directions[size_t(position)] : TALVENCapsule{};
}

bool ArrayImportModel::canImport() const { return files_.size() == array_.channels && !busy_; }

std::optional<int> ArrayImportModel::highlightIndex() const {
  if (!sel_) return std::nullopt;
  const qsizetype i = files_.indexOf(*sel_);
  return i < 0 ? std::nullopt : std::optional<int>(int(i));
}

double ArrayImportModel::targetRadius() const {
  return TALVENMicArray::sphereRadius(QString::fromStdString(edit_.worldShape()), edit_.worldRadiusM(), sizePct_);
}

bool ArrayImportModel::hasWorld() const { return !edit_.worldShape().empty(); }

void ArrayImportModel::appear() {
  arrays_ = TALVENMicArray::all();
  if (presets_.array)
    array_ = *presets_.array;
  else if (!arrays_.empty())
    array_ = arrays_.front();
  refreshStatus();
  if (presets_.folder) {
    setFolder(*presets_.folder);
    return;
  }
  announceList();
}

void ArrayImportModel::disappear() { TALVENMicArray::preview(std::nullopt); }

void ArrayImportModel::pulseTick() {
  const std::optional<QString> before = playing_;
  updatePlaying();
  if (playing_ != before) announceList();
}

void ArrayImportModel::updatePlaying() {
  const TALVENPreviewSlot& slot = TALVENMicArray::previewPlayer();
  playing_ = slot.isPlaying() ? slot.file() : std::nullopt;
}

void ArrayImportModel::windowBecameKey() {
  if (busy_) return;
  arrays_ = TALVENMicArray::all();
  // Edits saved in the array editor (or a template saved here) take effect.
  const auto same = std::find_if(arrays_.begin(), arrays_.end(),
                                 [this](const TALVENMicArray& a) { return a.id == array_.id; });
  if (same != arrays_.end() && *same != array_) {
    setArray(*same);
    return;
  }
  Q_EMIT changed();
}

void ArrayImportModel::openArrayEditor() {
  if (openWindow_) openWindow_(QStringLiteral("arrayEditor"));
}

void ArrayImportModel::pickFolder() {
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("adm.pick.folder.ok"));
  panel.message = talvenLocalized(QStringLiteral("arr_pick_msg"));
  if (const std::optional<QString> chosen = talvenDialogs().chooseFolder(panel)) setFolder(*chosen);
}

void ArrayImportModel::setFolder(const QString& folder) {
  folder_ = folder;
  loadFolder();
}

void ArrayImportModel::loadFolder() {
  if (!folder_) return;
  files_ = TALVENMicArray::audioFiles(*folder_);
  chans_.clear();
  for (const QString& file : files_) chans_[file] = TALVENMicArray::channelCount(file);
  sel_ = files_.isEmpty() ? std::nullopt : std::optional<QString>(files_.front());
  if (files_.size() != array_.channels) {
    const auto fitting = std::find_if(arrays_.begin(), arrays_.end(),
                                      [this](const TALVENMicArray& a) { return a.channels == files_.size(); });
    if (fitting != arrays_.end()) array_ = *fitting;
  }
  refreshStatus();
  analyze();
  talvenLog(TALVENLogLevel::info,
            "TALVENArray: Ordner geladen, " + std::to_string(files_.size()) + " Audiodateien");
  announceList();
}

void ArrayImportModel::refreshStatus() {
  if (files_.isEmpty())
    status_.clear();
  else if (files_.size() == array_.channels)
    status_ = talvenLocalizedFormat(QStringLiteral("arr_ok_count"), {int(files_.size())});
  else
    status_ = talvenLocalizedFormat(QStringLiteral("arr_bad_count"), {int(files_.size()), array_.channels});
  Q_EMIT changed();
}

void ArrayImportModel::analyze() {
  feats_.clear();
  signal_.clear();
  std::vector<TALVENAnalysisItem> items;
  for (qsizetype i = 0; i < files_.size(); ++i) items.push_back({int(i), QFile::encodeName(files_[i]).toStdString()});
  // An empty list still abandons an older run, whose results never reach this folder.
  analyzer_.analyze(std::move(items), [this, run = files_](int index, const TLVStemFeatures& features) {
    takeFeatures(run, index, features);
  });
}

// The analyzer hands each result over as it comes in and the whole set again
// at its end; the split is made once, when the run's last file is in.
void ArrayImportModel::takeFeatures(const QStringList& run, int index, const TLVStemFeatures& features) {
  if (index < 0 || index >= run.size()) return;
  feats_[run[index]] = features;
  const bool complete = std::all_of(run.begin(), run.end(), [this](const QString& f) { return feats_.count(f) > 0; });
  if (complete && signal_.empty()) {
    std::vector<float> levels;
    for (const QString& file : run) levels.push_back(levelOf(file));
    const std::vector<bool> marks = TALVENMicArray::splitSignalIdle(levels);
    for (qsizetype k = 0; k < run.size(); ++k) signal_[run[k]] = marks[size_t(k)];
  }
  announceList();
}

void ArrayImportModel::moveFiles(const QList<int>& sources, int destination) {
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
  announceList();
}

void ArrayImportModel::moveSelection(int delta) {
  if (!sel_) return;
  const qsizetype i = files_.indexOf(*sel_);
  const qsizetype j = i + delta;
  if (i < 0 || j < 0 || j >= files_.size()) return;
  files_.swapItemsAt(i, j);
  announceList();
}

void ArrayImportModel::removeFile(const QString& file) {
  const qsizetype i = files_.indexOf(file);
  if (i < 0) return;
  TALVENMicArray::preview(std::nullopt);
  updatePlaying();
  files_.removeAt(i);
  chans_.erase(file);
  sel_ = files_.isEmpty() ? std::nullopt : std::optional<QString>(files_[std::min(i, files_.size() - 1)]);
  refreshStatus();
  announceList();
}

void ArrayImportModel::removeSelection() {
  if (sel_) removeFile(*sel_);
}

void ArrayImportModel::dropEmptyChannels() {
  const int idle = idleCount();
  if (idle == 0) return;
  TALVENMicArray::preview(std::nullopt);
  updatePlaying();
  files_.removeIf([this](const QString& f) { return isIdle(f); });
  sel_ = files_.isEmpty() ? std::nullopt : std::optional<QString>(files_.front());
  refreshStatus();
  talvenLog(TALVENLogLevel::info,
            "TALVENArray: " + std::to_string(idle) + " leere Kanaele aus der Liste geworfen");
  announceList();
}

void ArrayImportModel::previewSelection() {
  TALVENMicArray::preview(sel_);
  updatePlaying();
  announceList();
}

void ArrayImportModel::togglePreview(const QString& file) {
  TALVENMicArray::preview(file);
  updatePlaying();
  announceList();
}

void ArrayImportModel::exportTemplate() {
  TALVENFilePanel panel;
  panel.proposedName = QString::fromStdString(array_.id) + QStringLiteral(".json");
  panel.folder = TALVENMicArray::libraryFolder();
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.defaultSuffix = QStringLiteral("json");
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  if (!path || !TALVENMicArray::writeFile(array_, *path)) return;
  // The chosen array stays; the next window-key event takes the saved version.
  arrays_ = TALVENMicArray::all();
  setStatus(talvenLocalized(QStringLiteral("arr_tpl_saved")));
}

void ArrayImportModel::setStatus(const QString& status) {
  status_ = status;
  Q_EMIT changed();
}

void ArrayImportModel::runImport() {
  if (!folder_ || files_.size() != array_.channels || busy_) return;
  const std::optional<QString> projectFolder = askForProjectFolder();
  if (!projectFolder) return;
  busy_ = true;
  setStatus(talvenLocalized(QStringLiteral("arr_working")));
  edit_.resetProject(*projectFolder);

  // Linking is quick, but a copy across file systems and the rows' peaks read
  // every file whole: both run on the pool, so the window keeps drawing.
  QPointer<ArrayImportModel> self(this);
  dispatchGlobal([self, files = files_, folder = *projectFolder, array = array_, label = array_.rowLabel(),
                  yaw = yaw_, pitch = pitch_, roll = roll_, radius = targetRadius()] {
    const QStringList staged = TALVENMicArray::stageIntoTracks(files, folder);
    const bool complete = staged.size() == files.size();
    std::vector<TLVADMClass> rows;
    if (complete) rows = TALVENMicArray::placementRows(array, label, staged, yaw, pitch, roll, radius);
    dispatchMain([self, complete, rows = std::move(rows)]() mutable {
      if (!self) return;
      if (!complete) {
        self->busy_ = false;
        self->setStatus(talvenLocalized(QStringLiteral("arr_stage_failed")));
        return;
      }
      self->edit_.importRows(std::move(rows), [self](bool success) {
        if (self) self->finishImport(success);
      });
    });
  });
}

void ArrayImportModel::finishImport(bool success) {
  busy_ = false;
  setStatus(talvenLocalized(success ? QStringLiteral("arr_done") : QStringLiteral("arr_failed")));
  if (!success) return;
  onProjectChanged();
  Q_EMIT finished();
}
