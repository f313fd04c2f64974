#include "mainwindow/error_chip.h"

#include "app/view_fonts.h"
#include "project/edit_project.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kInsetX = 14, kInsetY = 8;
const QColor kOrange(255, 149, 0);
}  // namespace

ErrorChip::ErrorChip(EditProject& edit, QWidget* parent) : QWidget(parent), edit_(edit) {
  setObjectName(QStringLiteral("errorChip"));
  setFont(pointFont(12));
  setCursor(Qt::PointingHandCursor);
  connect(&edit_, &EditProject::lastErrorChanged, this, &ErrorChip::follow);
  follow();
}

QString ErrorChip::text() const { return edit_.lastError().value_or(QString()); }

QSize ErrorChip::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + 2 * kInsetX, metrics.height() + 2 * kInsetY};
}

void ErrorChip::follow() {
  setVisible(edit_.lastError().has_value());
  updateGeometry();
  update();
  Q_EMIT changed();
}

void ErrorChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kOrange);
  const qreal radius = height() / 2.0;
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  painter.setPen(Qt::black);
  painter.drawText(rect().adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY), Qt::AlignCenter, text());
}

void ErrorChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) edit_.clearLastError();
}
