/*
 * Paints one of three pictures from the optional features it holds: a turning wheel while there
 * are none, a cross when their activity is at or below the silence limit, else six bars. The
 * picture is worked out from the features at each paint and not stored, so setFeatures only keeps
 * the value and asks for a repaint. New features, showing and hiding all pass through
 * updateSpinner, which decides whether the wheel's timer runs.
 */
#include "stems/stem_mini_bars.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "import/adm_import_style.h"
#include "stems/stem_import_rules.h"
#include "stems/stem_symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace {

constexpr int kSpokes = 8;
constexpr int kSpinnerSize = 16;
constexpr int kCrossSize = 13;

}  // namespace

StemMiniBars::StemMiniBars(QWidget* parent) : TALVENStemCell(parent), spin_(new QTimer(this)) {
  // 1000 / 8 gives 125 ms a step, so the wheel turns once a second.
  spin_->setInterval(1000 / kSpokes);
  connect(spin_, &QTimer::timeout, this, [this] {
    spinStep_ = (spinStep_ + 1) % kSpokes;
    update();
  });
}

void StemMiniBars::setFeatures(const std::optional<TLVStemFeatures>& features) {
  features_ = features;
  updateSpinner();
  update();
}

StemMiniBars::Mode StemMiniBars::mode() const {
  if (!features_) return Mode::spinner;
  if (features_->activity <= kStemSilentActivity) return Mode::silent;
  return Mode::bars;
}

// Without features all six rectangles stay empty. Since y runs downward, a bar's top is the frame
// less its height; bar 2 starts at x = 2 × (7 + 3) = 20.
std::array<QRectF, 6> StemMiniBars::barRects() const {
  std::array<QRectF, 6> rects{};
  if (!features_) return rects;
  const std::array<double, 6> fractions = stemBarFractions(*features_);
  const double frame = height();
  for (size_t i = 0; i < rects.size(); ++i) {
    const double h = stemBarHeight(frame, fractions[i]);
    rects[i] = QRectF(double(i) * (kBarWidth + kBarGap), frame - h, kBarWidth, h);
  }
  return rects;
}

void StemMiniBars::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (mode()) {
    case Mode::spinner: {
      // A small indeterminate wheel, left-aligned and centred vertically.
      const QPointF centre(kSpinnerSize / 2.0, height() / 2.0);
      const QColor ink = palette().color(QPalette::WindowText);
      for (int i = 0; i < kSpokes; ++i) {
        const double angle = 2 * std::numbers::pi * i / kSpokes;
        // Steps since the bright head passed spoke i; adding kSpokes keeps the remainder from
        // going negative. At spinStep_ 1, spoke 1 has age 0 and full opacity, spoke 2 has age 7
        // and 1 − 0.8 × 7 / 8 = 0.3.
        const int age = (spinStep_ - i + kSpokes) % kSpokes;
        painter.setPen(QPen(withOpacity(ink, 1.0 - 0.8 * age / kSpokes), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Puts spoke 0 at the top and lets the index run clockwise.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * 3.5, centre + direction * 7.0);
      }
      return;
    }
    case Mode::silent: {
      const QPixmap cross =
          stemSymbol(QStringLiteral("xmark"), kCrossSize, admstyle::colour(ADMColour::red, *this), devicePixelRatioF());
      painter.drawPixmap(QPointF(0, (height() - kCrossSize) / 2.0), cross);
      return;
    }
    case Mode::bars: break;
  }
  const QColor accent = themeColor(QStringLiteral("accent"));
  const QColor orange = admstyle::colour(ADMColour::orange, *this);
  painter.setPen(Qt::NoPen);
  const std::array<QRectF, 6> rects = barRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    painter.setBrush(i == 2 ? orange : accent);
    painter.drawRoundedRect(rects[i], 1, 1);
  }
}

void StemMiniBars::showEvent(QShowEvent* event) {
  TALVENStemCell::showEvent(event);
  updateSpinner();
}

void StemMiniBars::hideEvent(QHideEvent* event) {
  TALVENStemCell::hideEvent(event);
  updateSpinner();
}

void StemMiniBars::updateSpinner() {
  // The wheel turns only while it shows.
  const bool turning = !features_ && isVisible();
  // Starting an active timer again would restart its interval, so a running wheel is left alone.
  if (turning && !spin_->isActive()) spin_->start();
  if (!turning) spin_->stop();
}
