/*
 * Paints a live level as a horizontal bar. While the widget is shown a timer stores a fresh
 * reading and asks for a repaint; painting uses only the stored value and does not call the
 * reader.
 */
#include "inspector/level_bar.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "inspector/level_rules.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

LevelBar::LevelBar(std::function<float()> level, QWidget* parent) : QWidget(parent), read_(std::move(level)) {
  setObjectName(QStringLiteral("levelBar"));
  setFixedHeight(7);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  timer_.setInterval(1000 / 30);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &LevelBar::tick);
}

void LevelBar::tick() {
  // An empty function counts as level 0.
  level_ = read_ ? read_() : 0.0f;
  update();
}

void LevelBar::showEvent(QShowEvent*) {
  // Reading before the timer starts keeps the first frame from showing the level of the last time
  // the bar was visible.
  tick();
  timer_.start();
}

void LevelBar::hideEvent(QHideEvent*) { timer_.stop(); }

void LevelBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const qreal radius = height() / 2.0;
  painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  // A level that is not a number draws nothing.
  const float share = std::isnan(level_) ? 0.0f : std::clamp(level_, 0.0f, 1.0f);
  if (share <= 0) return;
  // The colour follows the unclamped level: 1.4 fills the width and is drawn as "warn".
  painter.setBrush(themeColor(QLatin1String(levelColorRole(level_))));
  painter.drawRoundedRect(QRectF(0, 0, width() * share, height()), radius, radius);
}
