/*
 * Adds to the shared import state the choice of array, level analysis of the files and preview
 * playback. Loading a folder lists the files, switches to an array with a fitting channel count if
 * need be, and starts the analyzer, whose results arrive file by file in takeFeatures. Once each
 * file of the run is measured, the levels are split into signal and idle, which dropEmptyChannels
 * relies on. The preview player is not owned by the model, so a timer polls it. The array, turn
 * and size reach the import as copies taken by rowMaker.
 */
#include "arrays/array_import_model.h"

#include "arrays/preview_slot.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "project/edit_project.h"

#include <QFile>

#include <algorithm>

namespace {

// How often the preview's state is read back.
constexpr int kPulseMs = 300;

}  // namespace

ArrayImportModel::ArrayImportModel(EditProject& edit, Presets presets,
                                   std::function<void(const QString& id)> openWindow, QObject* parent)
    : ArrayImportBase(edit, QStringLiteral("arr_"), parent),
      presets_(std::move(presets)),
      openWindow_(std::move(openWindow)),
      array_(TALVENMicArray::builtIns().front()) {
  // The rows are announced again when an analysis starts or stops, not only when a result comes
  // in.
  connect(&analyzer_, &TALVENStemAnalyzer::runningChanged, this, &ArrayImportModel::announceList);
  // The radius row follows the project's world.
  connect(&edit_, &EditProject::worldShapeChanged, this, &ArrayImportModel::changed);
  connect(&edit_, &EditProject::worldRadiusMChanged, this, &ArrayImportModel::changed);
  pulse_.setInterval(kPulseMs);
  connect(&pulse_, &QTimer::timeout, this, &ArrayImportModel::pulseTick);
  pulse_.start();
}

// The preview player is reached through static calls and outlives the model, so it has to be told
// that this window's preview is over.
ArrayImportModel::~ArrayImportModel() { TALVENMicArray::preview(std::nullopt); }

void ArrayImportModel::setArray(const TALVENMicArray& array) {
  array_ = array;
  refreshStatus();
  announceList();  // the rows' directions follow the array
}

const TLVStemFeatures* ArrayImportModel::features(const QString& file) const {
  const auto it = feats_.find(file);
  return it == feats_.end() ? nullptr : &it->second;
}

float ArrayImportModel::levelOf(const QString& file) const {
  const TLVStemFeatures* measured = features(file);
  // A file without a measurement counts as -120 dB, so callers get a usable number before the
  // analysis reaches it.
  return measured ? measured->rmsDB : -120.f;
}

bool ArrayImportModel::isIdle(const QString& file) const {
  const auto it = signal_.find(file);
  // A file counts as idle only once the split has marked it; before that it is simply not idle, so
  // nothing can be dropped too early.
  return it != signal_.end() && !it->second;
}

int ArrayImportModel::idleCount() const {
  return int(std::count_if(files_.begin(), files_.end(), [this](const QString& f) { return isIdle(f); }));
}

TALVENCapsule ArrayImportModel::directionAt(qsizetype position) const {
  const std::vector<TALVENCapsule> directions = array_.capsuleDirections();
  // More files than capsules is a normal state here, and the surplus rows get a default capsule
  // instead of reading past the end.
  return position >= 0 && size_t(position) < directions.size() ? directions[size_t(position)] : TALVENCapsule{};
}

int ArrayImportModel::channelsNeeded() const { return array_.channels; }

std::optional<int> ArrayImportModel::highlightIndex() const {
  if (!sel_) return std::nullopt;
  const qsizetype i = files_.indexOf(*sel_);
  return i < 0 ? std::nullopt : std::optional<int>(int(i));
}

void ArrayImportModel::appear() {
  // Must come before setFolder below, because loadFolder searches arrays_ for one that fits the
  // file count.
  arrays_ = TALVENMicArray::all();
  if (presets_.array)
    array_ = *presets_.array;
  else if (!arrays_.empty())
    array_ = arrays_.front();
  refreshStatus();
  if (presets_.folder) {
    setFolder(*presets_.folder);
    // setFolder has already announced the list through loadFolder.
    return;
  }
  announceList();
}

void ArrayImportModel::disappear() { TALVENMicArray::preview(std::nullopt); }

