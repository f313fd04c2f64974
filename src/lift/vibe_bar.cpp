/*
 * Builds a row of self-painted preset buttons behind a title. The presets are read once, in the
 * constructor, so a bar already on screen does not follow later changes to the library. A click
 * travels from the button's signal through a lambda to the owner's callback, and both widgets
 * paint translucent white over whatever lies behind them.
 */
#include "lift/vibe_bar.h"

#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "motion/pattern_strip.h"
#include "project/dist_preset_library.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadX = 10, kPadY = 5;

QColor vibeWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }

}  // namespace

TALVENVibeButton::TALVENVibeButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
  setText(name);
  setFont(monospacedFont(11));
  setCursor(Qt::PointingHandCursor);
}

// Follows the button's own font and text, so a width of 70 for the name asks for 90 with the
// padding on both sides.
QSize TALVENVibeButton::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text()) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void TALVENVibeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  // The half-pixel inset centres the 1-wide outline on whole pixels; on the bare rectangle its
  // outer half would be clipped and the rest blurred.
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(plate, vibeWhite(isDown() ? 0.16 : 0.08));
  painter.setPen(QPen(vibeWhite(0.12), 1));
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
  setTextColour(title, vibeWhite(0.5));
  row->addWidget(title, 0, Qt::AlignVCenter);

  // The wheel scrolls the row sideways, so a mouse reaches the presets beyond the window's edge.
  auto* strip = new ChipStrip(6, this);
  strip->setObjectName(QStringLiteral("vibeScroll"));
  for (const TALVENDistPreset& preset : allDistPresets()) {
    auto* button = new TALVENVibeButton(QString::fromStdString(preset.name), strip->widget());
    button->setObjectName(QString::fromStdString(preset.id));
    // The callback and the preset are captured by value, since the constructor's parameter and the
    // library's list may be gone by the time of a click. An empty callback makes the click do
    // nothing.
    connect(button, &QAbstractButton::clicked, this, [onApply, preset] {
      if (onApply) onApply(preset);
    });
    strip->addChip(button);
  }
  // The stretch of 1 gives the strip all the width the title leaves.
  row->addWidget(strip, 1);
}

void TALVENVibeBar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), withOpacity(Qt::white, 0.03)); }
