/*
 * Turns the rules' colour names into the colours the import widgets paint with. The named ones are
 * fixed values, while the secondary one follows the widget's palette and has to be asked for again
 * when that changes.
 */
#include "import/adm_import_style.h"

#include "app/view_styling.h"

#include <QPalette>
#include <QWidget>

namespace admstyle {

QColor secondary(const QWidget& widget) { return withOpacity(widget.palette().color(QPalette::WindowText), 0.6); }

QColor colour(ADMColour name, const QWidget& widget) {
  switch (name) {
    case ADMColour::purple: return QColor(191, 90, 242);
    case ADMColour::red: return QColor(255, 69, 58);
    case ADMColour::pink: return QColor(255, 55, 95);
    case ADMColour::blue: return QColor(10, 132, 255);
    case ADMColour::green: return QColor(48, 209, 88);
    case ADMColour::yellow: return QColor(255, 214, 10);
    case ADMColour::mint: return QColor(99, 230, 226);
    case ADMColour::teal: return QColor(64, 200, 224);
    case ADMColour::orange: return QColor(255, 159, 10);
    case ADMColour::gray: return QColor(152, 152, 157);
    // Leaves the switch instead of returning, so the palette colour below also answers for a value
    // outside the enumeration.
    case ADMColour::secondary: break;
  }
  return secondary(widget);
}

}  // namespace admstyle
