/*
 * Draws an envelope as three balance lanes above an energy band, with a playhead on top. The
 * costly part goes into a cached picture, and setting that picture to null is the signal to draw
 * it again: a new envelope, a resize and a restyle each do so, and the next paint rebuilds it. A
 * timer that runs while the strip is shown does no more than ask for a repaint, and each paint
 * asks the playhead source for the current time. Clicks leave as a fraction of the width, so the
 * strip itself knows nothing of seeking.
 */
#include "player/envelope_strip.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Columns lie one after another in a flat array, this many values each. Values 0 to 5 are the
// pairs of the three lanes, in the order of the labels below.
constexpr int kValues = TALVENEnvelope::valuesPerColumn;
constexpr int kEnergy = 6;                       // the column's value drawn as energy
constexpr float kMinPair = 0.001f;               // a pair this quiet has no balance
constexpr float kMinWeight = 0.15f;              // a quiet column still shows its balance this much
constexpr std::array<const char*, 4> kLabels = {"L·R", "B·F", "D·U", "rms"};

}  // namespace

double envelopePlayheadFraction(double time_s, double duration_s) {
  // The negated test also catches a duration that is not a number. With 120 s, a time of 30 s
  // gives 0.25 and 150 s stays at 1.
  if (!(duration_s > 0) || std::isnan(time_s)) return 0.0;
  return std::clamp(time_s / duration_s, 0.0, 1.0);
}

double envelopeBalance(float first, float second) {
  const float sum = first + second;
  // The pair 0.2 and 0.6 gives 0.4 / 0.8 = 0.5, towards the second value. The threshold also keeps
  // the division away from zero.
  return sum > kMinPair ? static_cast<double>((second - first) / sum) : 0.0;
}

double envelopeTapFraction(double x, double width) { return x / std::max(width, 1.0); }

TALVENEnvelopeStrip::TALVENEnvelopeStrip(TLVEnvelope env, bool measured, SeekAction onSeek, PlayheadSource playhead,
                                         QWidget* parent)
    : QWidget(parent), env_(std::move(env)), measured_(measured), onSeek_(std::move(onSeek)),
      playhead_(std::move(playhead)) {
  redraw_.setTimerType(Qt::PreciseTimer);
  redraw_.setInterval(kRedrawMs);
  connect(&redraw_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  localizeToolTip(*this, measured_ ? QStringLiteral("env_measured") : QStringLiteral("env_derived"));
  keepStyled(*this, [this] { bands_ = QPixmap(); });
}

void TALVENEnvelopeStrip::setEnvelope(TLVEnvelope env) {
  env_ = std::move(env);
  // Without this the next paint would show the old bands under the new envelope's playhead.
  bands_ = QPixmap();
  update();
}

void TALVENEnvelopeStrip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  redraw_.start();
}

void TALVENEnvelopeStrip::hideEvent(QHideEvent* event) {
  redraw_.stop();
  QWidget::hideEvent(event);
}

void TALVENEnvelopeStrip::resizeEvent(QResizeEvent* event) {
  bands_ = QPixmap();
  QWidget::resizeEvent(event);
}

void TALVENEnvelopeStrip::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the strip before release is no tap. A release at x = 50 on a strip
  // 200 wide reports 0.25.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onSeek_)
    onSeek_(envelopeTapFraction(event->position().x(), width()));
  QWidget::mouseReleaseEvent(event);
}

void TALVENEnvelopeStrip::paintEvent(QPaintEvent*) {
  const double w = width(), h = height();
  QPainter p(this);
  const qreal ratio = p.device()->devicePixelRatioF();
  // The ratio changes when the window moves to a screen of another density. The picture is made in
  // device pixels, so 300 × 80 points at ratio 2 take 600 × 160 pixels.
  if (bands_.isNull() || bands_.devicePixelRatio() != ratio) {
    bands_ = QPixmap((QSizeF(w, h) * ratio).toSize());
    bands_.setDevicePixelRatio(ratio);
    bands_.fill(Qt::transparent);
    drawBands(w, h);
  }
  p.drawPixmap(0, 0, bands_);
  // An envelope without a full column shows the background and labels but no playhead.
  const int64_t n = std::min<int64_t>(env_.columns, static_cast<int64_t>(env_.v.size()) / kValues);
  if (n < 1) return;
  const Playhead now = playhead_ ? playhead_() : Playhead{};
  const double x = envelopePlayheadFraction(now.time_s, now.duration_s) * w;
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(themeColor(QStringLiteral("textPrimary")), 1.0));
  p.drawLine(QPointF(x, 0), QPointF(x, h));
}

void TALVENEnvelopeStrip::drawBands(double w, double h) {
  QPainter p(&bands_);
  p.setRenderHint(QPainter::Antialiasing);
  const double b = h * 0.25;

  QPainterPath background;
  background.addRoundedRect(QRectF(0, 0, w, h), 6, 6);
  p.fillPath(background, themeColor(QStringLiteral("surface")));

  // Energy (w × the columns' spread) and the balance lanes over it.
  // The number of columns is trusted no further than the values there are.
  const int64_t n = std::min<int64_t>(env_.columns, static_cast<int64_t>(env_.v.size()) / kValues);
  if (n >= 1) {
    const double cw = w / static_cast<double>(n);
    const float* v = env_.v.data();
    QPainterPath energy(QPointF(0, h));
    // Each column's point sits at its left edge and rises from the bottom by its energy, a value
    // of 1 filling the band. In a strip 80 high, 0.5 lies at y = 80 − 0.5 × 20 = 70.
    for (int64_t i = 0; i < n; ++i) energy.lineTo(cw * static_cast<double>(i), h - v[kValues * i + kEnergy] * b);
    energy.lineTo(w, h);
    energy.setFillRule(Qt::WindingFill);
    p.fillPath(energy, withOpacity(themeColor(QStringLiteral("accent")), 0.35));

    const QPen centrePen(themeColor(QStringLiteral("line")), 0.5);
    const QPen lanePen(themeColor(QStringLiteral("glow")), 1.0);
    for (int lane = 0; lane < 3; ++lane) {
      // For a strip 80 high the centres are 10, 30 and 50; the fourth band is left to the energy.
      const double centre = b * 0.5 + lane * b;
      p.setPen(centrePen);
      p.drawLine(QPointF(0, centre), QPointF(w, centre));
      QPainterPath balance;
      for (int64_t j = 0; j < n; ++j) {
        const float* column = v + kValues * j;
        const double weight = std::max(column[kEnergy], kMinWeight);
        const QPointF point(cw * 0.5 + cw * static_cast<double>(j),
                            centre - (b * 0.5 - 1) * envelopeBalance(column[2 * lane], column[2 * lane + 1]) * weight);
        if (j == 0)
          balance.moveTo(point);
        else
          balance.lineTo(point);
      }
      p.strokePath(balance, lanePen);
    }
  }

  // The lanes' names, each centred in its band, 3 points in from the left.
  p.setFont(monospacedFont(7));
  p.setPen(themeColor(QStringLiteral("textDim")));
  for (size_t i = 0; i < kLabels.size(); ++i)
    p.drawText(QRectF(3, b * static_cast<double>(i), w, b), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(kLabels[i]));
}
