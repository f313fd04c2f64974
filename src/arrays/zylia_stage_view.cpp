#include "arrays/zylia_stage_view.h"

#include "app/theme_manager.h"
#include "arrays/array_geometry.h"
#include "arrays/zylia.h"
#include "core/localized_text.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr double kScale = 0.3, kTilt = 0.28;
constexpr float kFloorY = 1.35f, kFloorRadius = 1.15f, kFrontFrom = 0.55f, kFrontTo = 1.1f, kFrontText = 1.28f;
constexpr int kFloorSegments = 48;
constexpr double kDotDepth = 1.8, kDotBase = 3;
constexpr double kDepthOpacity = 0.27, kBackOpacity = 0.45;
constexpr int kCaptionPixels = 11;

QColor withOpacity(QColor colour, double opacity) {
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

void centredText(QPainter& painter, QPointF at, const QString& text) {
  painter.drawText(QRectF(at.x() - 100, at.y() - 20, 200, 40), Qt::AlignCenter, text);
}

}  // namespace

ZyliaStageView::ZyliaStageView(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(260);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void ZyliaStageView::setTurn(double yaw, double pitch, double roll) {
  yaw_ = yaw;
  pitch_ = pitch;
  roll_ = roll;
  update();
}

void ZyliaStageView::paintEvent(QPaintEvent*) {
  const double w = width(), h = height();
  const double r = std::min(w, h) * kScale;
  const double cx = w / 2, cy = h / 2;
  const auto screen = [&](double x, double y, double z) { return QPointF(cx + r * x, cy - r * y + kTilt * r * z); };
  const QColor secondary = themeColor(QStringLiteral("textDim"));
  const QColor primary = palette().color(QPalette::WindowText);  // the window's own text colour
  const QColor accent = themeColor(QStringLiteral("accent"));
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont caption = font();
  caption.setPixelSize(kCaptionPixels);
  painter.setFont(caption);
  const auto stroke = [&](const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
  };

  const double gy = cy + kFloorY * r;
  QPainterPath ring(QPointF(cx + kFloorRadius * r, gy));
  for (int k = 1; k <= kFloorSegments; ++k) {
    const double t = double(k) / kFloorSegments * 2 * std::numbers::pi;
    ring.lineTo(cx + kFloorRadius * r * std::cos(t), gy + kFloorRadius * r * std::sin(t) * kTilt);
  }
  stroke(withOpacity(secondary, 0.35), 1);
  painter.drawPath(ring);
  stroke(withOpacity(secondary, 0.6), 1.5);
  painter.drawLine(QPointF(cx, gy + kFrontFrom * r * kTilt), QPointF(cx, gy + kFrontTo * r * kTilt));
  painter.setPen(secondary);
  centredText(painter, QPointF(cx, gy + kFrontText * r * kTilt), talvenLocalized(QStringLiteral("zyl_front")));

  const TALVENTurnedPoint stand = turnArrayPoint(0, -kFloorY, 0, yaw_, pitch_, roll_);
  stroke(secondary, 3);
  painter.drawLine(QPointF(cx, cy), screen(float(stand.x), float(stand.y), float(stand.z)));
  stroke(withOpacity(secondary, 0.3), 1);
  painter.drawEllipse(QPointF(cx, cy), r, r);

  const std::vector<TALVENPosition> capsules = TALVENZylia::positions(yaw_, pitch_, roll_, 1);
  for (size_t i = 0; i < capsules.size(); ++i) {
    const TALVENPosition& p = capsules[i];
    const QPointF at = screen(p.x, p.y, p.z);
    const double dot = kDotDepth * p.z + kDotBase;
    const QColor depthTone = withOpacity(secondary, (p.z + 1) * kDepthOpacity + kBackOpacity);
    if (i == 1) {
      stroke(accent, 1.5);
      painter.drawEllipse(at, dot + 3, dot + 3);
      painter.setPen(Qt::NoPen);
      painter.setBrush(accent);
      painter.drawEllipse(at, dot, dot);
      QFont bold = caption;
      bold.setBold(true);
      painter.setFont(bold);
      painter.setPen(primary);
      centredText(painter, at - QPointF(0, dot + 12), QStringLiteral("#2"));
      painter.setFont(caption);
    } else if (i == 0) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(depthTone);
      painter.drawRect(QRectF(at.x() - dot, at.y() - dot, 2 * dot, 2 * dot));
      painter.setPen(secondary);
      centredText(painter, at - QPointF(0, dot + 8), QStringLiteral("#1"));
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(depthTone);
      painter.drawEllipse(at, dot, dot);
    }
  }
}
