/*
 * Recolours one window by editing a copy of its palette and setting it back, which keeps the other
 * colour roles.
 */
#include "lift/lift_window_look.h"

#include "app/view_styling.h"

#include <QPalette>
#include <QWidget>

void setLiftWindowColours(QWidget& window, const QColor& background) {
  QPalette colours = window.palette();
  colours.setColor(QPalette::Window, background);
  colours.setColor(QPalette::WindowText, kLiftWindowText);
  colours.setColor(QPalette::ButtonText, kLiftWindowText);
  // Must follow the line above, which sets ButtonText for the disabled group too.
  colours.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(kLiftWindowText, 0.35));
  window.setPalette(colours);
  window.setAutoFillBackground(true);
}
