#pragma once
// The distribution editor's top view of the room: the ring with its cross and
// labels, the current preset's zones as dashed circles, the listener, and the
// dots of the chosen test items where the preset places them. It redraws when
// the store's current preset or the test mode changes; it takes no pointer
// input. Main thread only.
#include "lift/dist_editor_rules.h"

#include <QWidget>

#include <string>

class TALVENDistributionStore;

class DistCanvas : public QWidget {
  Q_OBJECT

 public:
  DistCanvas(TALVENDistributionStore& store, QWidget* parent = nullptr);

  void setTestMode(const std::string& mode);
  // The room inside the 16-point margin, in the canvas's coordinates.
  DistCanvasGeometry roomGeometry() const;
  // What the canvas draws now, in its coordinates.
  std::vector<DistZoneCircle> zoneCircles() const;
  std::vector<DistItemDot> itemDots() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TALVENDistributionStore& store_;
  std::string mode_;
};
