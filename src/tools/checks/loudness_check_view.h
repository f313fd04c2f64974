#pragma once
// The loudness check window's content ("loudnessCheck", at least 720 × 420):
// the header with the target picker; the drop zone while no file is listed,
// else the table of rows in a scroll view; the measuring line; and the
// buttons Add, Remeasure (Space; not while empty or measuring), Clear and
// JSON (Ctrl+S; not while empty). Space and Ctrl+S are the window's wherever
// its focus lies. Files dropped anywhere on it or picked are added one by
// one. It shows its model and forwards the user's actions to it. Main thread
// only.
#include "tools/common/tool_pane.h"

#include <QUuid>

#include <map>
#include <vector>

class LoudnessCheckModel;
class LoudnessCheckRowView;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ToolCard;
class ToolStatusLine;

class LoudnessCheckView : public ToolPane {
  Q_OBJECT
 public:
  explicit LoudnessCheckView(LoudnessCheckModel& model, QWidget* parent = nullptr);
  LoudnessCheckModel& model() const { return *model_; }

  // The open panel for audio files; each chosen one is added in the panel's order.
  void pickFiles();
  // The table row of that id, while shown.
  LoudnessCheckRowView* row(const QUuid& id) const;

 private:
  QWidget* buildHeader();
  QWidget* buildDropZone();
  QWidget* buildTable();
  QWidget* buildButtons();
  void fillTargets();
  void refresh();

  LoudnessCheckModel* model_;
  QComboBox* picker_ = nullptr;
  ToolCard* dropZone_ = nullptr;
  QScrollArea* table_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::vector<QUuid> shownIds_;
  std::map<QUuid, LoudnessCheckRowView*> rowViews_;
  ToolStatusLine* status_;
  QLabel* warning_ = nullptr;
  QPushButton* remeasure_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* json_ = nullptr;
};
