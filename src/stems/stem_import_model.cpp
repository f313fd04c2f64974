/*
 * Turns a pick of files and folders into classified rows and carries the user's edits of them
 * through to the project. A pick runs in a fixed order: collect paths, sort, classify the names,
 * replace the rows, then start the analysis, whose results come back by row index. Each edit
 * checks its index, changes one row and announces it with rowChanged, while replacing the rows
 * announces rowsReset. Applying is a small dialogue: requestApply raises the question,
 * answerApplyDialog closes it and runs the choice, and the result stays until it is dismissed or
 * replaced.
 */
#include "stems/stem_import_model.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/slots.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"
#include "stems/dictionary_store.h"
#include "stems/file_name_sort.h"
#include "stems/stem_apply.h"
#include "stems/stem_classification.h"
#include "stems/stem_import_rules.h"
#include "stems/stem_info.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The picked items as candidate files: a folder gives its files (hidden ones
// too, subfolders not entered; nothing when it cannot be listed), anything
// else itself.
std::vector<std::string> stemFilesOf(const QStringList& items) {
  std::vector<std::string> paths;
  for (const QString& item : items) {
    const QFileInfo info(item);
    // A path that does not exist is no folder either, so it is judged by its extension alone.
    // Nothing here removes duplicates: a file picked both by itself and through its folder is
    // added twice.
    if (!info.isDir()) {
      if (isStemFileExtension(item)) paths.push_back(item.toStdString());
      continue;
    }
    const QDir folder(item);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
      if (isStemFileExtension(name)) paths.push_back(folder.filePath(name).toStdString());
  }
  return paths;
}

std::string fileNameOf(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

}  // namespace

StemImportModel::StemImportModel(EditProject& edit, const StemsServices& stems, Services services, QObject* parent)
    : QObject(parent), edit_(edit), stems_(stems), services_(std::move(services)) {
  // Running and progress reach listeners as one signal; they read the details from analyzer().
  connect(&analyzer_, &TALVENStemAnalyzer::runningChanged, this, &StemImportModel::analysisChanged);
  connect(&analyzer_, &TALVENStemAnalyzer::progressChanged, this, &StemImportModel::analysisChanged);
}

void StemImportModel::pickStems() {
  TALVEN_ASSERT_MAIN_THREAD();
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("stem.import.button"));
  const QStringList items = talvenDialogs().chooseItemsToOpen(panel);
  // A cancelled panel keeps the old rows. A confirmed pick without a single stem file goes on and
  // leaves the list empty.
  if (items.isEmpty()) return;
  std::vector<std::string> paths = stemFilesOf(items);
  sortURLsByFileName(paths);
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(fileNameOf(path));
  std::vector<TLVStemClass> rows = classifyFolder(names, stems_.dictionary.dict());
  // Row i takes path i, so classifyFolder must give its rows in the order of the names and no more
  // of them than there are names.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].url = paths[i];
  setRows(std::move(rows));
  startAnalysis();
}

void StemImportModel::reloadDictionary() {
  stems_.dictionary.reload();
  reclassify();
}

void StemImportModel::reclassify() {
  std::vector<std::string> names;
  names.reserve(rows_.size());
  for (const TLVStemClass& row : rows_) names.push_back(row.name);
  std::vector<TLVStemClass> rows = classifyFolder(names, stems_.dictionary.dict());
  // Url and features belong to the file and not to its classification, so they move across by
  // index. No new analysis starts, and a run still under way keeps matching, since the rows hold
  // their positions.
  for (size_t i = 0; i < std::min(rows.size(), rows_.size()); ++i) {
    rows[i].url = rows_[i].url;
    rows[i].features = rows_[i].features;
  }
  setRows(std::move(rows));
}

void StemImportModel::startAnalysis() {
  std::vector<TALVENAnalysisItem> items;
  // Each item carries its row's index, not its place in the list: with files in rows 0 and 2 only,
  // the two items carry 0 and 2.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].url) items.push_back({static_cast<int>(i), *rows_[i].url});
  // Also with no items: that abandons an older run.
  analyzer_.analyze(std::move(items), [this](int index, const TLVStemFeatures& features) {
    if (!valid(index)) return;  // a row of an older pick
    at(index).features = features;
    // A file refused for a non-finite sample cannot become a track: the row says why.
    if (!features.err.empty()) {
      at(index).excluded = true;
      at(index).reason = features.err;
    }
    Q_EMIT rowChanged(index);
  });
}

void StemImportModel::setRole(int row, const std::string& role) {
  // Choosing the same role again stops here; otherwise it would put the default zone over one the
  // user had set.
  if (!valid(row) || at(row).role == role) return;
  at(row).role = role;
  applyRoleDefaults(row);
  Q_EMIT rowChanged(row);
}

void StemImportModel::applyRoleDefaults(int row) {
  // An empty role leaves before the search, so it cannot match an instrument; a role the
  // dictionary does not know keeps the row's zone.
  if (!valid(row) || at(row).role.empty()) return;
  const std::vector<TLVInstrument>& instruments = stems_.dictionary.dict().instruments;
  const auto found = std::ranges::find(instruments, at(row).role, &TLVInstrument::role);
  if (found == instruments.end()) return;
  at(row).zone = found->defaultZone;
  Q_EMIT rowChanged(row);
}

void StemImportModel::setZone(int row, const std::string& zone) {
  if (!valid(row)) return;
  at(row).zone = zone;
  Q_EMIT rowChanged(row);
}

