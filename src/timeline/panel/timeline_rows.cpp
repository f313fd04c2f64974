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

TimelineTrackRows::TimelineTrackRows(TimelinePanelModel& model, bool names, QWidget* parent)
    : QWidget(parent), model_(model), names_(names) {}

double TimelineTrackRows::rowsHeight() const {
  return static_cast<double>(model_.edit().tracks().size()) * timeline::trackRowHeight(model_.laneH());
}

void TimelineTrackRows::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const double rowH = timeline::trackRowHeight(model_.laneH());
  const EditTracks& tracks = model_.edit().tracks();
  const QRect exposed = event->rect();
  // Only the rows in the exposed band are drawn.
  const auto first = static_cast<size_t>(std::max(std::floor(exposed.top() / rowH), 0.0));
  const auto last = std::min(tracks.size(), static_cast<size_t>(std::ceil((exposed.bottom() + 1) / rowH)));
  const QColor line = themeColor(QStringLiteral("line"));
  const QColor text = themeColor(QStringLiteral("textPrimary"));
  for (size_t i = first; i < last; ++i) {
    const QRectF row(0, static_cast<double>(i) * rowH, width(), rowH);
    if (names_) {
      painter.setPen(text);
      painter.drawText(row.adjusted(10, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(tracks[i].name));
    }
    painter.setPen(line);
    painter.drawLine(QPointF(exposed.left(), row.bottom() - 0.5), QPointF(exposed.right() + 1, row.bottom() - 0.5));
  }
}
