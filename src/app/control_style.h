#pragma once
// The fixed colour the shared controls have in common: white at an opacity.
#include <QColor>

QColor whiteAt(float opacity);
