/*
 * Each function changes and returns its own copy of a base font, so the application's and the
 * system's fonts stay as they are; sized does the step both base fonts share.
 */
#include "app/view_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {

QFont sized(QFont font, int points, QFont::Weight weight) {
  font.setPixelSize(points);
  font.setWeight(weight);
  return font;
}

}  // namespace

QFont pointFont(int points, QFont::Weight weight) { return sized(QGuiApplication::font(), points, weight); }

QFont monospacedFont(int points, QFont::Weight weight) {
  return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), points, weight);
}

QFont letterSpaced(QFont font, qreal points) {
  font.setLetterSpacing(QFont::AbsoluteSpacing, points);
  return font;
}
