#pragma once
// A captioned slider row with a typed value field and a reset button. Every
// new value (slider, typed, reset) goes to onChange, typed ones clamped to the
// range; the caller gives the stored value back through setValue. Main thread
// only.
#include "app/value_range.h"

#include <QColor>
#include <QWidget>
#include <functional>

class IsoSlider;
class QToolButton;
class ValueField;

class EditableSliderRow : public QWidget {
  Q_OBJECT
 public:
  // label: shown as given (not a localisation key); decimals: digits after the
  // point in the field.
  EditableSliderRow(const QString& label, float value, ClosedRange<float> range, float defaultValue,
                    const QColor& tint, int decimals, std::function<void(float)> onChange, QWidget* parent = nullptr);

  void setValue(float value);

  ValueField* field() const { return field_; }
  IsoSlider* slider() const { return slider_; }
  QToolButton* resetButton() const { return reset_; }

 private:
  void commit();

  float value_;
  ClosedRange<float> range_;
  int decimals_;
  std::function<void(float)> onChange_;
  ValueField* field_;
  IsoSlider* slider_;
  QToolButton* reset_;
};
