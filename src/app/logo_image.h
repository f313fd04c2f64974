#pragma once
// The application's logo, drawn from its vector image. Main thread only.
#include <QPixmap>

// The logo fitted into a square of side × side device-independent pixels.
QPixmap talvenLogoPixmap(int side, qreal devicePixelRatio);
