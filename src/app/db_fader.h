#pragma once
// An upright fader that edits a linear gain linearly in dB between dbMin and
// dbMax, with a column of dB ticks that a double click jumps to and a "−∞"
// mark at the bottom. Gains go to onChange (0 at or below -60 dB); the caller
// gives the stored gain back through setValue. Main thread only.
#include <QColor>
#include <QWidget>
#include <functional>
#include <vector>

class IsoSlider;

class TALVENDBFader : public QWidget {
  Q_OBJECT
 public:
  TALVENDBFader(float value, const QColor& tint, double height, std::function<void(float)> onChange, float dbMin,
                float dbMax, std::vector<float> ticks, QWidget* parent = nullptr);

  void setValue(float gain);
  IsoSlider* slider() const { return slider_; }
  QWidget* tickColumn() const { return ticks_; }
  // A tick's text: "0", "+6", "-12" (its value cut toward zero).
  static QString tickText(float tick);

 private:
  IsoSlider* slider_;
  QWidget* ticks_;
};
