#pragma once
// The heat map window's content: a top view of the active speaker rig in which
// every speaker glows with the energy of its output channel, either as it is
// now (with a short peak hold) or summed since the last reset, drawn as soft
// circles or as an interpolated field. It follows the hub's output levels;
// nothing decays between reports. Main thread only.
#include "scene3d/heat_map.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class SpaceMonitorHub;

class HeatmapView : public QWidget {
  Q_OBJECT
 public:
  explicit HeatmapView(SpaceMonitorHub& hub, QWidget* parent = nullptr);

  const HeatmapState& state() const { return state_; }
  HeatmapMode mode() const { return mode_; }
  HeatmapStyle style() const { return style_; }
  void setMode(HeatmapMode mode);
  void setStyle(HeatmapStyle style);
  // Empties the accumulated energy (the reset button of mode "accum").
  void resetAccum();

  // The segments and the reset button, for clicks.
  QAbstractButton* modeButton(HeatmapMode mode) const;
  QAbstractButton* styleButton(HeatmapStyle style) const;
  QAbstractButton* resetButton() const { return reset_; }
  QWidget* canvas() const { return canvas_; }

  // Draws the map over (0, 0, width, height) of the painter's device.
  void paintMap(QPainter& painter, double width, double height) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTexts();
  void takeLevels();

  SpaceMonitorHub& hub_;
  HeatmapState state_;
  HeatmapMode mode_ = HeatmapMode::rt;
  HeatmapStyle style_ = HeatmapStyle::circles;
  QLabel* title_;
  QAbstractButton* rt_;
  QAbstractButton* accum_;
  QAbstractButton* circles_;
  QAbstractButton* fields_;
  QAbstractButton* reset_;
  QWidget* canvas_;
};
