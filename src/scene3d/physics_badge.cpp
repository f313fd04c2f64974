/*
 * Paints the badge and keeps it in step with the bypass, the room and the physics preset. A click
 * only asks for the opposite bypass; the new look comes through follow(), which the hub's and the
 * project's signals run. Painting reads the bypass and the theme afresh, so a theme change needs
 * no more than a repaint.
 */
#include "scene3d/physics_badge.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "mixer/physics.h"
#include "project/edit_project.h"
#include "scene3d/space_monitor_hub.h"
#include "scene3d/space_symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kInsetX = 7, kInsetY = 3, kSymbol = 9, kGap = 4;

QFont badgeFont() { return monospacedFont(9, QFont::DemiBold); }
}  // namespace

TALVENPhysicsBadge::TALVENPhysicsBadge(SpaceMonitorHub& hub, EditProject& edit, ThemeManager& themes, QWidget* parent)
    : QAbstractButton(parent), hub_(hub), edit_(edit), themes_(themes) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  followLanguage(*this, [this] {
    setText(localized(QStringLiteral("phys_badge")));
    // sizeHint() measures the text, so a new language can change the width the layout has to give.
    updateGeometry();
  });
  connect(this, &QAbstractButton::clicked, this, [this] { setPhysicsBypass(!hub_.physBypass()); });
  connect(&hub_, &SpaceMonitorHub::physBypassChanged, this, &TALVENPhysicsBadge::follow);
  connect(&edit_, &EditProject::worldShapeChanged, this, &TALVENPhysicsBadge::follow);
  connect(&edit_, &EditProject::worldPhysicsChanged, this, &TALVENPhysicsBadge::follow);
  connect(&themes_, &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
  // The tooltip is a translated text as well, and follow() is what sets it.
  followLanguage(*this, [this] { follow(); });
}

bool TALVENPhysicsBadge::physicsActive() const { return !hub_.physBypass(); }

QColor TALVENPhysicsBadge::tint() const {
  return themeColor(themes_.theme(), physicsActive() ? QStringLiteral("warn") : QStringLiteral("textDim"));
}

void TALVENPhysicsBadge::follow() {
  setVisible(!edit_.worldShape().empty() && edit_.worldPhysics() != "off");
  setToolTip(localized(physicsActive() ? QStringLiteral("phys_badge_hint_on") : QStringLiteral("phys_badge_hint_off")));
  update();
}

QSize TALVENPhysicsBadge::sizeHint() const {
  const QFontMetrics metrics(badgeFont());
  // Must match the widths used in paintEvent(): a text 40 pixels wide gives 9 + 4 + 40 = 53, and
  // 67 with both insets.
  const int content = kSymbol + kGap + metrics.horizontalAdvance(text());
  return {content + 2 * kInsetX, std::max(metrics.height(), kSymbol) + 2 * kInsetY};
}

void TALVENPhysicsBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = tint();
  // A pen 1 pixel wide is centred on its path, so the half-pixel inset keeps the whole outline
  // inside the widget.
  const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = capsule.height() / 2;
  QColor outline = c;
  outline.setAlphaF(physicsActive() ? 0.8f : 0.4f);
  p.setPen(QPen(outline, 1));
  p.setBrush(themeColor(themes_.theme(), QStringLiteral("surface")));
  p.drawRoundedRect(capsule, radius, radius);

  QFont font = badgeFont();
  font.setStrikeOut(!physicsActive());
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(text());
  const int contentWidth = kSymbol + kGap + textWidth;
  // Extra width is split evenly: content of 53 in a badge of 87 starts at 17.
  const qreal left = (width() - contentWidth) / 2.0;
  p.drawPixmap(QPointF(left, (height() - kSymbol) / 2.0), spaceSymbol(QStringLiteral("atom"), kSymbol, c, devicePixelRatioF()));
  p.setFont(font);
  p.setPen(c);
  const QRectF textRect(left + kSymbol + kGap, 0, textWidth, height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}
