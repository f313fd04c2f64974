#pragma once
// One file slot of the null test pane: its letter, the file's name (one line,
// shortened in its middle) or the drop text while empty, and the choose
// button, on a "surface" plate outlined in "line" while empty and in "accent"
// once it holds a file. A file comes by the open panel or by a drop (the
// first file of several); either reaches `chosen`. Main thread only.
#include "tools/common/tool_pane_parts.h"

#include <QUrl>

class MiddleElidedLabel;
class QPushButton;

class NullTestSlot : public ToolFileSlot {
  Q_OBJECT
 public:
  NullTestSlot(const QString& letter, QWidget* parent = nullptr);

  // The file shown; empty: none.
  void showFile(const QUrl& file);
  bool holdsFile() const { return !file_.isEmpty(); }
  QPushButton& chooseButton() const { return *choose_; }

 private:
  QUrl file_;
  MiddleElidedLabel* name_;
  QLabel* dropHere_;
  QPushButton* choose_;
};
