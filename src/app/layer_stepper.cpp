/*
 * Paints a level from 0 to 4 and, on a click, offers the following one to the caller. A press does
 * not change step_; the button looks different only after setStep, which also renews the tooltip.
 * The fill, the ink and the choice of symbol all follow from step_ when painting.
 */
#include "app/layer_stepper.h"

#include "app/control_symbol.h"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace {
constexpr int kSteps = 5;
constexpr int kStepperSymbolSize = 12;
constexpr int kStepperInset = 6;
constexpr qreal kStepperCorner = 6;
}  // namespace

TALVENLayerStepper::TALVENLayerStepper(int step, const QColor& tint, const QString& symbol, const QString& help,
                                       std::function<void(int)> store, std::function<void(double)> apply,
                                       QWidget* parent)
    : QAbstractButton(parent),
      step_(step),
      tint_(tint),
      symbol_(symbol),
      help_(help),
      store_(std::move(store)),
      apply_(std::move(apply)) {
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this, &TALVENLayerStepper::press);
  setStep(step);
}

QSize TALVENLayerStepper::sizeHint() const { return {kStepperSymbolSize + 2 * kStepperInset, kStepperSymbolSize + 2 * kStepperInset}; }

void TALVENLayerStepper::setStep(int step) {
  step_ = step;
  setToolTip(help_ + QStringLiteral("  ") + QString::number(step_ * 25) + QStringLiteral(" %"));
  update();
}

void TALVENLayerStepper::setHelp(const QString& help) {
  help_ = help;
  setStep(step_);
}

void TALVENLayerStepper::press() {
  // Wraps from full to off: step 4 gives 5 % 5 = 0. The result is held locally, so apply_ gets the
  // matching fraction even if store_ calls setStep at once.
  const int next = (step_ + 1) % kSteps;
  if (store_) store_(next);
  if (apply_) apply_(next * 0.25);
}

void TALVENLayerStepper::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool on = step_ > 0;
  QColor fill = on ? tint_ : QColor(255, 255, 255);
  // Even the lowest level stays visible: step 1 gives 0.1875 + 0.25 = 0.4375, and step 4 reaches
  // exactly 1.
  fill.setAlphaF(on ? std::min(1.0f, static_cast<float>(step_ * 0.25 * 0.75 + 0.25)) : 0.08f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), kStepperCorner, kStepperCorner);
  QColor ink = on ? QColor(0, 0, 0) : QColor(255, 255, 255);
  if (!on) ink.setAlphaF(0.6f);
  const QString symbol = on ? symbol_ + QStringLiteral(".fill") : symbol_;
  // The inset centres the symbol, as the fixed size is 12 + 2 × 6 = 24 pixels.
  painter.drawPixmap(QPoint(kStepperInset, kStepperInset), controlSymbol(symbol, kStepperSymbolSize, ink, devicePixelRatioF()));
}
