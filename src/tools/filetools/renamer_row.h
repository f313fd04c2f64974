#pragma once
// One line of the renamer's table: the confidence dot and the old name (the
// reason as its tooltip), the role picker ("no role" first, then the
// dictionary's roles), the learn button (disabled without role), and the
// status symbol with the planned name. A line shows one row and is updated in
// place when the row changes, so typing in the pattern does not rebuild the
// table. Main thread only.
#include "tools/filetools/rename_rows.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class MiddleElidedLabel;
class QComboBox;
class QToolButton;
class ToolSymbolLabel;

// "fail" without role, "ok" from 0.85, "warn" from 0.5, else "fail".
QString renamerConfidenceRole(const TLVRenameRow& row);
// "done", "error", "collision" or "" (no symbol).
QString renamerRowStatus(const TLVRenameRow& row);

// The table's columns: old name, role, learn; the new name takes the rest.
inline constexpr int kRenamerOldWidth = 230;
inline constexpr int kRenamerRoleWidth = 150;
inline constexpr int kRenamerLearnWidth = 28;

class RenamerRowView : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(const QUuid& id, const std::string& role)> chooseRole;
    std::function<void(const QUuid& id)> learn;
  };
  RenamerRowView(Actions actions, QWidget* parent = nullptr);
  // Shows the row; colours and texts are taken now (the table is built anew when the theme or language changes).
  void showRow(const TLVRenameRow& row, const std::vector<std::string>& roles);
  const QUuid& id() const { return id_; }

 private:
  Actions actions_;
  QUuid id_;
  std::vector<std::string> shownRoles_;
  std::optional<bool> teachable_;
  QWidget* dot_;
  MiddleElidedLabel* old_;
  QComboBox* role_;
  QToolButton* learn_;
  ToolSymbolLabel* status_;
  MiddleElidedLabel* new_;
};
