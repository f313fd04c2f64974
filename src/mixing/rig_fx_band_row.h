#pragma once
// One band row of the filter editor: the band's number, its kind picker and
// its frequency, Q and gain fields. The gain field dims for kinds that do not
// use it but stays editable. Edits go to the owner's callbacks; the owner
// shows the stored band back through showBand. Main thread.
#include "engine/channel_fx.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QGraphicsOpacityEffect;
class IsoNumberField;

struct RigFXBandEdits {
  std::function<void(const std::string& kind)> type;
  std::function<void(float)> freq;
  std::function<void(float)> q;
  std::function<void(float)> gain;
};

class RigFXBandRow : public QWidget {
  Q_OBJECT
 public:
  RigFXBandRow(int band, RigFXBandEdits edits, QWidget* parent = nullptr);

  void showBand(const TALVENFilterSpec& band);

  QComboBox* kindPicker() const { return kind_; }
  IsoNumberField* freqField() const { return freq_; }
  IsoNumberField* qField() const { return q_; }
  IsoNumberField* gainField() const { return gain_; }
  // The gain field's opacity: 1 where the kind uses the gain, else 0.25.
  qreal gainOpacity() const;

 protected:
  void paintEvent(class QPaintEvent* event) override;

 private:
  void applyTexts();

  RigFXBandEdits edits_;
  QLabel* number_;
  QComboBox* kind_;
  IsoNumberField* freq_;
  IsoNumberField* q_;
  IsoNumberField* gain_;
  QGraphicsOpacityEffect* gainOpacity_;
  bool on_ = false;
};
