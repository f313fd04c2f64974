/*
 * Turns a text shape into a box and into an image through one shared font builder, so both use the
 * same family and weight. The box is measured at a fixed large size and scaled to text units; the
 * image picks a pixel size of its own from the shape's flatness.
 */
#include "scene3d/text_layout.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace scene3d {

namespace {

// Metrics are read at this pixel size and scaled down to the shape's size:
// hinting makes small sizes inexact.
constexpr int kMetricPixels = 256;

// The size is set in pixels, not points, so the metrics do not depend on the screen's resolution.
QFont fontFor(const TALVENTextShape& text, int pixelSize) {
  QFont font = text.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  font.setPixelSize(pixelSize);
  font.setHintingPreference(QFont::PreferNoHinting);
  switch (text.weight) {
    case TALVENFontWeight::regular: font.setWeight(QFont::Normal); break;
    case TALVENFontWeight::medium: font.setWeight(QFont::Medium); break;
    case TALVENFontWeight::semibold: font.setWeight(QFont::DemiBold); break;
    case TALVENFontWeight::bold: font.setWeight(QFont::Bold); break;
  }
  return font;
}

}  // namespace

TextBox textBounds(const TALVENTextShape& text) {
  const QFontMetricsF metrics(fontFor(text, kMetricPixels));
  // With fontSize 12, k is 12 / 256, so an advance of 512 pixels becomes 24 text units.
  const double k = text.fontSize / kMetricPixels;
  const double advance = metrics.horizontalAdvance(QString::fromStdString(text.text));
  // A negative depth counts as 0, which keeps min.z from passing max.z.
  const double halfDepth = std::max(text.extrusionDepth, 0.0) / 2;
  return {{0, -metrics.descent() * k, -halfDepth}, {advance * k, metrics.ascent() * k, halfDepth}};
}

QImage textImage(const TALVENTextShape& text) {
  // One pixel for half the allowed deviation of the outline, within sane limits.
  const double flatness = text.flatness > 0 ? text.flatness : 0.6;
  // fontSize 12 at flatness 0.6 gives 2 · 12 / 0.6 = 40 pixels; fontSize 100 would give 333 and is
  // held at 256.
  const int pixelSize = std::clamp(int(std::lround(2 * text.fontSize / flatness)), 32, 256);
  const QFont font = fontFor(text, pixelSize);
  const QFontMetricsF metrics(font);
  const QString string = QString::fromStdString(text.text);
  // Empty text has no advance, and a painter cannot draw on an image without pixels, hence at
  // least 1.
  const int width = std::max(1, int(std::ceil(metrics.horizontalAdvance(string))));
  const int height = std::max(1, int(std::ceil(metrics.ascent() + metrics.descent())));
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // drawText takes the baseline's position, so the ascent moves the glyph tops to row 0.
  painter.drawText(QPointF(0, metrics.ascent()), string);
  return image;
}

}  // namespace scene3d
