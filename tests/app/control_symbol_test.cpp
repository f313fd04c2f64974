// Every symbol a control names is drawn: the controls' own, and the track rows'
// glyphs the track sheet's chips show. An unknown name stays transparent.
#include "app/control_symbol.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace control_symbol_test {
namespace {

int inkedPixels(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 0;
  return inked;
}

TEST(ControlSymbol, EveryNamedSymbolIsDrawnInItsSizeAndUnknownOnesStayBlank) {
  std::set<QByteArray> drawings;
  for (const char* name : {"xmark.circle", "hourglass", "arrow.counterclockwise", "globe", "globe.fill",
                           "magnifyingglass", "power", "eye", "eye.slash", "circle.fill"}) {
    SCOPED_TRACE(name);
    const QPixmap symbol = controlSymbol(QString::fromLatin1(name), 10, Qt::white, 2.0);
    EXPECT_EQ(symbol.deviceIndependentSize(), QSizeF(10, 10));
    EXPECT_GT(inkedPixels(symbol), 4);
    const QImage image = symbol.toImage();
    drawings.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  }
  EXPECT_EQ(drawings.size(), 10u);  // no two names share a drawing
  EXPECT_EQ(inkedPixels(controlSymbol(QStringLiteral("no.such.symbol"), 10, Qt::white, 1.0)), 0);
}

}  // namespace

}  // namespace control_symbol_test
