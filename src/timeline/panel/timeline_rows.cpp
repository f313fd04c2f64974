#include "timeline/panel/timeline_rows.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "project/edit_project.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QPaintEvent>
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

void TimelineStripViewport::place(double contentWidth, double hOffset) {
  content_->setGeometry(static_cast<int>(std::lround(hOffset)), 0, static_cast<int>(std::ceil(contentWidth)),
                        height());
}

TimelineNameRow::TimelineNameRow(TimelinePanelModel& model, std::string trackId, QWidget* parent)
    : QWidget(parent), model_(model), trackId_(std::move(trackId)) {}

void TimelineNameRow::paintEvent(QPaintEvent*) {
  const std::optional<size_t> index = model_.edit().trackIndex(trackId_);
  if (!index) return;
  QPainter painter(this);
  painter.setPen(themeColor(QStringLiteral("textPrimary")));
  painter.drawText(QRectF(rect()).adjusted(10, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(model_.edit().tracks()[*index].name));
  painter.fillRect(QRectF(0, height() - 1, width(), 1), themeColor(QStringLiteral("line")));
}
