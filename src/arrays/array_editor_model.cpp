/*
 * Holds the microphone array being edited as a working copy, a_, beside the list of stored arrays,
 * all_. Setters change only the copy; the save methods write it out and then reload the list,
 * which replaces the copy with the stored record. Built-in arrays are locked against edits and can
 * be changed only by way of a copy or a save under a new name. Each change is announced by
 * changed(), with capsulesChanged() before it where the capsule list may be a different one.
 * loadOnAppear has to run before the picker has entries.
 */
#include "arrays/array_editor_model.h"

#include "arrays/list_move.h"
#include "core/localized_text.h"

#include <algorithm>

namespace {

constexpr int kMaxOrder = 7;

// Separator_Space covers more than the plain space, such as the no-break space.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// The name trimmed of spaces and tabs at both ends (newlines and other marks stay).
QString trimmedName(const QString& name) {
  // For a name of blanks alone both ends meet and the result is empty, which canSaveAsNew relies
  // on.
  qsizetype from = 0, to = name.size();
  while (from < to && isBlank(name[from])) ++from;
  while (to > from && isBlank(name[to - 1])) --to;
  return name.mid(from, to - from);
}

QString lang(const std::string& key) { return talvenLocalized(QString::fromStdString(key)); }

}  // namespace

// Starts on a copy of the first built-in array, so at least one has to exist; all_ is still empty
// here.
ArrayEditorModel::ArrayEditorModel(QObject* parent)
    : QObject(parent), a_(TALVENMicArray::builtIns().front()) {}

void ArrayEditorModel::setNewName(const QString& name) {
  newName_ = name;
  Q_EMIT changed();
}

void ArrayEditorModel::setSel(std::optional<int> index) {
  // An index outside the list means no selection: with 4 capsules, 4 clears it.
  if (index && (*index < 0 || size_t(*index) >= a_.capsules.size())) index.reset();
  if (sel_ == index) return;
  sel_ = index;
  Q_EMIT changed();
}

void ArrayEditorModel::setYaw(double degrees) {
  // Clamped, not wrapped: 190 becomes 180, not -170.
  yaw_ = std::clamp(degrees, -180.0, 180.0);
  Q_EMIT changed();
}

void ArrayEditorModel::setPitch(double degrees) {
  pitch_ = std::clamp(degrees, -180.0, 180.0);
  Q_EMIT changed();
}

void ArrayEditorModel::setRoll(double degrees) {
  roll_ = std::clamp(degrees, -180.0, 180.0);
  Q_EMIT changed();
}

void ArrayEditorModel::setPasteText(const QString& text) {
  pasteText_ = text;
  Q_EMIT changed();
}

// A new array is open to edits whatever its id; otherwise the id decides.
bool ArrayEditorModel::locked() const { return !fresh_ && TALVENMicArray::isBuiltIn(a_.id); }

// Does not ask for locked(): saving under a new name is the way to keep a built-in array's data as
// one's own.
bool ArrayEditorModel::canSaveAsNew() const { return !trimmedName(newName_).isEmpty() && !a_.capsules.empty(); }

bool ArrayEditorModel::canSaveInPlace() const { return !locked() && !a_.capsules.empty(); }

int ArrayEditorModel::pastedCount() const { return int(TALVENMicArray::parseCapsuleTable(pasteText_).size()); }

QString ArrayEditorModel::pickerText(const TALVENMicArray& array) {
  return TALVENMicArray::isBuiltIn(array.id) ? QStringLiteral("🔒 ") + array.displayName() : array.displayName();
}

// None for a new array, and also for a duplicate not yet saved, whose id is not in the list.
std::optional<int> ArrayEditorModel::pickerIndex() const {
  if (fresh_) return std::nullopt;
  const auto it = std::find_if(all_.begin(), all_.end(), [this](const TALVENMicArray& x) { return x.id == a_.id; });
  return it == all_.end() ? std::nullopt : std::optional<int>(int(it - all_.begin()));
}

void ArrayEditorModel::setName(const QString& name) {
  if (locked()) return;
  a_.name = name.toStdString();
  Q_EMIT changed();
}

void ArrayEditorModel::setVendor(const QString& vendor) {
  if (locked()) return;
  a_.vendor = vendor.toStdString();
  Q_EMIT changed();
}

