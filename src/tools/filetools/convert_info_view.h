#pragma once
// The Convert tab's overview page ("info"): a header, the flow of its four
// panes sharing the width, a card per pane, the table of five formats (their
// labels verbatim in a 54-wide column) and the privacy note. Read-only.
// Main thread only.
#include "tools/filetools/info_page.h"

class ConvertInfoView : public InfoPage {
  Q_OBJECT
 public:
  explicit ConvertInfoView(QWidget* parent = nullptr);
};
