#include "timeline/clips/clip_row.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QPainter>

TimelineClipRow::TimelineClipRow(TimelinePanelModel& model, std::string trackId, QWidget* parent)
    : QWidget(parent), model_(model), trackId_(std::move(trackId)) {}

void TimelineClipRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), withOpacity(Qt::white, 0.015));
  painter.fillRect(QRectF(0, height() - 1, width(), 1), themeColor(QStringLiteral("line")));
}
