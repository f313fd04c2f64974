#pragma once
// The DJ tab's centre column: the master section, the crossfader with its
// curve buttons, and the lanes card with one row per stem group. It keeps no
// state of its own: it shows the DJ model and hands every change to it.
// Main thread only.
#include "dj/detent_marker.h"
#include "dj/master_section.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class DJLaneRow;
class DJModel;
class IsoSliderDetent;
class QAbstractButton;
class TALVENDJEngine;

// What the panel reads besides the model: the engine that counts each group's
// objects, and the master section's sources.
struct DJCenterServices {
  const TALVENDJEngine& engine;
  DJMasterSources master;
};

class DJCenterPanel final : public QWidget {
  Q_OBJECT
 public:
  // A null ticker drives the crossfader's glide by the program's timer.
  DJCenterPanel(DJModel& model, DJCenterServices services, std::unique_ptr<DetentTicker> ticker = nullptr,
                QWidget* parent = nullptr);

  // Writes the curve into the model and does nothing else: the sound follows at the next mix.
  void selectCurve(const std::string& curve);

 private:
  QWidget* crossfaderBlock(std::unique_ptr<DetentTicker> ticker);
  QWidget* lanesCard();
  void showCrossfader();
  void showCurve();
  void showLanes();

  DJModel& model_;
  DJCenterServices services_;
  IsoSliderDetent* crossfader_ = nullptr;
  std::vector<QAbstractButton*> curveButtons_;
  std::vector<DJLaneRow*> laneRows_;
};
