#pragma once
// The Tools tab's page for the rig calibration that comes later (and for any
// pane id the bar does not list): what it will measure, on three cards marked
// "soon", a section on stereo setups and a closing note. Read-only.
// Main thread only.
#include "tools/filetools/info_page.h"

class RigPreviewPage : public InfoPage {
  Q_OBJECT
 public:
  explicit RigPreviewPage(QWidget* parent = nullptr);
};
