#pragma once
// The physics monitor's table: a header row of column titles over a scrolled
// list of readout rows (object, distance, gain, Doppler, delay, room). Rows
// are drawn, not built as widgets, so that a tick over a thousand tracks only
// replaces their texts. Main thread.
#include "scene3d/physics_monitor_cells.h"

#include <QWidget>

#include <vector>

class QScrollArea;

class PhysicsTable : public QWidget {
  Q_OBJECT
 public:
  explicit PhysicsTable(QWidget* parent = nullptr);

  void setRows(std::vector<physmon::RowLook> rows);
  const std::vector<physmon::RowLook>& rows() const;
  // The columns' widths and where the first column starts, in points.
  static constexpr int columnWidths[6] = {140, 95, 85, 95, 85, 70};
  static constexpr int paddingX = 16;
  static constexpr int rowHeight = 24;

 private:
  class Header;
  class Rows;
  Rows* rows_;
  QScrollArea* scroll_;
};