void ArrayImportModel::pulseTick() {
  const std::optional<QString> before = playing_;
  updatePlaying();
  // Rows are rebuilt only when the playing file changes, not on each tick of the timer.
  if (playing_ != before) announceList();
}

void ArrayImportModel::updatePlaying() {
  const TALVENPreviewSlot& slot = TALVENMicArray::previewPlayer();
  playing_ = slot.isPlaying() ? slot.file() : std::nullopt;
}

void ArrayImportModel::windowBecameKey() {
  // While an import runs the array is left as it is, so the window keeps showing what is being
  // imported.
  if (busy_) return;
  arrays_ = TALVENMicArray::all();
  // Edits saved in the array editor (or a template saved here) take effect.
  const auto same = std::find_if(arrays_.begin(), arrays_.end(),
                                 [this](const TALVENMicArray& a) { return a.id == array_.id; });
  // Matched by id and then compared by content: an unchanged array causes no row rebuild, and one
  // whose id is no longer listed stays chosen.
  if (same != arrays_.end() && *same != array_) {
    setArray(*same);
    return;
  }
  Q_EMIT changed();
}

void ArrayImportModel::openArrayEditor() {
  if (openWindow_) openWindow_(QStringLiteral("arrayEditor"));
}

void ArrayImportModel::loadFolder() {
  if (!folder_) return;
  listFolder();
  // With 32 files and a 4-channel array chosen, the first listed array with 32 channels takes
  // over. If none fits, the choice stays and the status reports the mismatch.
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
  // status_ is written directly so that changed goes out once, at the end, and not through
  // setStatus as well.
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
  // Checked against the run and not files_, so removing a file meanwhile does not hold up the
  // split. signal_ is empty until then and filled afterwards, which keeps the repeated results
  // from splitting again.
  const bool complete = std::all_of(run.begin(), run.end(), [this](const QString& f) { return feats_.count(f) > 0; });
  if (complete && signal_.empty()) {
    std::vector<float> levels;
    for (const QString& file : run) levels.push_back(levelOf(file));
    const std::vector<bool> marks = TALVENMicArray::splitSignalIdle(levels);
    // The levels were collected in run order, so mark k belongs to file k; true means signal,
    // false idle.
    for (qsizetype k = 0; k < run.size(); ++k) signal_[run[k]] = marks[size_t(k)];
  }
  announceList();
}

void ArrayImportModel::removeFile(const QString& file) {
  const qsizetype i = files_.indexOf(file);
  if (i < 0) return;
  TALVENMicArray::preview(std::nullopt);
  updatePlaying();
  files_.removeAt(i);
  chans_.erase(file);
  // Selects the file that moved into the gap, or the new last one: removing index 4 of 5 selects
  // index 3. file may refer to sel_ itself, as in removeSelection, so sel_ is assigned only after
  // its last use.
  sel_ = files_.isEmpty() ? std::nullopt : std::optional<QString>(files_[std::min(i, files_.size() - 1)]);
  refreshStatus();
  announceList();
}

void ArrayImportModel::removeSelection() {
  if (sel_) removeFile(*sel_);
}

void ArrayImportModel::dropEmptyChannels() {
  // Counted before the removal, since the log line below needs the number and idleCount looks only
  // at files still listed.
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
  // With nothing selected this passes on an empty optional, the same call that ends a preview
  // elsewhere.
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
  // A cancelled panel and a failed write both leave the array list and the status as they were.
  if (!path || !TALVENMicArray::writeFile(array_, *path)) return;
  // The chosen array stays; the next window-key event takes the saved version.
  arrays_ = TALVENMicArray::all();
  setStatus(talvenLocalized(QStringLiteral("arr_tpl_saved")));
}

// The returned function runs on the pool, so it holds copies and no pointer to the model.
// runImport calls this after resetProject, so the radius comes from the project as it stands after
// the reset.
ArrayImportBase::RowMaker ArrayImportModel::rowMaker() const {
  // The label is looked up here: the language's texts are read on the main thread only.
  return [array = array_, label = array_.rowLabel(), yaw = yaw_, pitch = pitch_, roll = roll_,
          radius = targetRadius()](const QStringList& staged) {
    return TALVENMicArray::placementRows(array, label, staged, yaw, pitch, roll, radius);
  };
}
