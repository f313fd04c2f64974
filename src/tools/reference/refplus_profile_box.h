#pragma once
// The reference-plus pane's profile box: the picker over the store's profiles
// (a profile from the profiles folder listed with " ·" after its name), the
// chosen profile's note, and three symbol buttons: reload the store, open the
// profile editor window, open the profiles folder. The picker follows the
// store's list and the model's choice; choosing reaches the model. Main
// thread only.
#include "tools/common/tool_pane_parts.h"

class QComboBox;
class QToolButton;
class ReferencePlusModel;

class RefPlusProfileBox : public ToolCard {
  Q_OBJECT
 public:
  explicit RefPlusProfileBox(ReferencePlusModel& model, QWidget* parent = nullptr);
  QComboBox& picker() const { return *picker_; }

 private:
  QToolButton* symbolButton(const QString& symbol, const QString& tooltipKey);
  void fillProfiles();
  void refresh();

  ReferencePlusModel& model_;
  QComboBox* picker_;
  QLabel* note_;
};
