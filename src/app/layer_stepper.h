#pragma once
// A one-button control that steps a level through off, 25 %, 50 %, 75 % and
// 100 % and reports each new level as a fraction. The caller owns the level:
// a press hands the next step to `store` and its fraction to `apply`, and the
// caller gives the stored step back through setStep. Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <functional>

class TALVENLayerStepper : public QAbstractButton {
  Q_OBJECT
 public:
  // symbol: the name of a control symbol; its filled variant (".fill") shows
  // while the step is above 0. help: the tooltip, followed by the level.
  TALVENLayerStepper(int step, const QColor& tint, const QString& symbol, const QString& help,
                     std::function<void(int)> store, std::function<void(double)> apply, QWidget* parent = nullptr);

  void setStep(int step);
  // Another tooltip text (after a change of language).
  void setHelp(const QString& help);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void press();

  int step_;
  QColor tint_;
  QString symbol_;
  QString help_;
  std::function<void(int)> store_;
  std::function<void(double)> apply_;
};
