/*
 * Gives one window a dark look by combining a fixed palette with the Fusion style. The palette is
 * built afresh on each call, while the style object is created once and shared. The palette
 * reaches the children by inheritance, but the style has to be set on each of them.
 */
#include "app/dark_appearance.h"

#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

QPalette darkPalette() {
  QPalette p;
  const QColor window(0x1e, 0x1f, 0x22), base(0x16, 0x17, 0x19), text(0xe6, 0xe6, 0xe8);
  const QColor button(0x2b, 0x2d, 0x31), highlight(0x3d, 0x7e, 0xd6), dim(0x80, 0x82, 0x88);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, button);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, dim);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, button.lighter(130));
  p.setColor(QPalette::Midlight, button.lighter(115));
  p.setColor(QPalette::Mid, button.darker(120));
  p.setColor(QPalette::Dark, base.darker(120));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, highlight.lighter(120));
  // Must follow the calls above: setColor without a group writes all groups and would overwrite
  // these dimmed disabled texts.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, dim);
  return p;
}

void applyDarkAppearance(QWidget* window) {
  // A style set on a widget does not reach its children, so every widget of the
  // window gets it. One Fusion instance serves all windows for the process.
  static QStyle* const fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  const QPalette palette = darkPalette();
  window->setStyle(fusion);
  window->setPalette(palette);
  // Without this, a window embedded as a plain child would let its parent's background show
  // through.
  window->setAutoFillBackground(true);
  // findChildren searches all levels, but sees only the widgets that exist at this moment.
  for (QWidget* child : window->findChildren<QWidget*>()) child->setStyle(fusion);
}
