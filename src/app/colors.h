#pragma once
// Colours of spatial objects and automation lanes from the user's palettes,
// black or white text for a coloured background, the swatches of the colour
// grid and the two trail colours of the 3D scene. Main thread only (they read
// the settings and the track colour table).
#include <QColor>
#include <QList>
#include <QString>

// The object palette of the settings, in order.
QList<QColor> objectPaletteColors();
// The palette colour of an object number counted from 1, wrapping both ways (0 is the last).
QColor objectPaletteColor(int number);
// The object's own colour from the track colour table, else its palette colour.
QColor objectColor(const QString& id, int number);
// The lane palette's colour for "x", "y", "z" and "vol"; other lanes share the last.
QColor laneColor(const QString& lane);

// A translucent colour as it shows over an opaque one.
QColor compositeOver(const QColor& top, const QColor& below);
// The WCAG contrast ratio of two opaque colours, 1 to 21 (text should reach 4.5).
double contrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever has the higher contrast ratio to the background.
QColor contrastTextColor(const QColor& background);

// The grid swatch of a column (0–23, the hue) and row (0–3), as "#RRGGBB".
QString hueVariantHex(int column, int row);

const QColor& ghostTrailColor();
const QColor& previewTrailColor();
