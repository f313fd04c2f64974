#pragma once
// One file slot of the reference-plus pane: its label upper-cased ("accent"
// for the own mix, "textDim" for the reference), the file's name on one line
// shortened in its middle, or the drop text while empty, and the choose
// button, on a "surface" plate outlined in "line"; the own mix's slot is
// outlined in "accent" at 0.45 once it holds a file. A file comes by the open
// panel (one audio file) or by a drop (its first item, whatever it is); either
// reaches `chosen`. Main thread only.
#include "tools/common/tool_pane_parts.h"

#include <QUrl>

class MiddleElidedLabel;
class QPushButton;

class RefPlusFileSlot : public ToolFileSlot {
  Q_OBJECT
 public:
  // own: the own mix's slot, highlighted.
  RefPlusFileSlot(const QString& labelKey, bool own, QWidget* parent = nullptr);

  // The file shown; empty: none.
  void showFile(const QUrl& file);
  bool holdsFile() const { return !file_.isEmpty(); }
  // The file's name, or the drop text.
  QString shownText() const;
  QPushButton& chooseButton() const { return *choose_; }

 private:
  void showName();

  QUrl file_;
  MiddleElidedLabel* name_;
  QPushButton* choose_;
};
