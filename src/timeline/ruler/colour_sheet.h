#pragma once
// The sheet that gives one track's clip a colour from the swatch grid, or its
// automatic colour back. It writes the colour at once and lowers itself after
// a pick, after "automatic" and after cancel (Escape). Main thread only.
#include <QDialog>

class QPushButton;
class TALVENColorGrid;
class TimelinePanelModel;

class TimelineColorSheet : public QDialog {
  Q_OBJECT
 public:
  TimelineColorSheet(TimelinePanelModel& model, QWidget* parent);

  TALVENColorGrid* grid() const { return grid_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* autoButton() const { return auto_; }

  void reject() override { closeSheet(); }

 private:
  void choose(const std::string& colour);
  void closeSheet();

  TimelinePanelModel& model_;
  TALVENColorGrid* grid_;
  QPushButton* cancel_;
  QPushButton* auto_;
};
