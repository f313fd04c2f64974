// The main window's root view under real clicks and drags: which content each
// tab and mode shows, the create workspace's layout rules, its dividers, the
// loading card, and the timeline's seek against the real voice mixer.
#include "app/welcome_view.h"
#include "core/player_state.h"
#include "mainwindow/coming_soon_page.h"
#include "mainwindow/create_workspace.h"
#include "mainwindow/loading_overlay.h"
#include "mainwindow/tab_bar.h"
#include "mixer/voice_mixer.h"
#include "content_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <array>

namespace content_view_test {
namespace {

using Mode = StudioContentState::Mode;

// Tabs and modes are changed by clicking the tab bar's own buttons, so a test covers the whole way
// from the button through the state to the content shown.
class StudioContent : public ContentFixture {
 protected:
  void click(TALVENMainTab tab) { QTest::mouseClick(view->tabBar().tabButton(tab), Qt::LeftButton); }
  void click(Mode mode) { QTest::mouseClick(view->tabBar().modeButton(mode), Qt::LeftButton); }
  CreateWorkspace& workspace() { return view->workspace(); }
};

// Finds a label by its whole text and only if it is visible, which in Qt also needs every parent
// to be shown. A null result therefore means "not on screen", even if a hidden label holds the
// text.
QLabel* labelShowing(QWidget& root, const QString& text) {
  for (QLabel* label : root.findChildren<QLabel*>())
    if (label->isVisible() && label->text() == text) return label;
  return nullptr;
}

}  // namespace

// Other tests in this file build on these start values: 420 and 240 are what a double click on the
// dividers restores, and 240 is the timeline height beside the 3D panel.
TEST_F(StudioContent, FreshWindowShowsWelcomeWithTheInitialState) {
  EXPECT_EQ(state().tab(), TALVENMainTab::welcome);
  EXPECT_EQ(state().mode(), Mode::player);
  EXPECT_TRUE(state().show3D());
  EXPECT_TRUE(state().showTimeline());
  EXPECT_EQ(state().sidebarWidth(), 420);
  EXPECT_EQ(state().timelineHeight(), 240);
  EXPECT_EQ(state().sideMode(), QStringLiteral("inspector2"));
  EXPECT_NE(qobject_cast<WelcomeView*>(view->content()), nullptr);
  EXPECT_GE(view->minimumWidth(), 1040);
  EXPECT_GE(view->minimumHeight(), 680);
}

TEST_F(StudioContent, TabsBringTheModeAndTheirContent) {
  click(TALVENMainTab::create);
  EXPECT_EQ(state().mode(), Mode::edit);
  EXPECT_EQ(view->content(), &workspace());
  click(TALVENMainTab::perform);
  EXPECT_EQ(state().mode(), Mode::player);
  EXPECT_NE(qobject_cast<ComingSoonPage*>(view->content()), nullptr);
  // Perform has already set the player mode. Going through create puts it back to edit, so the
  // player mode found after welcome must come from the switch to welcome.
  click(TALVENMainTab::create);
  selectTab(state(), TALVENMainTab::welcome);
  EXPECT_EQ(state().mode(), Mode::player);
  EXPECT_NE(qobject_cast<WelcomeView*>(view->content()), nullptr);
}

// The three values differ from the initial 420, 240 and true, so a workspace that came back with
// its defaults would fail here.
TEST_F(StudioContent, ReactReplacesTheWorkspaceAndEditBringsItBackUnchanged) {
  addTracks(2);
  click(TALVENMainTab::create);
  state().setSidebarWidth(512);
  state().setTimelineHeight(300);
  state().setShow3D(false);
  click(Mode::react);
  EXPECT_NE(view->content(), &workspace());
  EXPECT_FALSE(workspace().isVisible());
  click(Mode::edit);
  EXPECT_EQ(view->content(), &workspace());
  EXPECT_EQ(state().sidebarWidth(), 512);
  EXPECT_EQ(state().timelineHeight(), 300);
  EXPECT_FALSE(state().show3D());
  // The state alone could be right while the layout is not, so the width of the pane itself is
  // compared too.
  EXPECT_EQ(workspace().sidePane()->width(), 512);
}

// The panel follows show3D, and the timeline needs both its switch and at least one track. The
// divider needs panel and timeline together, and the empty state appears when both are missing.
// With 0 tracks and both switches on, for example, only the panel shows.
TEST_F(StudioContent, CentreColumnFollowsTheTimelineRule) {
  const struct {
    const char* name;
    int tracks;
    bool showTimeline, show3D;
    bool panel, divider, timeline, empty;
  } cases[] = {
      {"no tracks", 0, true, true, true, false, false, false},
      {"tracks", 2, true, true, true, true, true, false},
      {"timeline alone", 2, true, false, false, false, true, false},
      {"neither, no tracks", 0, true, false, false, false, false, true},
      {"neither, timeline off", 2, false, false, false, false, false, true},
  };
  click(TALVENMainTab::create);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one window, so each also tests the change from the row before. The fourth
    // needs the two tracks of the third gone, which means this call has to set the track list and
    // not add to it.
    addTracks(c.tracks);
    state().setShowTimeline(c.showTimeline);
    state().setShow3D(c.show3D);
    // Qt lays widgets out through posted events; without this the heights below could still be
    // those of the previous row.
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace().viewPanel()->isVisible(), c.panel);
    EXPECT_EQ(workspace().timelineDivider()->isVisible(), c.divider);
    EXPECT_EQ(workspace().timeline()->isVisible(), c.timeline);
    EXPECT_EQ(workspace().emptyState()->isVisible(), c.empty);
    EXPECT_EQ(labelShowing(*view, localized(QStringLiteral("viz_none_title"))) != nullptr, c.empty);
    if (c.timeline && c.show3D) {
      EXPECT_EQ(workspace().timeline()->height(), 240);
    }
    // Alone, the timeline takes the whole column down to the 16-point margin.
    if (c.timeline && !c.show3D) {
      EXPECT_EQ(workspace().timeline()->height(), workspace().height() - 16);
    }
  }
}

