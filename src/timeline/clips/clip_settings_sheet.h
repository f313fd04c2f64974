#pragma once
// The clip settings dialog: a window-modal sheet over the timeline that edits
// one clip's name, start, length, content-in, fades, gain and lock as texts in
// the panel's fields, in timecode or frames. Nothing reaches the project until
// the apply (its button or Return in any field); Escape or "cancel" closes it
// unchanged. Main thread only.
#include <QDialog>

class QLabel;
class QLineEdit;
class TimelinePanelModel;

class ClipSettingsSheet : public QDialog {
  Q_OBJECT
 public:
  ClipSettingsSheet(TimelinePanelModel& model, QWidget* parent);
  // Texts from the panel's fields (after a fill or a format switch).
  void refresh();
  // What Return and the apply button run: closes the sheet when the texts read.
  void apply();

 protected:
  void reject() override;

 private:
  // A field that edits the text; typedNumber: a time or number field (the name is the one text field).
  QLineEdit* field(std::string* text, int width, bool typedNumber = true);

  TimelinePanelModel& model_;
  QList<QPair<QLineEdit*, std::string*>> fields_;
  QLabel* endDisplay_ = nullptr;
  QList<QWidget*> lockedRows_;
};
