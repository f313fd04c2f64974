#pragma once
// The symbols of the path editor's library column, action bar and status line
// ("plus", "tray.and.arrow.down", "tray.and.arrow.up", "square.and.arrow.up",
// "square.and.arrow.down", "play.circle", "stop.circle", "waveform.badge.plus",
// "point.topleft.down.curvedto.point.bottomright.up", "info.circle"): the
// desktop theme's icon where one exists, else the program's own drawing, in
// one colour, size × size device-independent pixels. Main thread only.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

QPixmap pathEditorSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
// The symbol as a button's icon (faded by the style while the button is disabled).
QIcon pathEditorIcon(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