// Each drag overshoots its range. The side pane goes from 420 by 600 to 1020 and is held at 640,
// then back by 600 to 40 and is held at 220. The timeline goes from 240 to 640, held at 480, then
// to 80, held at 120. Left and up make the areas larger.
TEST_F(StudioContent, DividersHoldTheirRangesAndResetOnDoubleClick) {
  addTracks(1);
  click(TALVENMainTab::create);
  QCoreApplication::processEvents();
  const struct {
    const char* name;
    TALVENDivider* divider;
    // Read through a function because the value has to be fetched after each drag, not once when
    // the table is built.
    std::function<double()> value;
    QPoint far, farBack;
    double grown, shrunk, reset;
  } cases[] = {
      {"side pane", workspace().sideDivider(), [&] { return state().sidebarWidth(); }, {-600, 0}, {600, 0}, 640, 220,
       420},
      {"timeline", workspace().timelineDivider(), [&] { return state().timelineHeight(); }, {0, -400}, {0, 400}, 480,
       120, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [offset, expected] : {std::pair{c.far, c.grown}, {c.farBack, c.shrunk}}) {
      const QPoint from = c.divider->rect().center();
      QTest::mousePress(c.divider, Qt::LeftButton, {}, from);
      QTest::mouseMove(c.divider, from + offset);
      QTest::mouseRelease(c.divider, Qt::LeftButton, {}, from + offset);
      EXPECT_EQ(c.value(), expected);
    }
    // The value stands at its lower limit here, so the reset is a visible change: 220 to 420 and
    // 120 to 240.
    QTest::mouseDClick(c.divider, Qt::LeftButton, {}, c.divider->rect().center());
    EXPECT_EQ(c.value(), c.reset);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(workspace().sidePane()->width(), 420);
}

// The percent is cut off, not rounded: 0.426 gives "42 %", where rounding would give 43. The last
// step falls from 1.0 to 0.0, so the card must also follow progress that goes backwards.
TEST_F(StudioContent, LoadingCardCoversTheWindowWithTheWholePercent) {
  LoadingOverlay& overlay = view->loadingOverlay();
  EXPECT_FALSE(overlay.isVisible());
  for (const auto& [progress, text] : {std::pair{0.426, "42 %"}, {1.0, "100 %"}, {0.0, "0 %"}}) {
    SCOPED_TRACE(text);
    overlay.showProgress(true, QStringLiteral("loading_project"), progress);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), view->rect());
    EXPECT_NE(labelShowing(overlay, QString::fromUtf8(text)), nullptr);
    EXPECT_NE(labelShowing(overlay, localized(QStringLiteral("loading_project"))), nullptr);
  }
  // Above everything, also above content shown after it opened.
  click(TALVENMainTab::create);
  // QTest hands the click to the tab button directly, so the card covering it does not stop the
  // tab change. The point has to lie beside the card's labels, since childAt returns the innermost
  // child.
  EXPECT_EQ(view->childAt(20, 200), &overlay);
  // The flag alone closes the card; a progress of 1.0 with the flag set kept it open above.
  overlay.showProgress(false, QStringLiteral("loading_project"), 1.0);
  EXPECT_FALSE(overlay.isVisible());
}

// The seek before anything is prepared, past the package's end, with the
// program's voice mixer rendering the block that takes the seek. In mode
// "edit" the project is loaded first (a preview package the model opens).
class TimelineSeek : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    addTracks(1);
    state().setTab(TALVENMainTab::create);
    ASSERT_EQ(state().mode(), Mode::edit);
    opened.clear();
  }
  StudioContentServices services() override {
    StudioContentServices s = ContentFixture::services();
    s.seekMixer = [this](int64_t frame) { mixer.seek(frame); };
    return s;
  }
  // A seek is checked only after a block has been rendered, since that block takes it. The
  // expected values are the exact frames sought, without the 64 of the block.
  int64_t mixerFrameAfterBlock() {
    std::array<float, 64> left{}, right{};
    std::array<float*, 2> buffers{left.data(), right.data()};
    mixer.renderBlock(buffers.data(), 2, 64);
    return mixer.masterPlayhead.load();
  }

  TALVENVoiceMixer mixer;
};

// The two targets part here. The renderer is held at the duration of 10.0 s, while the mixer gets
// the full 25.5 s, which at 48000 frames a second is frame 1,224,000.
TEST_F(TimelineSeek, LoadsFirstThenStopsTheRendererAtTheEndWhileTheMixerTakesTheFrame) {
  transportDuration = 10.0;
  view->seek(25.5);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(engineSeeks, std::vector<double>{10.0});
  EXPECT_EQ(mixerFrameAfterBlock(), 1'224'000);
  // Prepared now: no second load.
  view->seek(2.0);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(engineSeeks.back(), 2.0);
  transportDuration = 0.0;
}

// The load is tried once and the renderer gets no seek, yet the mixer still goes to 1.5 × 48000 =
// 72,000.
TEST_F(TimelineSeek, AFailedLoadStillMovesTheMixer) {
  opensSucceed = false;
  view->seek(1.5);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(engineSeeks.empty());
  EXPECT_EQ(mixerFrameAfterBlock(), 72'000);
}

}  // namespace content_view_test
