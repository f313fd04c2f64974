#pragma once
// The duplicate finder pane of the Tools tab: the folders to scan (dropped
// anywhere on the pane or added through the panel), the minimum length, the
// groups found with a keeper button per file, the running job's progress, and
// the bar with Clear, JSON (Ctrl+S), Trash (Ctrl+Delete, Ctrl+Backspace) and
// Scan (Ctrl+R). It shows its model and forwards the user's actions to it.
// Main thread only.
#include "tools/common/tool_pane.h"

class DupeFinderModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ToolStatusLine;

class DupeFinderView : public ToolPane {
  Q_OBJECT
 public:
  explicit DupeFinderView(DupeFinderModel& model, QWidget* parent = nullptr);
  DupeFinderModel& model() const { return *model_; }

 private:
  QWidget* buildRootsCard();
  void refresh();
  void fillRoots();
  void fillResults();

  DupeFinderModel* model_;
  QLabel* badge_;
  QVBoxLayout* rootRows_;
  QLabel* dropHint_;
  QLineEdit* minimum_;
  QWidget* clean_;
  QScrollArea* results_;
  QVBoxLayout* cards_;
  ToolStatusLine* status_;
  QLabel* lastAction_;
  QLabel* lastWarning_;
  QPushButton* clear_;
  QPushButton* json_;
  QPushButton* trash_;
  QPushButton* scan_;
};
