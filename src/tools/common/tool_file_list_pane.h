#pragma once
// The frame of a tool pane that works on a list of files (or, like the null
// test, on files it takes in slots of its own): the parts stacked as ToolPane
// stacks them, from the header (the title "<prefix>_title" over
// "<prefix>_sub", the pane's counters or badge trailing) to the bottom bar.
// A pane that takes files adds the drop zone where its parts want it; files
// and folders dropped anywhere on the pane, or picked with the zone's or the
// bar's pick button ("<prefix>_pick"), reach the pane's intake. Main thread
// only.
#include "tools/common/tool_pane.h"

class QPushButton;
class ToolBottomBar;
class ToolDropZone;
class ToolPaneHeader;
class ToolStatusLine;

class ToolFileListPane : public ToolPane {
  Q_OBJECT
 public:
  // name: the object name "<name>Pane"; keyPrefix: the texts named above.
  ToolFileListPane(const QString& name, const QString& keyPrefix, QWidget* parent = nullptr);

 protected:
  ToolPaneHeader& header() const { return *header_; }
  // The drop zone under the symbol (the texts "<prefix>_drop", "<prefix>_drop_hint"),
  // taking the room its neighbours leave; drops and picks go to intake from now on.
  ToolDropZone* addDropZone(const QString& symbol, std::span<const std::string_view> extensions, ToolIntake intake);
  // The running job's line (ToolStatusLine), with or without its progress.
  ToolStatusLine* addStatusLine(bool withProgress = true);
  // The bottom bar, the last part.
  ToolBottomBar* addBar();
  // The bar's button "<prefix>_pick", opening the pick panel.
  QPushButton* addPickButton(ToolBottomBar& bar);

 private:
  QString keyPrefix_;
  ToolPaneHeader* header_;
};
