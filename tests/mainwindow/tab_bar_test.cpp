// The tab bar under real clicks: which button shows selected, the mode switch
// beside the create button, the hand-over before the tab changes, and the
// colours following the theme.
#include "mainwindow/tab_bar.h"
#include "content_fixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>

namespace tab_bar_test {
namespace {

using Mode = StudioContentState::Mode;

// Clicks the tab bar's buttons and checks what becomes selected, visible or moved, and in which
// order a tab change happens. The fixture hooks the first hand-over step and, each time it runs,
// records the tab held by the view state and the one held by the program, which shows whether the
// step came before the change. Records pile up during a test, so a test clears them before the
// click it is about. Other results are read from the view state, the change signals and the
// buttons themselves.
struct Handover {
  TALVENMainTab stateTab;    // the view's tab while the hand-over runs
  TALVENMainTab currentTab;  // the program's, while its first step runs
};

class TabBar : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    // Reads both tabs at the moment the step runs; looking after the click would only ever show
    // the new tab.
    tabHandoverSteps.stopVoiceMixer.fill([this] { handovers.push_back({state().tab(), currentTab.load()}); });
  }
  StudioTabBar& bar() { return view->tabBar(); }
  void click(TALVENMainTab tab) { QTest::mouseClick(bar().tabButton(tab), Qt::LeftButton); }
  void click(Mode mode) { QTest::mouseClick(bar().modeButton(mode), Qt::LeftButton); }
  // A selected button is recognised by its font weight alone, so giving selection another weight
  // in the bar means changing this test too.
  static bool shownSelected(const QPushButton* button) { return button->font().weight() == QFont::DemiBold; }

  std::vector<Handover> handovers;
};

}  // namespace

TEST_F(TabBar, StartsWithNoButtonSelectedAndNoModeSwitch) {
  // No tab has been clicked yet, and the bar must not mark one as chosen on its own.
  for (const auto& [tab, key] : StudioTabBar::kTabs) {
    SCOPED_TRACE(key);
    EXPECT_EQ(bar().tabButton(tab)->text(), localized(QString::fromLatin1(key)));
    EXPECT_FALSE(shownSelected(bar().tabButton(tab)));
  }
  EXPECT_FALSE(bar().modeSwitch()->isVisible());
}

TEST_F(TabBar, TheShownTabAgainHandsNothingOver) {
  click(TALVENMainTab::play);
  ASSERT_EQ(handovers.size(), 1u);
  // The spies start after the first click, so they count only what the repeated one causes.
  QSignalSpy tabChanges(&state(), &StudioContentState::tabChanged);
  QSignalSpy modeChanges(&state(), &StudioContentState::modeChanged);
  click(TALVENMainTab::play);
  EXPECT_EQ(handovers.size(), 1u);
  EXPECT_EQ(tabChanges.count(), 0);
  EXPECT_EQ(modeChanges.count(), 0);
}

TEST_F(TabBar, CreateFromPlayHandsOverFirstAndShowsTheSwitchWithEdit) {
  click(TALVENMainTab::play);
  // Opening the play tab was a hand-over of its own; without this there would be two records.
  handovers.clear();
  click(TALVENMainTab::create);
  ASSERT_EQ(handovers.size(), 1u);
  // Both still say play while the step runs, so the step works on the tab being left. After the
  // click both say create.
  EXPECT_EQ(handovers[0].stateTab, TALVENMainTab::play);
  EXPECT_EQ(handovers[0].currentTab, TALVENMainTab::play);
  EXPECT_EQ(currentTab.load(), TALVENMainTab::create);
  EXPECT_EQ(state().tab(), TALVENMainTab::create);

  EXPECT_TRUE(shownSelected(bar().tabButton(TALVENMainTab::create)));
  EXPECT_FALSE(shownSelected(bar().tabButton(TALVENMainTab::play)));
  ASSERT_TRUE(bar().modeSwitch()->isVisible());
  // Mapped into the bar's coordinates to compare with the tab buttons: the switch has to sit right
  // of create and left of convert.
  const int switchX = bar().modeSwitch()->mapTo(&bar(), bar().modeSwitch()->rect().center()).x();
  EXPECT_GT(switchX, bar().tabButton(TALVENMainTab::create)->geometry().right());
  EXPECT_LT(switchX, bar().tabButton(TALVENMainTab::convert)->geometry().left());
  EXPECT_TRUE(shownSelected(bar().modeButton(Mode::edit)));
  EXPECT_FALSE(shownSelected(bar().modeButton(Mode::react)));
}

