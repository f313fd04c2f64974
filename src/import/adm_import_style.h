#pragma once
// The colours and text sizes of the import windows: the desktop's named
// colours (as a dark window shows them) and the secondary text colour. Main
// thread only.
#include "import/adm_import_rules.h"

#include <QColor>

class QWidget;

namespace admstyle {

// Text styles in points.
inline constexpr int kCaption = 11;
inline constexpr int kHeadline = 13;
inline constexpr int kColumnHeader = 10;

// The desktop's colour of the name; `secondary` is the widget's text at 60 %.
QColor colour(ADMColour name, const QWidget& widget);
QColor secondary(const QWidget& widget);

}  // namespace admstyle
