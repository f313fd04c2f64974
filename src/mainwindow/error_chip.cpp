/*
 * Mirrors the project's last error: a change signal leads to follow, a click clears the error in
 * the project, and the text is read afresh for measuring and painting.
 */
#include "mainwindow/error_chip.h"

#include "app/chip_painting.h"
#include "app/view_fonts.h"
#include "project/edit_project.h"

#include <QMouseEvent>
#include <QPainter>

ErrorChip::ErrorChip(EditProject& edit, QWidget* parent) : QWidget(parent), edit_(edit) {
  setObjectName(QStringLiteral("errorChip"));
  setFont(pointFont(12));
  setCursor(Qt::PointingHandCursor);
  connect(&edit_, &EditProject::lastErrorChanged, this, &ErrorChip::follow);
  // Nobody can be connected to changed() yet, so the holder has to place the chip once itself.
  follow();
}

QString ErrorChip::text() const { return edit_.lastError().value_or(QString()); }

QSize ErrorChip::sizeHint() const { return chipSize(font(), text()); }

QSize ErrorChip::sizeWithin(int width) const { return chipSize(font(), text(), width); }

void ErrorChip::follow() {
  setVisible(edit_.lastError().has_value());
  updateGeometry();
  update();
  // Sent last, so the holder measures the chip with its new visibility and text.
  Q_EMIT changed();
}

void ErrorChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintChip(painter, rect(), text());
}

void ErrorChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) edit_.clearLastError();
}
