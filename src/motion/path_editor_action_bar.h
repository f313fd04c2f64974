#pragma once
// The bottom block of the path editor: the action bar (add a node, save,
// live preview, bake, the ADM point rate and export) and under it the status
// line, which shows the last outcome (a failure in "warn", anything else in
// "ok") or, while there is none, the live hint in "textDim". Buttons are
// enabled by what their action needs. Main thread only.
#include <QWidget>

class PathEditorModel;
class QComboBox;
class QLabel;
class QPushButton;

class PathActionBar : public QWidget {
  Q_OBJECT
 public:
  explicit PathActionBar(PathEditorModel& model, QWidget* parent = nullptr);

  QPushButton* addButton() const { return add_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* liveButton() const { return live_; }
  QPushButton* bakeButton() const { return bake_; }
  QComboBox* ratePicker() const { return rate_; }
  QPushButton* admButton() const { return adm_; }
  QLabel* statusSymbol() const { return statusSymbol_; }
  QLabel* statusText() const { return status_; }
  // The colour role the status line is drawn in.
  QString statusRole() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showState();
  void showStatus();

  PathEditorModel& model_;
  QPushButton* add_;
  QPushButton* save_;
  QPushButton* live_;
  QPushButton* bake_;
  QComboBox* rate_;
  QPushButton* adm_;
  QLabel* statusSymbol_;
  QLabel* status_;
};