void ArrayEditorModel::setRadiusMM(double radius) {
  if (locked()) return;
  a_.radiusMM = radius;
  Q_EMIT changed();
}

void ArrayEditorModel::setOrder(int order) {
  if (locked()) return;
  a_.order = std::clamp(order, 0, kMaxOrder);
  Q_EMIT changed();
}

void ArrayEditorModel::setCapsuleAz(int index, double degrees) {
  if (locked() || index < 0 || size_t(index) >= a_.capsules.size()) return;
  a_.capsules[size_t(index)].az = degrees;
  Q_EMIT changed();
}

void ArrayEditorModel::setCapsuleEl(int index, double degrees) {
  if (locked() || index < 0 || size_t(index) >= a_.capsules.size()) return;
  a_.capsules[size_t(index)].el = degrees;
  Q_EMIT changed();
}

// For changes that may replace the capsule list; setters of single values emit changed() alone.
void ArrayEditorModel::announceCapsules() {
  Q_EMIT capsulesChanged();
  Q_EMIT changed();
}

void ArrayEditorModel::setStatus(const QString& status) {
  status_ = status;
  announceCapsules();
}

// Goes to the first stored array, dropping unsaved edits; with an empty list the working copy
// stays.
void ArrayEditorModel::loadOnAppear() {
  all_ = TALVENMicArray::all();
  if (!all_.empty()) {
    a_ = all_.front();
    fresh_ = false;
  }
  if (sel_ && size_t(*sel_) >= a_.capsules.size()) sel_.reset();
  announceCapsules();
}

// Reads the list anew and settles on the array with the given id, else on the first, else keeps
// the working copy. Unsaved edits are lost when a stored array is taken.
void ArrayEditorModel::reload(const std::optional<std::string>& id) {
  all_ = TALVENMicArray::all();
  const auto same = std::find_if(all_.begin(), all_.end(),
                                 [&id](const TALVENMicArray& x) { return id && x.id == *id; });
  if (same != all_.end()) {
    a_ = *same;
    fresh_ = false;
  } else if (!all_.empty()) {
    a_ = all_.front();
    fresh_ = false;
  }
  // The selection is a position, so it survives only where the array now loaded has that many
  // capsules.
  if (sel_ && size_t(*sel_) >= a_.capsules.size()) sel_.reset();
  announceCapsules();
}

void ArrayEditorModel::pick(int index) {
  if (index < 0 || size_t(index) >= all_.size()) return;
  a_ = all_[size_t(index)];
  fresh_ = false;
  // The old position would point at an unrelated capsule of the other array.
  sel_.reset();
  announceCapsules();
}

void ArrayEditorModel::newArray() {
  TALVENMicArray fresh;
  fresh.id = TALVENMicArray::makeId(QStringLiteral("array"));
  fresh.name = talvenLocalized(QStringLiteral("arre_untitled")).toStdString();
  fresh.geometry = "exact";
  a_ = fresh;
  // Marks it as not stored: it is unlocked, has no picker entry, and deleteArray drops it without
  // touching storage.
  fresh_ = true;
  sel_.reset();
  newName_.clear();
  status_.clear();
  announceCapsules();
}

void ArrayEditorModel::duplicateArray() {
  TALVENMicArray copy;
  // An array without capsule positions gets generated ones, one set for its channel count, so that
  // the copy has something to edit and save.
  copy.capsules = a_.capsules.empty() ? TALVENMicArray::spiralCapsules(a_.channels) : a_.capsules;
  copy.id = TALVENMicArray::makeId(QStringLiteral("array"));
  copy.name = (lang(a_.name) + QLatin1Char(' ') + talvenLocalized(QStringLiteral("arre_copy"))).toStdString();
  copy.vendor = a_.vendor;
  copy.radiusMM = a_.radiusMM;
  copy.order = a_.order;
  copy.hints = a_.hints;
  copy.note = a_.note;
  copy.channels = int(copy.capsules.size());
  copy.geometry = "exact";
  a_ = copy;
  fresh_ = false;
  // Fills in the name for saveAsNew, since the duplicate exists only in memory until it is saved.
  newName_ = QString::fromStdString(copy.name);
  sel_.reset();
  setStatus(talvenLocalized(QStringLiteral("arre_dup_hint")));
}

