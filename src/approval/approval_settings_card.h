#pragma once
// The approval pane's settings card: title (240) with the lifetime picker
// (130) and the access-code box; the note, growing from two to three lines;
// a divider; artist (180), contact (200), bpm (60) and key (60); genre (140),
// isrc (140), the metadata's clear button and the download box; while
// downloads are allowed, the warning row. Every control is bound to the
// pane's model and named after its key. Main thread only.
#include "approval/approval_records.h"
#include "tools/common/tool_pane_parts.h"

#include <utility>
#include <vector>

class ApprovalModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class ApprovalSettingsCard : public ToolSettingsCard {
  Q_OBJECT
 public:
  ApprovalSettingsCard(ApprovalModel& model, QWidget* parent = nullptr);
  // Shows the model's values; a field keeps its cursor while it already shows its value.
  void refresh();

 private:
  QWidget* firstRow();
  QWidget* noteField();
  QWidget* metaRows();
  void fitNote();

  ApprovalModel& model_;
  QLineEdit* title_ = nullptr;
  QComboBox* days_ = nullptr;
  QCheckBox* code_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  std::vector<std::pair<QString TLVApprovalMeta::*, QLineEdit*>> meta_;
  QCheckBox* download_ = nullptr;
  QWidget* warning_ = nullptr;
};
