#pragma once
// One deck's control panel in the DJ tab: what is loaded (header over the
// overview waveform, the drop target for packages), the detail waveform, the
// transport row with the tempo readout, hot cues and loops, the channel strip,
// the ball colour row and the morph card. It holds no deck state: it shows the
// model's deck of its slot and hands every action to the model. Only "play",
// the gain and the morph act on the sound; the other buttons reach
// DJModel::onTransport and nothing else. Main thread only.
#include "dj/deck_drop_target.h"
#include "dj/dj_deck.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <string>

class DJChannelStrip;
class DJChip;
class DJModel;
class DJMorphCard;
class DJWaveform;
class QLabel;

class DJDeckPanel final : public QWidget {
  Q_OBJECT
 public:
  // mirrored: the DJ tab's layout flag for the right-hand deck; it changes nothing here.
  DJDeckPanel(DJModel& model, DJSlot slot, const QColor& tint, bool mirrored, DJDropServices services,
              QWidget* parent = nullptr);

  bool mirrored() const { return mirrored_; }

  // "%02X%02X%02X" of the sRGB components × 255, truncated.
  static QString hexFromColor(const QColor& colour);
  // The filter readout: the text of "dj_filter_off" below the snap, else "HP n%" or "LP n%".
  static QString filterText(float value);

 private:
  QWidget* headerBlock(DJDropServices services);
  QWidget* transportRow();
  QWidget* cueLoopRow();
  QWidget* vizRow();
  void chooseColour();
  void showDeck();

  DJModel& model_;
  DJSlot slot_;
  QColor tint_;
  bool mirrored_;
  DJChip* badge_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* artist_ = nullptr;
  QLabel* refusal_ = nullptr;  // why the last load into the deck was refused
  DJChip* format_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* remaining_ = nullptr;
  DJWaveform* overview_ = nullptr;
  DJWaveform* detail_ = nullptr;
  std::array<DJChip*, 4> textButtons_{};  // cue, nudge back, nudge forward, sync
  DJChip* play_ = nullptr;
  QLabel* tempo_ = nullptr;
  QLabel* bpm_ = nullptr;
  std::array<DJChip*, 4> hotCues_{};
  std::array<DJChip*, 4> loops_{};
  std::array<QLabel*, 3> rowLabels_{};  // hot cue, loop, bars
  QLabel* vizIcon_ = nullptr;
  std::array<DJChip*, 3> vizModes_{};
  DJChip* pump_ = nullptr;
  DJChip* colourWell_ = nullptr;
  DJChannelStrip* strip_ = nullptr;
  DJMorphCard* morph_ = nullptr;
};
