#pragma once
// The middle section of the export settings sheet for each kind: the
// controls of the format's settings, bound to the hub's window state or to the
// export settings in the user defaults, and the rows that follow them.
// refresh() shows the values as they stand now. Main thread only.
#include <QString>

#include <functional>

class ExportHubModel;
class QWidget;

struct ExportSheetSectionView {
  QWidget* widget = nullptr;
  std::function<void()> refresh;
};

ExportSheetSectionView makeExportSheetSection(ExportHubModel& model, const QString& kind);