void StemImportModel::setPlacement(int row, const std::string& placement) {
  if (!valid(row)) return;
  at(row).placement = placement;
  // Counterpart of setMotionEnabled, which turns a row into an object: between them, an edit
  // cannot leave a stage row with a motion. Going back to object does not bring the motion back.
  if (placement == kStemStage) at(row).motion.reset();
  Q_EMIT rowChanged(row);
}

void StemImportModel::setMotionEnabled(int row, bool on) {
  if (!valid(row)) return;
  TLVStemClass& stem = at(row);
  if (on) {
    // A motion already present is kept, so switching on twice does not replace it with the
    // default.
    if (!stem.motion) stem.motion = kStemDefaultMotion;
    stem.placement = kStemObject;
  } else {
    stem.motion.reset();
  }
  Q_EMIT rowChanged(row);
}

void StemImportModel::setExcluded(int row, bool excluded) {
  if (!valid(row)) return;
  at(row).excluded = excluded;
  Q_EMIT rowChanged(row);
}

void StemImportModel::learnAlias(int row) {
  if (!valid(row)) return;
  TLVStemClass& stem = at(row);
  QStringList tokens;
  // The alias is the descriptor's tokens joined by single spaces in lower case: the tokens "Lead"
  // and "Vox" give "lead vox".
  for (const std::string& token : tokenize(stem.descriptor)) tokens << QString::fromStdString(token);
  const QString alias = tokens.join(QLatin1Char(' ')).toLower();
  // The store ignores an empty alias; the row turns sure either way.
  stems_.dictionary.save(alias, QString::fromStdString(stem.role));
  // Only this row changes; the others keep their classification until reclassify or a new pick.
  stem.confidence = 1.0f;
  stem.reason = talvenLocalizedFormat(QStringLiteral("tlv.dict.reason.alias"), {alias}).toStdString();
  Q_EMIT rowChanged(row);
}

void StemImportModel::showStemInfo(int row) {
  if (!valid(row)) return;
  // The holder is filled before the window opens, so the window comes up with this row.
  stems_.info.setStem(at(row));
  if (services_.openWindow) services_.openWindow(QStringLiteral("stemInfo"));
}

void StemImportModel::playStem(int row) {
  if (!valid(row) || !at(row).url) return;
  // The window first: it shows the file as the player loads it.
  if (services_.openWindow) services_.openWindow(QStringLiteral("stemPlayer"));
  if (services_.loadPreview) services_.loadPreview(*at(row).url);
}

int StemImportModel::includedCount() const {
  return static_cast<int>(std::ranges::count(rows_, false, &TLVStemClass::excluded));
}

int64_t StemImportModel::assignedBytes() const {
  int64_t bytes = 0;
  for (const TLVStemClass& row : rows_) {
    if (row.excluded || row.role.empty() || !row.url) continue;
    const QFileInfo file(QString::fromStdString(*row.url));
    // A file that has gone from the disk adds nothing. Sizes are read anew at each call.
    if (file.isFile()) bytes += file.size();
  }
  return bytes;
}

void StemImportModel::requestApply(const QString& target) {
  // The target outlives the question: answerApplyDialog only lowers the flag, and applyStems reads
  // the target afterwards.
  applyTarget_ = target;
  showApplyDialog_ = true;
  Q_EMIT applyStateChanged();
}

QString StemImportModel::applyDialogTitle() const {
  const bool fresh = applyTarget_ == QStringLiteral("new");
  return talvenLocalized(fresh ? QStringLiteral("stem.apply.title.new") : QStringLiteral("stem.apply.title.current"));
}

QString StemImportModel::applyDialogMessage() const {
  const bool fresh = applyTarget_ == QStringLiteral("new");
  return talvenLocalizedFormat(fresh ? QStringLiteral("stem.apply.msg.new") : QStringLiteral("stem.apply.msg.current"),
                               {includedCount(), stemGigabytesText(assignedBytes())});
}

void StemImportModel::answerApplyDialog(int button) {
  // Closed and announced before the apply runs, because applyStems may bring up the quit question
  // and sets a result of its own.
  showApplyDialog_ = false;
  Q_EMIT applyStateChanged();
  if (button == 0)
    applyStems();
  else if (button == 1)
    applyReference();
}

void StemImportModel::applyStems() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!applyTarget_) return;
  // A project without unsaved work is cleared with no question. When the guard gives no value, the
  // apply goes on; only an explicit false stops it.
  if (*applyTarget_ == QStringLiteral("new")) {
    // Clearing deletes the session folder with the unsaved work: the quit
    // question comes first, and its cancel leaves everything as it was.
    if (edit_.dirty() && !onQuitGuard().value_or(true)) return;
    edit_.clearSession(false);
  }
  // Must come after clearSession: the other way round, the clearing would take the new tracks with
  // it.
  const StemApplyCount count = applyStemRows(edit_, rows_);
  setApplyResult(talvenLocalizedFormat(QStringLiteral("stem.apply.summary"), {count.applied, count.skipped}));
}

void StemImportModel::applyReference() {
  if (applyTarget_) setApplyResult(talvenLocalized(QStringLiteral("stem.apply.reference.todo")));
}

void StemImportModel::dismissApplyResult() { setApplyResult(std::nullopt); }

void StemImportModel::setRows(std::vector<TLVStemClass> rows) {
  // The rows are in place before the signal, so a listener that calls rows() sees the new ones.
  // References into the old rows are invalid from here on.
  rows_ = std::move(rows);
  Q_EMIT rowsReset();
}

void StemImportModel::setApplyResult(std::optional<QString> result) {
  applyResult_ = std::move(result);
  Q_EMIT applyStateChanged();
}
