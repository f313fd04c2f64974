/*
 * Couples a vertical slider that works in dB with a column of clickable ticks, while the outside
 * world sees linear gain. Values coming in are converted to dB for the slider, and slider moves
 * and tick picks are converted back before they reach the same callback. The tick column computes
 * its geometry in one place for painting and for hit testing, so a click always meets what is
 * drawn.
 */
#include "app/db_fader.h"

#include "app/control_style.h"
#include "app/view_fonts.h"
#include "app/iso_slider.h"
#include "app/meter_math.h"
#include "core/number_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

namespace {

constexpr int kBoxWidth = 28, kFaderColumnWidth = 26;
constexpr qreal kFaderTickWidth = 4, kFaderTickHeight = 1, kFaderTickGap = 3;



// The tick column: each tick's number and line at its height, double-clickable.
class TickColumn : public QWidget {
 public:
  TickColumn(float dbMin, float dbMax, std::vector<float> ticks, std::function<void(float)> pick, QWidget* parent)
      : QWidget(parent), dbMin_(dbMin), dbMax_(dbMax), ticks_(std::move(ticks)), pick_(std::move(pick)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (float tick : ticks_) {
      // An infinite or NaN tick has no usable height; the hit test skips the same ticks.
      if (!std::isfinite(tick)) continue;
      const Group g = group(tick);
      painter.setFont(g.font);
      painter.setPen(g.textColour);
      painter.drawText(g.text, Qt::AlignCenter, TALVENDBFader::tickText(tick));
      painter.fillRect(g.line, g.lineColour);
    }
    const QFont font = monospacedFont(7);
    const QFontMetricsF metrics(font);
    const QString infinity = QStringLiteral("\u2212\u221E");
    const QSizeF size(metrics.horizontalAdvance(infinity), metrics.height());
    painter.setFont(font);
    painter.setPen(whiteAt(0.3f));
    // The mark is centred two pixels left of the middle, like the ticks, and two pixels above the
    // bottom edge, so the lower part of its text box lies outside the widget.
    painter.drawText(QRectF(QPointF(width() / 2.0 - 2 - size.width() / 2, height() - 2 - size.height() / 2), size),
                     Qt::AlignCenter, infinity);
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The last drawn group lies on top.
    for (auto it = ticks_.rbegin(); it != ticks_.rend(); ++it) {
      if (!std::isfinite(*it) || !group(*it).whole.contains(event->position())) continue;
      // Called without a test, so pick_ must hold a function; the fader passes an empty one when
      // it has no callback.
      pick_(dbToGain(*it));
      return;
    }
    QWidget::mouseDoubleClickEvent(event);
  }

 private:
  struct Group {
    QFont font;
    QColor textColour, lineColour;
    QRectF text, line, whole;
  };

  Group group(float tick) const {
    const bool zero = tick == 0;
    // The 0 dB tick stands out by a larger font and a higher opacity.
    Group g{monospacedFont(zero ? 8 : 7), whiteAt(zero ? 0.6f : 0.3f), whiteAt(zero ? 0.5f : 0.3f), {}, {}, {}};
    const QFontMetricsF metrics(g.font);
    const qreal textWidth = metrics.horizontalAdvance(TALVENDBFader::tickText(tick));
    const qreal groupWidth = textWidth + kFaderTickGap + kFaderTickWidth;
    const qreal h = height();
    // Not clamped: a tick outside the range lies outside the column. With no
    // range at all every tick stands at the bottom.
    const float span = dbMax_ - dbMin_;
    // The y axis points down, so the share of the range is taken off the height: from -60 to 12 dB
    // at height 180, tick 0 gives 180 - 60/72 * 180 = 30.
    const qreal y = h - (span > 0 ? qreal((tick - dbMin_) / span) : 0.0) * h;
    const qreal left = width() / 2.0 - 2 - groupWidth / 2;
    g.text = QRectF(left, y - metrics.height() / 2, textWidth, metrics.height());
    g.line = QRectF(left + textWidth + kFaderTickGap, y - kFaderTickHeight / 2, kFaderTickWidth, kFaderTickHeight);
    g.whole = QRectF(left, g.text.top(), groupWidth, g.text.height());
    return g;
  }

  float dbMin_, dbMax_;
  std::vector<float> ticks_;
  std::function<void(float)> pick_;
};

}  // namespace

QString TALVENDBFader::tickText(float tick) {
  // Keeps the cast below within the range of long long, which ends near 9.22e18. The negated form
  // also turns NaN away, as every comparison with it is false.
  if (!(std::fabs(tick) < 9.2e18f)) return {};  // no whole number to write
  const std::string whole = formatC("%lld", static_cast<long long>(std::trunc(tick)));
  // The sign follows the uncut tick: 6.7 gives "+6", -12.9 gives "-12" and 0.5 gives "+0".
  return QString::fromStdString(tick > 0 ? "+" + whole : whole);
}

TALVENDBFader::TALVENDBFader(float value, const QColor& tint, double height, std::function<void(float)> onChange,
                             float dbMin, float dbMax, std::vector<float> ticks, QWidget* parent)
    : QWidget(parent) {
  const int h = static_cast<int>(std::ceil(height));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the caller gives the fader its length
  auto send = [onChange](float db) {
    if (onChange) onChange(dbToGain(db));
  };
  slider_ = new IsoSlider(gainToDb(value), {dbMin, dbMax}, tint, send, Qt::Vertical, this);
  slider_->setFixedSize(kBoxWidth, h);
  ticks_ = new TickColumn(dbMin, dbMax, std::move(ticks), onChange ? onChange : [](float) {}, this);
  ticks_->setFixedSize(kFaderColumnWidth, h);
  row->addWidget(slider_, 0, Qt::AlignVCenter);
  row->addWidget(ticks_, 0, Qt::AlignVCenter);
}

void TALVENDBFader::setValue(float gain) { slider_->setValue(gainToDb(gain)); }
