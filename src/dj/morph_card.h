#pragma once
// A DJ deck panel's morph card: the current shape's name, the 16 shape buttons
// in two rows of 8, and the amount slider, whose every change stores the
// amount, moves the deck's objects and tells onMorph. Main thread only.
#include "dj/dj_deck.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <string>

class DJChip;
class DJModel;
class IsoSlider;
class QLabel;
class TALVENVoiceMixer;

class DJMorphCard final : public QWidget {
  Q_OBJECT
 public:
  // mixer: where the deck's objects are moved.
  DJMorphCard(DJModel& model, DJSlot slot, const QColor& tint, TALVENVoiceMixer& mixer,
              QWidget* parent = nullptr);

  void showDeck(const DJDeck& deck);
  // The amount slider's handler: store, move the objects, tell onMorph.
  void morphAmountChanged(float amount);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyStyle();

  DJModel& model_;
  DJSlot slot_;
  QColor tint_;
  TALVENVoiceMixer& mixer_;
  QLabel* title_;
  QLabel* shape_;
  std::array<DJChip*, 16> buttons_{};
  QLabel* amountLabel_;
  IsoSlider* amount_;
  QLabel* percent_;
};