void ArrayEditorModel::deleteArray() {
  if (locked()) return;
  if (fresh_) {
    // Nothing was written for it: it simply goes.
    reload();
    setStatus(talvenLocalized(QStringLiteral("arre_deleted")));
    return;
  }
  // On failure the list and the working copy stay as they are, and only the status changes.
  if (!TALVENMicArray::deleteArray(a_.id)) {
    setStatus(talvenLocalized(QStringLiteral("arre_del_failed")));
    return;
  }
  reload();
  setStatus(talvenLocalized(QStringLiteral("arre_deleted")));
}

void ArrayEditorModel::saveAsNew() {
  if (!canSaveAsNew()) return;
  const QString name = trimmedName(newName_);
  // Works on a second copy, so a failed save leaves the edited array with its old id and the typed
  // name still in place.
  TALVENMicArray record = a_;
  record.id = TALVENMicArray::makeId(name);
  record.name = name.toStdString();
  record.channels = int(record.capsules.size());
  record.geometry = "exact";
  if (!TALVENMicArray::save(record)) {
    setStatus(talvenLocalized(QStringLiteral("arre_save_failed")));
    return;
  }
  // Passing the new id makes the saved array the current one; without it reload would jump to the
  // first.
  reload(record.id);
  newName_.clear();
  setStatus(talvenLocalized(QStringLiteral("arre_saved")));
}

void ArrayEditorModel::saveInPlace() {
  if (!canSaveInPlace()) return;
  TALVENMicArray record = a_;
  // Brings the channel count into line with the capsules: after removing one of 4, the record is
  // saved with 3.
  record.channels = int(record.capsules.size());
  if (!TALVENMicArray::save(record)) {
    setStatus(talvenLocalized(QStringLiteral("arre_save_failed")));
    return;
  }
  reload(record.id);
  setStatus(talvenLocalized(QStringLiteral("arre_saved")));
}

void ArrayEditorModel::addCapsule() {
  if (locked()) return;
  a_.capsules.push_back({});
  a_.channels = int(a_.capsules.size());
  // Selects the capsule just added: with 3 before, it sits at position 3.
  sel_ = int(a_.capsules.size()) - 1;
  announceCapsules();
}

void ArrayEditorModel::removeCapsule(int index) {
  if (locked() || index < 0 || size_t(index) >= a_.capsules.size()) return;
  a_.capsules.erase(a_.capsules.begin() + index);
  // Capsules behind the removed one move up, so the old position could name a different one.
  sel_.reset();  // `channels` stays: the recording still has its channels
  announceCapsules();
}

void ArrayEditorModel::moveCapsules(const QList<int>& sources, int destination) {
  if (locked()) return;
  std::vector<TALVENCapsule> moved;
  // movedOrder yields old positions in their new order; filling a second list keeps those
  // positions valid while they are read.
  for (const int i : movedOrder(int(a_.capsules.size()), sources, destination)) moved.push_back(a_.capsules[size_t(i)]);
  a_.capsules = std::move(moved);
  announceCapsules();
}

void ArrayEditorModel::openPaste() {
  if (locked()) return;
  pasteText_.clear();
  pasting_ = true;
  Q_EMIT changed();
}

void ArrayEditorModel::cancelPaste() {
  pasting_ = false;
  Q_EMIT changed();
}

// Closes the paste view in either case. The array changes only if the text holds at least one
// capsule and the array is not locked, and then the whole capsule list is replaced, not extended.
void ArrayEditorModel::takePasted() {
  const std::vector<TALVENCapsule> capsules = TALVENMicArray::parseCapsuleTable(pasteText_);
  pasting_ = false;
  if (capsules.empty() || locked()) {
    Q_EMIT changed();
    return;
  }
  a_.capsules = capsules;
  a_.channels = int(capsules.size());
  a_.geometry = "exact";
  if (sel_ && size_t(*sel_) >= a_.capsules.size()) sel_.reset();
  setStatus(talvenLocalizedFormat(QStringLiteral("arre_paste_ok"), {int(capsules.size())}));
}

void ArrayEditorModel::resetOrientation() {
  // Set together so that listeners hear one changed() instead of three.
  yaw_ = pitch_ = roll_ = 0;
  Q_EMIT changed();
}
