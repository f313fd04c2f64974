#pragma once
// The sheet that adds a named marker at the marker time, or renames, moves or
// deletes the marker being edited. It reads and writes the panel's marker
// fields and closes through one step that leaves them clean for the next
// opening (the toolbar's add button relies on that). Escape cancels; Return
// presses OK, which does nothing on an empty name. Main thread only.
#include <QDialog>

class IsoTimeField;
class QLineEdit;
class QPushButton;
class TimelinePanelModel;

class TimelineMarkerSheet : public QDialog {
  Q_OBJECT
 public:
  TimelineMarkerSheet(TimelinePanelModel& model, QWidget* parent);

  IsoTimeField* timeField() const { return timeField_; }
  QLineEdit* nameField() const { return nameField_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* deleteButton() const { return delete_; }  // null when adding
  QPushButton* okButton() const { return ok_; }

  void confirm();
  void deleteMarker();
  // Empties the name, forgets the edited marker and lowers the sheet.
  void closeSheet();
  void reject() override { closeSheet(); }

 private:
  TimelinePanelModel& model_;
  IsoTimeField* timeField_;
  QLineEdit* nameField_;
  QPushButton* cancel_;
  QPushButton* delete_ = nullptr;
  QPushButton* ok_;
};
