#include "motion/pattern_strip.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

ChipStrip::ChipStrip(int spacing, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(this);
  content->setAutoFillBackground(false);
  row_ = new QHBoxLayout(content);
  row_->setContentsMargins(0, 1, 0, 1);
  row_->setSpacing(spacing);
  row_->addStretch(1);
  setWidget(content);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChipStrip::addChip(QWidget* chip) {
  row_->insertWidget(row_->count() - 1, chip, 0, Qt::AlignVCenter);
  setFixedHeight(widget()->sizeHint().height());
}

void ChipStrip::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
  event->accept();
}

RoundedPanel::RoundedPanel(const QString& fillRole, qreal radius, QWidget* parent)
    : QWidget(parent), fillRole_(fillRole), radius_(radius) {
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void RoundedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(themeColor(fillRole_));
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

ThinDivider::ThinDivider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void ThinDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), withOpacity(themeColor(QStringLiteral("textPrimary")), 0.2));
}
