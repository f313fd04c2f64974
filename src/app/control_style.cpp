/*
 * Makes white whose alpha is the given opacity, from 0 to 1.
 */
#include "app/control_style.h"

QColor whiteAt(float opacity) {
  QColor colour(255, 255, 255);
  colour.setAlphaF(opacity);
  return colour;
}
