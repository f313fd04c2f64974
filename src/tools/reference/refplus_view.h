#pragma once
// The reference-plus pane of the Tools tab ("refplus"): one scrolling page on
// "base" with a column at most 1000 wide against the leading edge: the header
// (with the own mix's layout from 3 channels on), the own mix's and the
// reference's file slots, the profile box, the result (the error line, or the
// structure lanes, the fold card of a multichannel mix and the findings), the
// status line while a comparison runs, and the action bar: "cc_clear", the
// profile's export (Ctrl+E), the report (Ctrl+S) and the run (Ctrl+R), whose
// keys act while the focus is in the pane. The page is as tall as its parts
// need and scrolls. It shows its model and forwards the user's actions to it.
// Main thread only.
#include <QWidget>

class QLabel;
class QPushButton;
class ReferencePlusModel;
class RefPlusFileSlot;
class RefPlusFindingsSection;
class RefPlusFoldCard;
class RefPlusProfileBox;
class RefPlusStructureSection;
class ToolCard;
class ToolErrorBanner;
class ToolStatusLine;

class ReferencePlusView : public QWidget {
  Q_OBJECT
 public:
  explicit ReferencePlusView(ReferencePlusModel& model, QWidget* parent = nullptr);
  ReferencePlusModel& model() const { return *model_; }

  // The save panels: the chosen profile as "<id>.json", the report as "talven_referenceplus.json".
  void exportSelectedProfile();
  void exportReferencePlusReport();

 private:
  QWidget* fileRow(QWidget* column);
  QWidget* actionBar(QWidget* column);
  void refresh();

  ReferencePlusModel* model_;
  ToolCard* badge_ = nullptr;
  QLabel* layoutName_ = nullptr;
  RefPlusFileSlot* mine_ = nullptr;
  RefPlusFileSlot* theirs_ = nullptr;
  RefPlusProfileBox* profiles_ = nullptr;
  ToolErrorBanner* error_ = nullptr;
  RefPlusStructureSection* structure_ = nullptr;
  RefPlusFoldCard* fold_ = nullptr;
  RefPlusFindingsSection* findings_ = nullptr;
  ToolStatusLine* status_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* json_ = nullptr;
  QLabel* warning_ = nullptr;
  QPushButton* run_ = nullptr;
};
