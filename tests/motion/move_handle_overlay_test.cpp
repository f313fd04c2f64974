// The overlay over the space monitor's view: empty while no pick runs; the
// buttons beside the handle's screen point; Return and Escape; the live
// coordinates; and its picture in both languages.
#include "app/lang.h"
#include "motion/move_handle_overlay.h"
#include "motion/move_target.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <optional>

namespace move_handle_overlay_test {
namespace {

// Drives the overlay the way a user would, with a move target, a host widget and the overlay laid
// over it. pick() starts a pick whose commit action stores the position in committed, then gives
// the handle a screen point; tests then press keys or click buttons and read committed and
// target.active(). pick() leaves committed as it was, so a test with several picks has to reset it
// itself.
class MoveHandleOverlayTest : public ::testing::Test {
 protected:
  MoveHandleOverlayTest() {
    host.resize(640, 420);
    host.setAutoFillBackground(true);
    QPalette night = host.palette();
    night.setColor(QPalette::Window, QColor(7, 6, 15));
    host.setPalette(night);
    host.show();
    host.activateWindow();
    // Qt matches window shortcuts in the active window, so the key tests need this wait. It is an
    // EXPECT because gtest's ASSERT returns from the function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
  }
  void pick() {
    target.begin(QStringLiteral("Orbit · 2"), {0, 1, -2}, [this](TALVENPosition p) { committed = p; });
    target.setScreen({300, 200});
  }

  TALVENMoveTarget target;
  QWidget host;
  // Declared after target and host, so it is destroyed before the two objects it was given.
  TALVENMoveHandleOverlay overlay{target, &host};
  std::optional<TALVENPosition> committed;
};

TEST_F(MoveHandleOverlayTest, EmptyWhileNoPickRuns) {
  EXPECT_EQ(overlay.geometry(), host.rect());
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(overlay.cancelButton()->isVisible());
  EXPECT_FALSE(overlay.acceptButton()->isVisible());
  QTest::keyClick(&host, Qt::Key_Return);
  EXPECT_FALSE(committed);
}

TEST_F(MoveHandleOverlayTest, ButtonsFloatBesideTheHandleOverTheCoordinates) {
  pick();
  EXPECT_TRUE(overlay.cancelButton()->isVisible());
  // From the handle at (300, 200) the first button sits 22 to the right and 30 up. The second
  // starts at 322 + 22 + 6 = 350, and the coordinates at 170 + 22 + 6 = 198.
  EXPECT_EQ(overlay.cancelButton()->geometry(), QRect(322, 170, 22, 22));
  EXPECT_EQ(overlay.acceptButton()->geometry(), QRect(350, 170, 22, 22));
  EXPECT_EQ(overlay.coordinatesRect().topLeft(), QPoint(322, 198));
  target.setScreen({100, 80});
  EXPECT_EQ(overlay.cancelButton()->pos(), QPoint(122, 50));
  host.resize(800, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay.geometry(), host.rect());
}

TEST_F(MoveHandleOverlayTest, ReturnCommitsTheShownPositionEscapeNothing) {
  const struct {
    Qt::Key key;
    bool commits;
  } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Without the reset, the value Return committed would still be there in the Escape round.
    committed.reset();
    pick();
    target.moveTo({3, 0.5f, -1});  // a drag to scene x −3
    EXPECT_EQ(moveTargetCoordinatesText(target.pos().x, target.pos().y, target.pos().z),
              QStringLiteral("3.00  0.50  -1.00"));
    QTest::keyClick(&host, c.key);
    EXPECT_EQ(committed, c.commits ? std::optional<TALVENPosition>({3, 0.5f, -1}) : std::nullopt);
    EXPECT_FALSE(target.active());
    EXPECT_FALSE(overlay.acceptButton()->isVisible());
  }
}

TEST_F(MoveHandleOverlayTest, AClickOnAButtonEndsThePick) {
  pick();
  QTest::mouseClick(overlay.acceptButton(), Qt::LeftButton);
  EXPECT_TRUE(committed);
  pick();
  // Clears what the accept click stored, so a value found below could come from the cancel click
  // alone.
  committed.reset();
  QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(committed);
  EXPECT_FALSE(target.active());
}

TEST_F(MoveHandleOverlayTest, ScreenInBothLanguages) {
  for (const char* language : {"en", "de"}) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    overlay.hide();
    overlay.show();  // takes the language's tooltips
    pick();
    target.moveTo({1.25f, 0.8f, -2.5f});
    testenv::saveScreen(host, QStringLiteral("move-handle-overlay") +
                                  (QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString()));
    EXPECT_EQ(overlay.acceptButton()->toolTip(), localized(QStringLiteral("move_accept")));
  }
  // The language is shared by the whole process; left on German it would reach the tests that run
  // next.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace

}  // namespace move_handle_overlay_test
