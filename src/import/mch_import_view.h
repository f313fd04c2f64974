#pragma once
// The multichannel import window ("mchImport"): the title, the pick button
// (Ctrl+O), the file's card (its name, channels and length, the reading of its
// channels, the decode target for Ambisonics and the notes), the status line,
// the job bar, and the close and import buttons; the close button waits while
// a job runs. Main thread only.
#include "import/import_widgets.h"
#include "import/mch_import_model.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QShortcut;

class MCHImportView : public QWidget {
  Q_OBJECT
 public:
  explicit MCHImportView(std::unique_ptr<MCHImportModel> model, QWidget* parent = nullptr);

  MCHImportModel& model() { return *model_; }

  // A reading's row: "FOA", "HOA2", "HOA3" or the layout's display name, standing for the key.
  static TALVENPickerRow choiceRow(const std::string& key);

 private:
  QWidget* buildCard();
  void apply();

  std::unique_ptr<MCHImportModel> model_;
  QPushButton* pick_ = nullptr;
  QShortcut* open_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* info_ = nullptr;
  QWidget* as_ = nullptr;
  QComboBox* choice_ = nullptr;
  QWidget* decodeTo_ = nullptr;
  QComboBox* ambiTo_ = nullptr;
  QWidget* ambiNote_ = nullptr;
  QWidget* ambiguous_ = nullptr;
  QWidget* noLayout_ = nullptr;
  std::unique_ptr<TALVENImportJobStatus> jobStatus_;
  QPushButton* close_ = nullptr;
  QPushButton* go_ = nullptr;
  QShortcut* escape_ = nullptr;
  std::vector<std::string> shownChoices_;  // the rows the reading picker holds
};
