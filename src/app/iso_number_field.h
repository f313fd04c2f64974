#pragma once
// A captioned number field that hands a typed value, unclamped, to onCommit;
// the caller gives the stored value back through setValue. Shows two decimals.
// Main thread only.
#include <QWidget>
#include <functional>

class ValueField;

class IsoNumberField : public QWidget {
  Q_OBJECT
 public:
  // label: shown as given (not a localisation key).
  IsoNumberField(const QString& label, float value, std::function<void(float)> onCommit, QWidget* parent = nullptr);

  void setValue(float value);
  ValueField* field() const { return field_; }

 private:
  void commit();
  void applyTheme();

  float value_;
  std::function<void(float)> onCommit_;
  class QLabel* caption_;
  ValueField* field_;
};
