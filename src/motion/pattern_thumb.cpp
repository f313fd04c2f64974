#include "motion/pattern_thumb.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "project/stateful_pattern.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr int kSamples = 160;
// The simulation runs 20 s at 30 steps a second and 120 beats a minute; the
// first 4 s let the generator settle, then every third step is kept.
constexpr int kSimSteps = 600;
constexpr int kWarmUp = 120;
constexpr int kKeepEvery = 3;
constexpr float kSimStep = 1.0f / 30.0f;
constexpr double kMargin = 5;
// An axis moving less than this counts as still when the view is chosen.
constexpr float kStillSpan = 0.05f;

PatternParams thumbParams(float dir) {
  PatternParams p;
  p.radius = 1;
  p.height = 0;
  p.dir = dir == 0 ? 1.0f : dir;
  p.a = 3;
  p.b = 2;
  return p;  // no offsets or tilts, stretch 1: the rest of the defaults
}

std::vector<TALVENPosition> sampleCurve(std::string_view id, float dir) {
  const TALVENResolvedPattern resolved = resolvePattern(id, thumbParams(dir));
  std::vector<TALVENPosition> points;
  points.reserve(kSamples);
  if (isStatefulPattern(resolved.id)) {
    PatternState state;  // fresh, with the fixed seed
    for (int i = 0; i < kSimSteps; ++i) {
      const auto beatIndex = static_cast<int64_t>(static_cast<float>(i) * kSimStep * 2.0f);
      const TALVENPosition at = stepStatefulPattern(resolved.id, state, beatIndex, kSimStep, 1.0f);
      if (i >= kWarmUp && (i - kWarmUp) % kKeepEvery == 0) points.push_back(at);
    }
    return points;
  }
  for (int i = 0; i < kSamples; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kSamples - 1);
    const float phase = dir == 0 ? 1.0f - std::abs(2.0f * t - 1.0f) : t;
    points.push_back(evaluatePattern(resolved.id, resolved.params, phase));
  }
  return points;
}

float span(const std::vector<TALVENPosition>& points, float TALVENPosition::*axis) {
  const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                            [axis](const TALVENPosition& l, const TALVENPosition& r) { return l.*axis < r.*axis; });
  return (*hi).*axis - (*lo).*axis;
}

// The horizontal and vertical value of every point.
std::vector<QPointF> flatView(const std::vector<TALVENPosition>& points) {
  const float sx = span(points, &TALVENPosition::x);
  const float sy = span(points, &TALVENPosition::y);
  const float sz = span(points, &TALVENPosition::z);
  const int moving = int(sx > kStillSpan) + int(sy > kStillSpan) + int(sz > kStillSpan);
  std::vector<QPointF> view;
  view.reserve(points.size());
  if (moving >= 2) {
    // A flat curve in the floor plane is seen from above, one in the x-y plane from the front.
    const bool front = sz < kStillSpan && sy > kStillSpan;
    for (const TALVENPosition& p : points) view.emplace_back(p.x, front ? p.y : p.z);
    return view;
  }
  // A movement along one line is drawn over the cycle.
  float TALVENPosition::*axis = &TALVENPosition::x;
  if (sy > sx && sy > sz)
    axis = &TALVENPosition::y;
  else if (sz > sx)
    axis = &TALVENPosition::z;
  const double last = double(points.size() - 1);
  for (size_t k = 0; k < points.size(); ++k) view.emplace_back(double(k) / last, points[k].*axis);
  return view;
}

}  // namespace

PatternThumb::PatternThumb(std::string id, float dir, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), dir_(dir) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

std::vector<QPointF> PatternThumb::curvePoints(std::string_view id, float dir, double width, double height) {
  const std::vector<TALVENPosition> curve = sampleCurve(id, dir);
  if (curve.size() < 2) return {};
  std::vector<QPointF> points = flatView(curve);
  double minH = points.front().x(), maxH = minH, minV = points.front().y(), maxV = minV;
  for (const QPointF& p : points) {
    minH = std::min(minH, p.x());
    maxH = std::max(maxH, p.x());
    minV = std::min(minV, p.y());
    maxV = std::max(maxV, p.y());
  }
  const double spanH = std::max(maxH - minH, 0.001);
  const double spanV = std::max(maxV - minV, 0.001);
  const double scale = std::min((width - 2 * kMargin) / spanH, (height - 2 * kMargin) / spanV);
  const double cH = minH + spanH / 2;
  const double cV = minV + spanV / 2;
  for (QPointF& p : points) p = QPointF(width / 2 + scale * (p.x() - cH), height / 2 - scale * (p.y() - cV));
  return points;
}

QPainterPath PatternThumb::polyline(const std::vector<QPointF>& points) {
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  return path;
}

void PatternThumb::paintEvent(QPaintEvent*) {
  const std::vector<QPointF> points = curvePoints(id_, dir_, width(), height());
  if (points.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  const QColor accent = themeColor(QStringLiteral("accent"));
  QPen whole(withOpacity(accent, 0.45), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  whole.setMiterLimit(10);
  p.setPen(whole);
  p.drawPath(polyline(points));
  // The head of the cycle shows where the movement starts and where it goes.
  const size_t head = std::max<size_t>(points.size() / 5, 2);
  QPen strong(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
  strong.setMiterLimit(10);
  p.setPen(strong);
  p.drawPath(polyline(std::vector<QPointF>(points.begin(), points.begin() + std::ptrdiff_t(head))));
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawEllipse(points.front(), 1.75, 1.75);
}
