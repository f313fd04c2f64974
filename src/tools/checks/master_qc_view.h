#pragma once
// The master QC pane of the Tools tab ("qc"): the header with the verdict
// badge once a run has finished; the target card (the picker, the target's
// note and summary); the drop zone while no file is listed, else the result
// rows (or, before the first results, one pending row per file) in a scroll
// view with the release section below; the running job's line; and the bar
// with the file count, Pick, Clear, JSON (Ctrl+S) and Run (Ctrl+R, the main
// action). Files and folders dropped anywhere on the pane or picked are
// collected and checked at once. It shows its model and forwards the user's
// actions to it. Main thread only.
#include "tools/common/tool_file_list_pane.h"

#include <QUuid>

#include <map>
#include <string>
#include <vector>

class MasterQCModel;
class QCReleaseSection;
class QCResultRow;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ToolDropZone;
class ToolStatusLine;
class ToolVerdictBadge;

class MasterQCView : public ToolFileListPane {
  Q_OBJECT
 public:
  explicit MasterQCView(MasterQCModel& model, QWidget* parent = nullptr);
  MasterQCModel& model() const { return *model_; }

  // The result row of that file's result, while shown.
  QCResultRow* resultRow(const QUuid& id) const;

 private:
  QWidget* buildTargetCard();
  QWidget* buildRows();
  void buildBar();
  void fillTargets();
  void refresh();
  void fillRows();

  MasterQCModel* model_;
  ToolVerdictBadge* badge_;
  QComboBox* picker_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* summary_ = nullptr;
  ToolDropZone* dropZone_;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::vector<QUuid> shownResults_;
  std::vector<std::string> shownPending_;
  std::map<QUuid, QCResultRow*> resultRows_;
  QCReleaseSection* release_;
  ToolStatusLine* status_;
  QLabel* count_ = nullptr;
  QLabel* warning_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* run_ = nullptr;
};
