#pragma once
// The batch renamer pane of the Tools tab ("rename"): the header with the
// counts of rows without role and of new names; the drop zone while there
// are no rows, else the settings (pattern, project, start number, separator,
// the token chips, lower case and copy switches) over the table of rows; the
// running job's line; and the bar with the taught count, pick, Clear,
// Reclassify (Ctrl+R), JSON (Ctrl+S) and Rename or Copy (Ctrl+E, the main
// action). Files and folders dropped anywhere on the pane or picked are
// added. It shows its model and forwards the user's actions to it. Main
// thread only.
#include "tools/common/tool_file_list_pane.h"

#include <QUuid>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class RenamerModel;
class ToolDropZone;
class ToolStatusLine;
class ToolSymbolLabel;

class RenamerView : public ToolFileListPane {
  Q_OBJECT
 public:
  explicit RenamerView(RenamerModel& model, QWidget* parent = nullptr);
  RenamerModel& model() const { return *model_; }

  // The roles the row pickers offer after "no role": the current dictionary's.
  static std::vector<std::string> roleChoices();
  // The table's lines, in row order.
  QListWidget& table() const { return *list_; }

 private:
  QWidget* buildSettings();
  QWidget* buildTable();
  void buildBar();
  void refresh();
  void fillTable();

  RenamerModel* model_;
  QLabel* unknown_;
  QLabel* changed_;
  ToolDropZone* dropZone_;
  QWidget* settings_ = nullptr;
  QLineEdit* pattern_ = nullptr;
  QLineEdit* project_ = nullptr;
  QSpinBox* start_ = nullptr;
  QLineEdit* separator_ = nullptr;
  QCheckBox* lower_ = nullptr;
  QCheckBox* copy_ = nullptr;
  QWidget* tableBox_ = nullptr;
  QListWidget* list_ = nullptr;
  std::vector<QUuid> shownIds_;
  ToolStatusLine* status_;
  ToolSymbolLabel* brain_ = nullptr;
  QLabel* learned_ = nullptr;
  QLabel* warning_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* reclass_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* run_ = nullptr;
};
