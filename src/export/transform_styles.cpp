#include "export/transform_styles.h"

#include "app/view_styling.h"

#include <QResizeEvent>

namespace transformstyle {

QColor secondary() { return withOpacity(Qt::white, 0.6); }
QColor orange() { return QColor::fromRgb(255, 149, 0); }
QColor red() { return QColor::fromRgb(255, 59, 48); }

}  // namespace transformstyle

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  elide();
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void MiddleElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width())); }
