#pragma once
// A named symbol drawn in one colour: the desktop theme's icon of the same
// meaning where the theme has one, else the program's own drawing. The row
// chips and the shared controls each keep a table of their symbols and draw
// them through this. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

#include <span>

struct SymbolSource {
  const char* symbol;
  const char* themeIcon;   // freedesktop name; empty where the standard has none
  const char* ownDrawing;  // resource path of an SVG
};

// size × size device-independent pixels at the pixel ratio; a transparent
// pixmap for a symbol not in the table.
QPixmap tintedSymbol(std::span<const SymbolSource> sources, const QString& symbol, int size, const QColor& color,
                     qreal pixelRatio);