TEST_F(TabBar, LeavingReactForToolsReturnsToPlayerAndCreateOpensInEdit) {
  click(TALVENMainTab::create);
  click(Mode::react);
  EXPECT_EQ(state().mode(), Mode::react);
  EXPECT_TRUE(shownSelected(bar().modeButton(Mode::react)));
  QSignalSpy modeChanges(&state(), &StudioContentState::modeChanged);
  // Pressing the mode that is already on must not announce a change.
  click(Mode::react);
  EXPECT_EQ(modeChanges.count(), 0);

  handovers.clear();
  click(TALVENMainTab::tools);
  ASSERT_EQ(handovers.size(), 1u);
  EXPECT_EQ(handovers[0].stateTab, TALVENMainTab::create);
  EXPECT_EQ(currentTab.load(), TALVENMainTab::tools);
  // Leaving the create tab gives up react mode, and coming back opens in edit: the earlier mode is
  // not remembered.
  EXPECT_EQ(state().mode(), Mode::player);
  EXPECT_FALSE(bar().modeSwitch()->isVisible());
  click(TALVENMainTab::create);
  EXPECT_EQ(state().mode(), Mode::edit);
}

TEST_F(TabBar, TabsAndModesKeepTheirPlacesWhateverIsSelected) {
  click(TALVENMainTab::create);
  const auto places = [this] {
    // The layouts place the buttons when their requests are handled.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    std::vector<QRect> rects;
    // Tabs go in first and in the order of kTabs, so the same index finds a tab's rectangle in the
    // width check at the end.
    for (const auto& [tab, key] : StudioTabBar::kTabs) rects.push_back(bar().tabButton(tab)->geometry());
    for (const auto& [mode, key] : StudioTabBar::kModes)
      rects.push_back(bar().modeButton(mode)->geometry().translated(bar().modeSwitch()->mapTo(&bar(), QPoint())));
    return rects;
  };
  const std::vector<QRect> inEdit = places();
  click(Mode::react);
  ASSERT_TRUE(shownSelected(bar().modeButton(Mode::react)));
  EXPECT_EQ(places(), inEdit);
  click(Mode::edit);
  EXPECT_EQ(places(), inEdit);
  // Beside the create tab's own switch, the other tabs keep theirs too.
  click(TALVENMainTab::play);
  click(TALVENMainTab::tools);
  // Only widths are compared here: with the mode switch hidden, the tabs may sit elsewhere in the
  // bar.
  for (size_t i = 1; i < StudioTabBar::kTabs.size(); ++i)
    EXPECT_EQ(bar().tabButton(StudioTabBar::kTabs[i].first)->width(), inEdit[i].width()) << StudioTabBar::kTabs[i].second;
}

TEST_F(TabBar, AThemeChangeRecoloursTheSelectedTabAtOnce) {
  const QList<TLVTheme>& themes = TLVThemeCatalog::shared().themes();
  ASSERT_GE(themes.size(), 2);
  click(TALVENMainTab::create);
  QPushButton* create = bar().tabButton(TALVENMainTab::create);
  const QImage before = create->grab().toImage();
  const QImage switchBefore = bar().modeSwitch()->grab().toImage();
  // No events are processed before the next grabs, so the new colours must be in place by the time
  // setTheme returns.
  ThemeManager::shared().setTheme(themes[1]);
  EXPECT_NE(create->grab().toImage(), before);
  EXPECT_NE(bar().modeSwitch()->grab().toImage(), switchBefore);
}

}  // namespace tab_bar_test
