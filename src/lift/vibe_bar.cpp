#include "lift/vibe_bar.h"

#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "project/dist_preset_library.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace {

constexpr int kPadX = 10, kPadY = 5;

QColor white(qreal opacity) { return withOpacity(Qt::white, opacity); }

}  // namespace

TALVENVibeButton::TALVENVibeButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
  setText(name);
  setFont(monospacedFont(11));
  setCursor(Qt::PointingHandCursor);
}

QSize TALVENVibeButton::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void TALVENVibeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(plate, white(isDown() ? 0.16 : 0.08));
  painter.setPen(QPen(white(0.12), 1));
  painter.drawPath(plate);
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

TALVENVibeBar::TALVENVibeBar(ApplyAction onApply, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vibeBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(6);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("vibe.title"));
  title->setFont(monospacedFont(10));
  localizeText(*title, QStringLiteral("vibe.title"));
  setTextColour(title, white(0.5));
  row->addWidget(title, 0, Qt::AlignVCenter);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("vibeScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  auto* buttons = new QHBoxLayout(strip);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(6);
  for (const TALVENDistPreset& preset : allDistPresets()) {
    auto* button = new TALVENVibeButton(QString::fromStdString(preset.name), strip);
    button->setObjectName(QString::fromStdString(preset.id));
    connect(button, &QAbstractButton::clicked, this, [onApply, preset] {
      if (onApply) onApply(preset);
    });
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  scroll->setWidget(strip);
  scroll->setFixedHeight(strip->sizeHint().height());
  row->addWidget(scroll, 1);
}

void TALVENVibeBar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), withOpacity(Qt::white, 0.03)); }
