// The welcome page under real pointer events: the angles under the claim, the
// card that lets clicks through, the link, and how it follows the theme and
// the language.
#include "app/welcome_view.h"

#include "app/lang.h"
#include "app/maker_addresses.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "app/welcome_angle_card.h"
#include "app/year_range.h"
#include "core/localized_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace welcome_view_test {
namespace {

// Receives the addresses the page hands to the desktop, instead of a browser.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  // QDesktopServices calls this by its name through the meta-object system, so it has to stay a
  // slot that takes one QUrl.
  void open(const QUrl& url) { opened << url; }
};

// Finds the first label with exactly this text, or null. A label inside a hidden page does not
// count as visible, so the page has to be shown before the lookup.
QLabel* labelShowing(QWidget& view, const QString& text) {
  for (QLabel* label : view.findChildren<QLabel*>())
    if (label->isVisible() && label->text() == text) return label;
  return nullptr;
}

QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

// The page in English and the first theme, shown at a main window's size.
class WelcomePage : public ::testing::Test {
 protected:
  // The view is a member and already built when this runs, so language and theme reach an existing
  // page. Both are set before the claim is looked up by its English text.
  void SetUp() override {
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    ThemeManager::shared().setTheme(TLVThemeCatalog::shared().themes().front());
    view_.resize(1000, 680);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    claim_ = labelShowing(view_, localized(QStringLiteral("welcome_claim")));
    ASSERT_NE(claim_, nullptr);
    // Looked up by type and without a visibility check, because the card starts hidden.
    card_ = view_.findChild<WelcomeAngleCard*>();
    ASSERT_NE(card_, nullptr);
  }
  // Language and theme live in shared objects that outlast the test, so they are put back for the
  // tests that follow.
  void TearDown() override {
    ThemeManager::shared().setTheme(TLVThemeCatalog::shared().themes().front());
    TALVENLang::shared().setLanguage(QStringLiteral("system"));
  }

  // The event goes to the window, which picks the widget under the pointer. The label's geometry
  // serves as a window position, so its parent has to start at the page's origin.
  void hoverClaim() { QTest::mouseMove(view_.windowHandle(), claim_->geometry().center()); }
  // Onto the card, which lies outside the claim: that ends the visit too.
  void leaveClaim() {
    ASSERT_FALSE(claim_->geometry().contains(card_->geometry().center()));
    QTest::mouseMove(view_.windowHandle(), card_->geometry().center());
  }
  // Waits up to ten seconds for the card's visibility and the claim's colour together, since both
  // may lag behind the state that showAngle() reports. Returns false when the time runs out.
  bool settled(bool shown) {
    const QColor claimColour = themeColor(shown ? QStringLiteral("accent") : QStringLiteral("textPrimary"));
    return testenv::processEventsUntil(
        [&] { return card_->isVisible() == shown && textColour(claim_) == claimColour; }, 10000);
  }

  WelcomeView view_;
  // The view owns both widgets. These pointers are valid as long as it lives.
  QLabel* claim_ = nullptr;
  WelcomeAngleCard* card_ = nullptr;
};

}  // namespace

TEST_F(WelcomePage, EachVisitOfTheClaimShowsTheNextAngleInAccent) {
  // -1 stands for no visit yet, so the first one lands on angle 0.
  EXPECT_EQ(view_.angleIdx(), -1);
  EXPECT_FALSE(card_->isVisible());
  EXPECT_EQ(textColour(claim_), themeColor(QStringLiteral("textPrimary")));
  // The fourth visit wraps round to the first angle.
  for (const int angle : {0, 1, 2, 0}) {
    SCOPED_TRACE(angle);
    hoverClaim();
    // Index and flag are read before any waiting: they change with the pointer event itself, the
    // visible part follows.
    EXPECT_EQ(view_.angleIdx(), angle);
    EXPECT_TRUE(view_.showAngle());
    ASSERT_TRUE(settled(true));
    EXPECT_EQ(card_->heading(), localized(QString::fromLatin1(WelcomeView::kAngles[angle].first)));
    EXPECT_EQ(card_->text(), localized(QString::fromLatin1(WelcomeView::kAngles[angle].second)));
    EXPECT_EQ(card_->width(), 300);
    // Hung 52 below the claim's top edge, centred under it.
    EXPECT_EQ(card_->geometry().top(), claim_->geometry().top() + 52);
    // Centres are whole pixels, so an odd and an even width may differ by one.
    EXPECT_LE(std::abs(card_->geometry().center().x() - claim_->geometry().center().x()), 1);
    leaveClaim();
    EXPECT_FALSE(view_.showAngle());
    ASSERT_TRUE(settled(false));
    // Leaving keeps the index, which is what lets the next visit move on from it.
    EXPECT_EQ(view_.angleIdx(), angle);
  }
}

