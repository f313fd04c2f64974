#pragma once
// One stem group's row in the DJ centre panel's lanes card: its name over the
// counts of its objects on deck A and deck B, a meter of how loud the group
// plays on each deck (A from the left, B from the right, each up to half the
// width) and the slider of the group's own crossfade point. An empty group is
// dimmed and its slider disabled; a group the model has no lane for shows the
// slider at 0.5, no bars, and its slider changes nothing. Main thread only.
#include "dj/dj_deck.h"

#include <QWidget>

class DJModel;
class IsoSliderDetent;
class QLabel;
class TALVENDJEngine;

// The lane meter: a faint capsule track with deck A's bar from the left and
// deck B's from the right.
class DJLaneMeter final : public QWidget {
  Q_OBJECT
 public:
  explicit DJLaneMeter(QWidget* parent = nullptr);
  void setGains(float gainA, float gainB);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float gainA_ = 0;
  float gainB_ = 0;
};

class DJLaneRow final : public QWidget {
  Q_OBJECT
 public:
  // The engine counts the group's objects on each deck.
  DJLaneRow(DJModel& model, const TALVENDJEngine& engine, DJGroup group, QWidget* parent = nullptr);

  // Reads the model and the counts again.
  void refresh();

 private:
  void applyStyle();

  DJModel& model_;
  const TALVENDJEngine& engine_;
  DJGroup group_;
  QWidget* labelColumn_;
  QLabel* name_;
  QLabel* counts_;
  DJLaneMeter* meter_;
  IsoSliderDetent* slider_;
};
