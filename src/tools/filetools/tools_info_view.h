#pragma once
// The Tools tab's overview page ("info"): a header, the flow of nine tools in
// a sideways strip, a card per tool, an aside with three more (the rig card
// marked as coming later), a closing section and the privacy note. Read-only;
// nothing on it reacts to clicks. Main thread only.
#include "tools/filetools/info_page.h"

class ToolsInfoView : public InfoPage {
  Q_OBJECT
 public:
  explicit ToolsInfoView(QWidget* parent = nullptr);
};
