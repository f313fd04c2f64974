/*
 * Picks colours by looking them up in the user's settings or by computing them. Palette texts are
 * read anew on each call and go through the scanning hex reader, so a changed setting shows at the
 * next call and a malformed entry still yields a colour. Contrast and compositing work on RGB
 * copies of their arguments, and the text colour choice rests on the contrast ratio.
 */
#include "app/colors.h"

#include "app/color_hex.h"
#include "core/player_state.h"
#include "core/prefs.h"

#include <algorithm>
#include <cmath>

QList<QColor> objectPaletteColors() {
  QList<QColor> colours;
  for (const QString& text : TALVENPrefs::shared().objectPalette()) colours.append(nsColorFromHex(text));
  return colours;
}

QColor objectPaletteColor(int number) {
  const QList<QColor> colours = objectPaletteColors();
  const int count = int(colours.size());
  // The second modulo brings negative remainders back into range: with 8 colours, number 0 gives
  // (-1 + 8) % 8 = 7 and number 9 gives 0. The palette must not be empty, since count is the
  // divisor.
  return colours.at(((number - 1) % count + count) % count);
}

QColor objectColor(const QString& id, int number) {
  const auto own = trackColors.find(id.toStdString());
  // An entry with an empty text counts as no colour of its own and falls through to the palette.
  if (own != trackColors.end() && !own->second.empty()) return nsColorFromHex(QString::fromStdString(own->second));
  return objectPaletteColor(number);
}

QColor laneColor(const QString& lane) {
  static const QMap<QString, int> laneIndex{{"x", 0}, {"y", 1}, {"z", 2}, {"vol", 3}};
  const QStringList palette = TALVENPrefs::shared().lanePalette();
  // A palette shorter than four is met by its last entry: with two colours, "y", "z" and "vol" all
  // use index 1. At least one entry is required.
  const int index = std::min(laneIndex.value(lane, 3), int(palette.size()) - 1);
  return nsColorFromHex(palette.at(index));
}

namespace {

// WCAG relative luminance: the sRGB channels made linear, weighted by ITU-R BT.709.
double relativeLuminance(const QColor& colour) {
  const QColor c = colour.toRgb();
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

QColor compositeOver(const QColor& top, const QColor& below) {
  const QColor t = top.toRgb(), b = below.toRgb();
  const float alpha = t.alphaF();
  // The result is opaque, because fromRgbF defaults alpha to 1; the alpha of the lower colour is
  // not used.
  return QColor::fromRgbF(t.redF() * alpha + b.redF() * (1 - alpha), t.greenF() * alpha + b.greenF() * (1 - alpha),
                          t.blueF() * alpha + b.blueF() * (1 - alpha));
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // Taking max and min makes the argument order irrelevant. White and black give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor contrastTextColor(const QColor& background) {
  const QColor black(Qt::black), white(Qt::white);
  return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QString hueVariantHex(int column, int row) {
  struct Shade {
    float saturation;
    float brightness;
  };
  static constexpr Shade kRows[] = {{0.55f, 0.96f}, {0.75f, 0.86f}, {0.85f, 0.66f}, {0.85f, 0.46f}};
  // The row is clamped but the column is not, so the caller keeps it within 0 to 23. Column 0, row
  // 0 gives 244.8 and 110.16 before rounding, hence "#F56E6E".
  const Shade shade = kRows[std::clamp(row, 0, 3)];
  const QColor c = QColor::fromHsvF(float(column) / 24.0f, shade.saturation, shade.brightness).toRgb();
  const auto byte = [](float v) { return int(std::lround(double(v) * 255.0)); };
  return QStringLiteral("#%1%2%3")
      .arg(byte(c.redF()), 2, 16, QLatin1Char('0'))
      .arg(byte(c.greenF()), 2, 16, QLatin1Char('0'))
      .arg(byte(c.blueF()), 2, 16, QLatin1Char('0'))
      .toUpper();
}

const QColor& ghostTrailColor() {
  static const QColor colour = QColor::fromRgbF(0.49f, 0.36f, 1.0f, 1.0f);
  return colour;
}

const QColor& previewTrailColor() {
  static const QColor colour = QColor::fromRgbF(0.36f, 0.88f, 0.88f, 1.0f);
  return colour;
}
