#pragma once
// The middle row of a DJ deck panel: tempo (fader and range), EQ and filter
// (three detent sliders, the filter with its snap to off and its readout) and
// gain (fader and the deck's level meter); the tempo's pitch lock and motion
// sync chips are a piece of their own that the panel places (lockChips), so
// that the strip stays as low as its faders. The continuous controls go
// through DJModel::setParam; only "gain" reaches the sound. The range and the
// chips change the deck record through the model. Main thread only.
#include "dj/dj_deck.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <string>

class DJChip;
class DJModel;
class FaderVertical;
class IsoSliderDetent;
class MeterBar;
class QLabel;

class DJChannelStrip final : public QWidget {
  Q_OBJECT
 public:
  DJChannelStrip(DJModel& model, DJSlot slot, const QColor& tint, QWidget* parent = nullptr);

  // Shows the deck's values.
  void showDeck(const DJDeck& deck);
  // The pitch lock and motion sync chips, one above the other; the panel lays them out.
  QWidget* lockChips() const { return locks_; }

 private:
  QWidget* tempoColumn();
  QWidget* eqColumn();
  QWidget* gainColumn();
  void applyStyle();

  DJModel& model_;
  DJSlot slot_;
  QColor tint_;
  FaderVertical* tempo_ = nullptr;
  std::array<DJChip*, 3> ranges_{};
  QWidget* locks_ = nullptr;
  DJChip* pitchLock_ = nullptr;
  DJChip* motionSync_ = nullptr;
  std::array<IsoSliderDetent*, 3> bands_{};
  IsoSliderDetent* filter_ = nullptr;
  QLabel* filterText_ = nullptr;
  FaderVertical* gain_ = nullptr;
  MeterBar* meter_ = nullptr;
  std::array<QLabel*, 6> labels_{};
};