TEST_F(WelcomePage, TheCardCoversTheSublineAndLetsClicksThrough) {
  QLabel* subline = labelShowing(view_, localized(QStringLiteral("welcome_sub")));
  ASSERT_NE(subline, nullptr);
  hoverClaim();
  ASSERT_TRUE(settled(true));
  // Card and subline need a common parent for this overlap to mean anything. Its centre is then a
  // point that lies in both.
  const QRect covered = card_->geometry() & subline->geometry();
  ASSERT_FALSE(covered.isEmpty());
  struct PressCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++presses;
      // Returning false passes the event on, so the subline still handles the press it is counted
      // for.
      return false;
    }
  } counter;
  subline->installEventFilter(&counter);
  // Clicking the window lets Qt decide which widget is hit. A click sent straight to the subline
  // would arrive even if the card blocked it.
  QTest::mouseClick(view_.windowHandle(), Qt::LeftButton, {}, covered.center());
  EXPECT_EQ(counter.presses, 1);
}

TEST_F(WelcomePage, TheLinkHandsTheMakersSiteToTheDesktop) {
  UrlRecorder recorder;
  // The handler applies to the whole process, and the recorder is a local. It is taken out again
  // right after the click, so that later links do not go to the recorder.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
  QLabel* link = nullptr;
  for (QLabel* label : view_.findChildren<QLabel*>())
    if (label->text().contains(maker::kWebLabel)) link = label;
  ASSERT_NE(link, nullptr);
  QTest::mouseClick(view_.windowHandle(), Qt::LeftButton, {}, link->geometry().center());
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(maker::kWebURL)});
}

TEST_F(WelcomePage, AThemeSwitchRecoloursThePageAtOnce) {
  // A theme without any colour roles. Looking up a role in it yields magenta, which the second row
  // expects for page and claim alike.
  const TLVTheme bare{QStringLiteral("bare"), QStringLiteral("Bare"), {}};
  const struct {
    const char* name;
    TLVTheme theme;
    QColor base;
    QColor claim;
  } cases[] = {
      {"copper", TLVThemeCatalog::shared().theme(QStringLiteral("copper_studio")), QColor(0x17, 0x12, 0x0F),
       QColor(0xF0, 0xE7, 0xDE)},
      {"no roles: magenta", bare, QColor(Qt::magenta), QColor(Qt::magenta)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read before the switch, so it is the colour of the theme being left: the first theme's in
    // the first row, copper's in the second.
    const QColor before = themeColor(QStringLiteral("textPrimary"));
    ThemeManager::shared().setTheme(c.theme);
    // Grabbing draws the page right here without running the event loop, so a recolouring put off
    // until later would show up as old pixels.
    const QImage page = view_.grab().toImage();
    EXPECT_EQ(page.pixelColor(2, 2), c.base);
    const QImage claim = page.copy(claim_->geometry());
    int now = 0, old = 0;
    for (int y = 0; y < claim.height(); ++y)
      for (int x = 0; x < claim.width(); ++x) {
        now += claim.pixelColor(x, y) == c.claim;
        old += claim.pixelColor(x, y) == before;
      }
    // Smoothed letter edges are blends that match neither colour, so a modest number of exact
    // pixels is enough. In the magenta row the background matches as well, which leaves the count
    // of old pixels as the telling check.
    EXPECT_GT(now, 20);
    EXPECT_EQ(old, 0);
  }
}

TEST_F(WelcomePage, APageShownAfterAChangeOfLanguageShowsTheNewTexts) {
  // The open page changes language while hidden and has to catch up when shown, whereas the fresh
  // one is built after the change.
  view_.hide();
  TALVENLang::shared().setLanguage(QStringLiteral("de"));
  view_.show();
  WelcomeView fresh;
  fresh.show();
  for (WelcomeView* page : {&view_, &fresh}) {
    for (const char* key : {"welcome_hi", "welcome_claim", "welcome_sub", "welcome_home"})
      EXPECT_NE(labelShowing(*page, localized(QString::fromLatin1(key))), nullptr) << key;
    EXPECT_NE(labelShowing(*page, talvenFormat(localized(QStringLiteral("welcome_copyright")), {yearRangeText()})),
              nullptr);
    EXPECT_NE(labelShowing(*page, QStringLiteral("talven Studio")), nullptr);
  }
  // The longer German texts have their room when the page is first drawn again.
  for (const QLabel* label : view_.findChildren<QLabel*>())
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
}

// Years up to 2025 give the single year, even 2024, so the range cannot run backwards. From 2026
// on, the two years are joined by an en dash.
TEST(YearRange, StartsIn2025AndRunsToTheCurrentYear) {
  const struct {
    int year;
    const char* expected;
  } cases[] = {{2024, "2025"}, {2025, "2025"}, {2026, "2025\u20132026"}, {2031, "2025\u20132031"}};
  for (const auto& c : cases) EXPECT_EQ(yearRangeText(QDate(c.year, 6, 1)), QString::fromUtf8(c.expected)) << c.year;
}

}  // namespace welcome_view_test

#include "welcome_view_test.moc"
