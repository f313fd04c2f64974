/*
 * Paints the timeline's plain fills and shifts the ruler and strip content inside fixed-height
 * viewports, relying on Qt to clip children to their parent.
 */
#include "timeline/panel/timeline_rows.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "timeline/panel/timeline_geometry.h"

#include <QPainter>
#include <cmath>

TimelineFill::TimelineFill(QString role, double whiteOpacity, QWidget* parent)
    : QWidget(parent), role_(std::move(role)), whiteOpacity_(whiteOpacity) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimelineFill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), role_.isEmpty() ? withOpacity(Qt::white, whiteOpacity_) : themeColor(role_));
}

TimelineStripViewport::TimelineStripViewport(QWidget* parent) : QWidget(parent), content_(new QWidget(this)) {
  setFixedHeight(static_cast<int>(timeline::kRulerH));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// hOffset is the negated scroll position: scrolled by 300.4, the content sits at x -300. The width
// rounds up to keep a last part pixel.
void TimelineStripViewport::place(double contentWidth, double hOffset) {
  content_->setGeometry(static_cast<int>(std::lround(hOffset)), 0, static_cast<int>(std::ceil(contentWidth)),
                        height());
}
