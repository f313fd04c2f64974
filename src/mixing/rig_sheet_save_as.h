#pragma once
// The speaker-rig sheet's save-as row: a name field and the button that stores
// the current rig under that name and makes it the active rig. Main thread.
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class SpeakerRig;

// The rig name a typed name is saved under: white space and line breaks
// trimmed from both ends, every "/" turned into "_".
QString rigNameToSave(const QString& typed);
// Whether the button offers to save: the typed name has more than spaces and
// tabs, and the name it is saved under is one the rig files accept.
bool canSaveRigAs(const QString& typed);
// Writes the current rig under the typed name, makes it the active rig, stores
// the choice, lists the rigs again and applies the rig. A name the rig files
// refuse, or a write that fails, changes nothing. True when saved.
bool saveRigAs(SpeakerRig& rig, const QString& typed);

class RigSheetSaveAsRow : public QWidget {
  Q_OBJECT
 public:
  explicit RigSheetSaveAsRow(SpeakerRig& rig, QWidget* parent = nullptr);

  // The name field's text (the sheet's new name).
  QString newName() const;
  void setNewName(const QString& name);
  // Saves under the new name (see saveRigAs); the field empties in every case.
  void saveAs();

  QLineEdit* nameField() const { return name_; }
  QPushButton* saveButton() const { return save_; }

 private:
  void applyTexts();
  void updateButton();

  SpeakerRig& rig_;
  QLineEdit* name_;
  QPushButton* save_;
};
