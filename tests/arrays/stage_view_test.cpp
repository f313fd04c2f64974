// The array stage view, judged by the pixels of its picture: channel 1 of a
// documented array as a labelled square, smaller plain dots for a large
// array, a level's size and colour, the highlight ring and the stem's tilt;
// and the pictures of scripts/screens.sh.
#include "arrays/array_stage_view.h"

#include "app/theme_manager.h"
#include "arrays/array_colors.h"
#include "support/screens.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace stage_view_test {

namespace {

const TALVENMicArray& builtIn(const std::string& id) {
  for (const TALVENMicArray& a : TALVENMicArray::builtIns())
    if (a.id == id) return a;
  throw std::runtime_error(id);
}

// The view filling a square host on the theme's base colour.
struct Stage {
  explicit Stage(int width = 300, int height = 300) {
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, base());
    host.setPalette(palette);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new ArrayStageView(&host);
    layout->addWidget(view);
    host.resize(width, height);
    host.show();
  }
  QImage picture() {
    QCoreApplication::processEvents();
    return host.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static QColor base() { return themeColor(QStringLiteral("base")); }

  QWidget host;
  ArrayStageView* view = nullptr;
};

// The colour at that opacity over the base.
QColor over(const QColor& colour, double opacity) {
  const QColor b = Stage::base();
  const auto mix = [&](int c, int bg) { return int(std::lround(c * opacity + bg * (1 - opacity))); };
  return QColor(mix(colour.red(), b.red()), mix(colour.green(), b.green()), mix(colour.blue(), b.blue()));
}

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

::testing::AssertionResult looksLike(const QImage& image, QPoint at, const QColor& expected, int tolerance = 24) {
  const QColor got = image.pixelColor(at);
  if (distance(got, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") is " << got.name().toStdString()
                                       << ", expected about " << expected.name().toStdString();
}

// Pixels in the box that are not the base colour.
int marks(const QImage& image, const QRect& box) {
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) count += distance(image.pixelColor(x, y), Stage::base()) > 24;
  return count;
}

QColor dim() { return themeColor(QStringLiteral("textDim")); }
QColor accent() { return themeColor(QStringLiteral("accent")); }

}  // namespace

// Side 300: the centre is (150, 150) and the sphere's radius m = 90 points.
// Channel 1 of both arrays is straight up at (150, 60); channel 2 of the ZM-1
// (0° / 48°) lies at z = 0.669, drawn at (150, 100) with a dot of 1.6·0.669 +
// 3.2 = 4.27 points.

TEST(ArrayStage, ChannelOneOfADocumentedArrayIsALabelledSquare) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  Stage stage;
  const QRect label(140, 34, 21, 15);  // "#1" 9 points above the dot
  for (const char* id : {"zylia_zm1", "eigenmike_em32", "spatialmic"}) {
    SCOPED_TRACE(id);
    stage.view->setArray(builtIn(id));
    stage.view->setLevels({1.0f});  // a full dot: 3.2 (2.2 for em32) + 6 points
    const QImage image = stage.picture();
    const bool square = std::string(id) == "zylia_zm1";
    const bool labelled = std::string(id) != "eigenmike_em32";
    // A corner of the square lies outside a dot of the same size.
    const QPoint corner(150 + 7, 60 + 7);
    if (square)
      EXPECT_TRUE(looksLike(image, corner, over(dim(), 0.68), 40));
    else
      EXPECT_TRUE(looksLike(image, corner, Stage::base(), 8));
    // A full level that is no square is red.
    if (!square) {
      EXPECT_TRUE(looksLike(image, {150, 60}, over(kArrayRed, 0.95)));
    }
    EXPECT_EQ(marks(image, label) > 0, labelled);
  }
}

TEST(ArrayStage, LevelsGrowAndColourTheDotsAndTheHighlightRingsOne) {
  Stage stage;
  stage.view->setArray(builtIn("zylia_zm1"));
  const QPoint centre(150, 100), beyondQuietDot(150 + 6, 100);

  const QImage quiet = stage.picture();
  EXPECT_TRUE(looksLike(quiet, centre, over(dim(), (0.669 + 1) * 0.28 + 0.4), 40));
  EXPECT_TRUE(looksLike(quiet, beyondQuietDot, Stage::base(), 8));

  stage.view->setLevels({0, 0.5f});  // 3 points larger, in the accent colour
  const QImage half = stage.picture();
  EXPECT_TRUE(looksLike(half, centre, over(accent(), 0.95)));
  EXPECT_TRUE(looksLike(half, beyondQuietDot, over(accent(), 0.95), 40));
  EXPECT_TRUE(looksLike(half, {150 + 9, 100}, Stage::base(), 8));

  stage.view->setLevels({0, 0.95f});
  EXPECT_TRUE(looksLike(stage.picture(), centre, over(kArrayRed, 0.95)));

  // The ring: 4 points out from the quiet dot, in the accent colour.
  stage.view->setLevels({});
  stage.view->setHighlight(1);
  const QImage ringed = stage.picture();
  int ring = 0;
  for (int x = 150 + 6; x <= 150 + 10; ++x) ring += distance(ringed.pixelColor(x, 100), accent()) < 60;
  EXPECT_GT(ring, 0);
  EXPECT_TRUE(looksLike(ringed, beyondQuietDot, Stage::base(), 8));  // between dot and ring
  stage.view->setHighlight(19);  // beyond the capsules: no ring
  EXPECT_EQ(marks(stage.picture(), QRect(156, 98, 5, 5)), 0);
}

TEST(ArrayStage, PitchNinetyRaisesTheStem) {
  // An array without capsules draws only the ring, the front mark, the stem and the outline.
  Stage stage;
  stage.view->setArray(TALVENMicArray{});
  const QImage level = stage.picture();
  EXPECT_TRUE(looksLike(level, {150, 200}, over(dim(), 0.8), 40));  // down towards the floor ring
  EXPECT_EQ(marks(level, QRect(148, 125, 5, 15)), 0);
  stage.view->setTurn(0, 90, 0);  // the stem points backwards: up on the screen by 0.28 · 1.35 · 90
  const QImage tilted = stage.picture();
  EXPECT_TRUE(looksLike(tilted, {150, 130}, over(dim(), 0.8), 40));
  EXPECT_EQ(marks(tilted, QRect(148, 190, 5, 20)), 0);
}

TEST(ArrayStageScreens, ZM1) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    testenv::BundleLanguage bundle(QString::fromLatin1(language));
    // Taller than wide: the sketch reaches 0.514 of the shorter side below
    // the centre with the front mark's text.
    Stage stage(340, 380);
    stage.view->setArray(builtIn("zylia_zm1"));
    stage.view->setTurn(15, -20, 0);
    stage.view->setLevels({0.2f, 0.5f, 0, 0.05f, 0.95f, 0, 0.3f});
    stage.view->setHighlight(5);
    testenv::saveScreen(stage.host, QStringLiteral("array-stage-zm1") + QString::fromLatin1(suffix));
  }
}

}  // namespace stage_view_test
