#pragma once
// The state and actions of the array editor window: the library's arrays, one
// working copy (`a`) edited in place and written only on Save or Save as, the
// selected capsule, the preview's turn and the paste sheet. Built-in arrays,
// copies and saved-elsewhere ids without a file are locked (read-only); an
// array made by New stays editable until it is saved. The view binds to it and
// forwards the user's actions. Main thread; the small array files are read and
// written synchronously.
#include "arrays/mic_array.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class ArrayEditorModel : public QObject {
  Q_OBJECT

 public:
  explicit ArrayEditorModel(QObject* parent = nullptr);

  // --- state ---
  const std::vector<TALVENMicArray>& all() const { return all_; }
  const TALVENMicArray& a() const { return a_; }
  const QString& newName() const { return newName_; }
  void setNewName(const QString& name);
  const std::optional<int>& sel() const { return sel_; }
  void setSel(std::optional<int> index);
  const QString& status() const { return status_; }
  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  double roll() const { return roll_; }
  void setYaw(double degrees);
  void setPitch(double degrees);
  void setRoll(double degrees);
  bool pasting() const { return pasting_; }
  const QString& pasteText() const { return pasteText_; }
  void setPasteText(const QString& text);

  // --- derived ---
  // Read-only: no file holds the id, unless the array was made by New and not saved yet.
  bool locked() const;
  // Save as: a name other than blanks and at least one capsule.
  bool canSaveAsNew() const;
  // Save: unlocked and at least one capsule.
  bool canSaveInPlace() const;
  // The capsules the paste sheet's text holds.
  int pastedCount() const;
  // The picker's entry of an array: "🔒 " before the display name of a locked one.
  static QString pickerText(const TALVENMicArray& array);
  // The entry of all() the working copy is, if any.
  std::optional<int> pickerIndex() const;

  // --- field edits (ignored while locked) ---
  void setName(const QString& name);
  void setVendor(const QString& vendor);
  void setRadiusMM(double radius);
  // 0 … 7.
  void setOrder(int order);
  void setCapsuleAz(int index, double degrees);
  void setCapsuleEl(int index, double degrees);

  // --- actions ---
  // Each time the window shows: the list read again and its first array shown.
  void loadOnAppear();
  // The list read again; the array of the id shown, else the first.
  void reload(const std::optional<std::string>& id = std::nullopt);
  // The picker chose the entry at index of all(): edits of the working copy are dropped.
  void pick(int index);
  void newArray();
  void duplicateArray();
  void deleteArray();
  void saveAsNew();
  void saveInPlace();
  void addCapsule();
  void removeCapsule(int index);
  // The list's drag: the capsules at the indices go before the one at destination.
  void moveCapsules(const QList<int>& sources, int destination);
  void openPaste();
  void cancelPaste();
  void takePasted();
  void resetOrientation();

 Q_SIGNALS:
  // Any state changed.
  void changed();
  // The capsule list's rows changed (count, order, values or lock); not sent for a field edit of one capsule.
  void capsulesChanged();

 private:
  void setStatus(const QString& status);
  void announceCapsules();

  std::vector<TALVENMicArray> all_;
  TALVENMicArray a_;
  bool fresh_ = false;  // made by New and not saved yet: editable
  QString newName_;
  std::optional<int> sel_;
  QString status_;
  double yaw_ = 0, pitch_ = 0, roll_ = 0;
  bool pasting_ = false;
  QString pasteText_;
};
