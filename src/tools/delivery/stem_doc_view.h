#pragma once
// The stem doctor's pane of the Tools tab ("stemdoc"): the header with the
// verdict badge once files are scanned; the drop zone while there are no
// files and no job, else a vertical split of the file table (eight columns,
// one row per scanned file) over the findings list (sorted by severity, then
// file); the job's text and progress while one runs; and the action bar
// (expected rate and depth, the align switch, pick, recheck Ctrl+R, write
// aligned copies Ctrl+E, JSON Ctrl+S, clear Ctrl+A, the keys acting while the
// focus is in the pane). Files and folders dropped anywhere on the pane or
// picked are gathered; Delete or Backspace on the file list drops the
// selected file. What it shows follows the model alone. Main thread only.
#include "tools/common/tool_pane.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class StemDocBadge;
class StemDocModel;
class ToolDropZone;
class ToolStatusLine;

class StemDocView : public ToolPane {
  Q_OBJECT
 public:
  explicit StemDocView(StemDocModel& model, QWidget* parent = nullptr);
  StemDocModel& model() const { return *model_; }

  // The open panel for files and folders; what is new is scanned.
  void pickFiles();
  // The folder panel, then the aligned copies are written there.
  void writeAlignedCopies();
  // The save panel, then the report.
  void saveStemReport();
  // The localised verdict with its counts.
  QString verdictText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* fileSection();
  QWidget* findingsSection();
  QWidget* actionBar();
  void refresh();
  void fillLists();

  StemDocModel* model_;
  StemDocBadge* badge_ = nullptr;
  ToolDropZone* dropZone_ = nullptr;
  QSplitter* split_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QListWidget* findList_ = nullptr;
  QLabel* count_ = nullptr;
  ToolStatusLine* status_ = nullptr;
  QComboBox* ratePicker_ = nullptr;
  QComboBox* bitsPicker_ = nullptr;
  QCheckBox* align_ = nullptr;
  QPushButton* recheck_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* clear_ = nullptr;
  int shown_ = -1;  // the model's published lists on show
};
