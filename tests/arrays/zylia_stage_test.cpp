// The ZM-1 window's capsule drawing, judged by its pixels: capsule 1 a square
// labelled "#1" at the top, capsule 2 an accent disc with its ring and "#2".
#include "arrays/zylia_stage_view.h"

#include "app/theme_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVBoxLayout>

namespace zylia_stage_test {

namespace {

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

int marks(const QImage& image, const QRect& box, const QColor& background) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) count += distance(image.pixelColor(x, y), background) > 24;
  return count;
}

}  // namespace

// Side 300, no turn: R = 90; capsule 1 (0° / 90°) at (150, 60) with r = 3;
// capsule 2 (0° / 48°, z = 0.669) at (150, 100) with r = 1.8·0.669 + 3 = 4.2.
TEST(ZyliaStage, CapsuleOneIsALabelledSquareAndCapsuleTwoAnAccentRing) {
  QWidget host;
  const QColor base = themeColor(QStringLiteral("base"));
  host.setAutoFillBackground(true);
  QPalette palette = host.palette();
  palette.setColor(QPalette::Window, base);
  host.setPalette(palette);
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ZyliaStageView);
  host.resize(300, 300);
  host.show();
  QCoreApplication::processEvents();
  const QImage image = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor accent = themeColor(QStringLiteral("accent"));

  EXPECT_GT(distance(image.pixelColor(152, 62), base), 24);  // a square's corner, outside a disc of r = 3
  EXPECT_GT(marks(image, QRect(143, 42, 15, 12), base), 0);  // "#1" 8 points above it
  EXPECT_LT(distance(image.pixelColor(150, 100), accent), 30);
  int ring = 0;
  for (int x = 156; x <= 158; ++x) ring += distance(image.pixelColor(x, 100), accent) < 90;
  EXPECT_GT(ring, 0);
  EXPECT_EQ(marks(image, QRect(155, 99, 1, 3), base), 0);   // between the disc and its ring
  EXPECT_GT(marks(image, QRect(143, 78, 15, 12), base), 0);  // "#2" 12 points above the disc
}

}  // namespace zylia_stage_test
