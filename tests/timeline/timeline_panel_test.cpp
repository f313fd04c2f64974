// The timeline panel driven by real wheel, mouse and gesture events offscreen:
// zoom and scroll, the header divider, the bottom strip, following the
// playhead, the zoom slider, the clip dialog notification and the toolbar.
#include "timeline/panel/timeline_panel.h"

#include "app/divider.h"
#include "core/notification_hub.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/timecode.h"
#include "support/test_env.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/timeline_rows.h"
#include "timeline/panel/timeline_toolbar.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <memory>
#include <thread>

namespace timeline_panel_test {
namespace {

// The tests remove, write and read this JSON file themselves. A header width left in it by one
// test would otherwise be the starting width of the next test's panel.
QString defaultsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/TALVEN/user_defaults.json");
}

// Gives each test a project of 30 tracks and a shown panel over it. The model and the service
// callbacks refer to `edit` and to the fixture itself, so the panel is declared last and is also
// dropped first, in TearDown.
struct PanelFixture : ::testing::Test {
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  // The isPlaying service reads this at each call, so a test can start or stop the mixer, as the
  // panel sees it, by assigning here.
  bool playing = false;
  int loopPublished = 0;
  std::unique_ptr<TimelinePanel> panel;

  void SetUp() override {
    // Has to come before makePanel, because a new panel takes its header width from this file.
    QFile::remove(defaultsFile());
    // The snap, loop and time values from here to scrubTime are globals that outlive a test, so
    // they are set back before the panel is built.
    snapMode = "frames";
    snapGridStep = 1.0;
    timelineLoopOn = false;
    timelineLoopStart = timelineLoopEnd = 0;
    transportTime = 0;
    // A negative value means that no scrub is under way. 0 would be a scrub at the start and would
    // win over transportTime.
    scrubTime = -1;
    EditTracks tracks;
    // So many rows are taller than the 420 point panel, which the wheel test needs in order to
    // scroll down at all.
    for (int i = 0; i < 30; ++i) {
      EditTrack track;
      track.id = "t" + std::to_string(i);
      track.name = "Track " + std::to_string(i);
      // At the starting zoom of 20 points per second the long track makes the content 2400 points
      // wide, so a 1200 point panel has room to scroll sideways.
      track.duration = i == 0 ? 120 : 10;  // a 120 s project
      tracks.push_back(track);
    }
    edit->setTracks(tracks);
    panel = makePanel(1200, false);
  }
  void TearDown() override {
    panel.reset();
    QFile::remove(defaultsFile());
  }

  // Further panels share the fixture's project, its `playing` flag and its publish counter, so a
  // test can compare a second panel with the first one.
  std::unique_ptr<TimelinePanel> makePanel(int width, bool show3D) {
    auto made = std::make_unique<TimelinePanel>(
        std::make_unique<TimelinePanelModel>(*edit, 0.0, nullptr, show3D),
        TimelinePanelServices{.isPlaying = [this] { return playing; }, .publishLoop = [this] { ++loopPublished; }});
    made->resize(width, 420);
    made->show();
    // An ASSERT would return without a value, which does not compile in a function that returns
    // the panel.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
    return made;
  }
  TimelinePanelModel& model() { return panel->model(); }
  QScrollBar* hbar() { return panel->lanesArea()->horizontalScrollBar(); }
  TimelineToolbar& toolbar() { return *panel->toolbar(); }

  // A wheel over the lanes at x from the left of the lanes row (header column
  // included), as it reaches the lanes' viewport: a wheel made here is not
  // handed on from the content to its parents the way one from the window system is.
  void wheel(QPoint angle, Qt::KeyboardModifiers modifiers, int x = 321, int y = 40) {
    // With a header of 220 points and a divider of 1, the default x of 321 in the lanes row lands
    // on x 100 of the viewport.
    QWidget* lanes = panel->lanesArea()->viewport();
    const QPointF at = lanes->mapFrom(panel->lanesRow(), QPointF(x, y));
    // The pixel delta stays null, so the wheel carries only its angle delta.
    QWheelEvent event(at, lanes->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(lanes, &event);
  }
};

}  // namespace

TEST_F(PanelFixture, AltWheelZoomsAroundThePointerPlainWheelOnlyScrolls) {
  // 300 points scrolled plus the pointer's 100 make 400, or 20 s at 20 points per second. That is
  // the time the zoom has to keep under the pointer.
  hbar()->setValue(300);
  EXPECT_EQ(model().hOffset(), -300);
  // 10 × −832 / 120 ≈ −69.3: e^0.693 doubles the zoom; 100 points into the lanes.
  wheel({-832, 0}, Qt::AltModifier);
  EXPECT_NEAR(model().pxPerSec(), 40, 0.01);
  // The zoom leaves its new scroll position pending in scrollToX until the event loop has run. 20
  // s at 40 points per second is 800, less the pointer's 100, hence 700.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !model().scrollToX(); }, 5000));
  EXPECT_EQ(hbar()->value(), 700);
  EXPECT_EQ(model().hOffset(), -700);

  const double zoom = model().pxPerSec();
  const struct {
    const char* what;
    QPoint angle;
  } plain[] = {{"down", {0, -120}}, {"sideways", {-120, 0}}, {"up", {0, 120}}};
  // Without this room the vertical bar could not move, and the check for 0 after the loop would
  // pass without any scrolling.
  EXPECT_GT(panel->lanes()->height(), panel->lanesArea()->viewport()->height());  // room to scroll down
  for (const auto& p : plain) {
    SCOPED_TRACE(p.what);
    wheel(p.angle, Qt::NoModifier);
    EXPECT_EQ(model().pxPerSec(), zoom);
    EXPECT_EQ(model().laneH(), 44);
    // The two columns scroll in separate areas, so their vertical bars have to agree after every
    // wheel or the headers would stand beside the wrong lanes.
    EXPECT_EQ(panel->headerArea()->verticalScrollBar()->value(), panel->lanesArea()->verticalScrollBar()->value());
  }
  EXPECT_NE(hbar()->value(), 700);  // the sideways wheel scrolled as usual
  EXPECT_EQ(panel->lanesArea()->verticalScrollBar()->value(), 0);  // down and up again
  EXPECT_EQ(panel->headerArea()->verticalScrollBar()->value(), 0);

  wheel({0, 120}, Qt::AltModifier);  // one notch: dy 10
  // The height grows by the same exponential as the zoom: 44 × e^0.1 ≈ 48.63. With Alt held, a
  // vertical angle changes the height and a sideways one the zoom.
  EXPECT_NEAR(model().laneH(), 48.63, 0.005);
  EXPECT_EQ(model().pxPerSec(), zoom);
}

TEST_F(PanelFixture, PinchZoomsByTheReportedMagnification) {
  // The second pinch builds on the first: 20 × 1.1 = 22, then 22 × 1.2 = 26.4.
  for (const auto& [value, zoom] : {std::pair{0.1, 22.0}, {0.2, 26.4}}) {
    QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(400, 100),
                              QPointF(400, 100), panel->mapToGlobal(QPointF(400, 100)), value, QPointF());
    QApplication::sendEvent(panel.get(), &event);
    EXPECT_NEAR(model().pxPerSec(), zoom, 1e-9);
  }
}

TEST_F(PanelFixture, HeaderWidthComesFromTheUserDefaults) {
  EXPECT_EQ(model().headerW(), 220);
  EXPECT_EQ(panel->headerArea()->width(), 220);
  TALVENDivider* grip = panel->headerDivider();
  const QPoint from = grip->rect().center();
  QTest::mousePress(grip, Qt::LeftButton, {}, from);
  // Eight moves of 10 points take the width from 220 to 300.
  for (int x = 10; x <= 80; x += 10) QTest::mouseMove(grip, from + QPoint(x, 0));
  EXPECT_EQ(model().headerW(), 300);
  // The model has the new width at once, but the header area takes it only when the pending layout
  // events have run.
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->headerArea()->width(), 300);
  // The file is written when the drag ends, not at every move.
  EXPECT_FALSE(QFile::exists(defaultsFile()));
  QTest::mouseRelease(grip, Qt::LeftButton, {}, from + QPoint(80, 0));

  // A new panel, and a new process reading the file, start at 300.
  std::unique_ptr<TimelinePanel> next = makePanel(1200, false);
  EXPECT_EQ(next->model().headerW(), 300);
  EXPECT_EQ(next->headerArea()->width(), 300);
  // With -e, jq's exit status follows the result, so 0 means that the key is there and equals 300.
  EXPECT_EQ(testenv::run("jq -e '.tlvTLHeaderW == 300' '" + defaultsFile().toStdString() + "' >/dev/null"), 0);

  // A value of the wrong type and a file that does not parse both fall back to 220, while a number
  // is taken as it is, fraction included.
  const struct {
    const char* file;
    double width;
  } stored[] = {{R"({"tlvTLHeaderW": "wide"})", 220}, {"not json", 220}, {R"({"tlvTLHeaderW": 180.5})", 180.5}};
  for (const auto& s : stored) {
    SCOPED_TRACE(s.file);
    QFile file(defaultsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(s.file);
    // Closing flushes the text to disk before the next panel reads it.
    file.close();
    EXPECT_EQ(makePanel(1200, false)->model().headerW(), s.width);
  }
}

TEST_F(PanelFixture, BottomStripOnlyWithoutThe3DView) {
  QWidget* geometry = panel->geometryArea();
  EXPECT_TRUE(panel->bottomStrip()->isVisible());
  // The other rows may take at most 46 points while the strip shows and at most 23 once it is
  // hidden, so the lanes must gain the strip's space.
  EXPECT_GE(panel->lanesRow()->height(), geometry->height() - 46);
  model().setShow3D(true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(panel->bottomStrip()->isVisible());
  EXPECT_GE(panel->lanesRow()->height(), geometry->height() - 23);
}

TEST_F(PanelFixture, StripPlayheadShowsTheScrubOrTransportTime) {
  // At 20 points per second, 3 s is x 60 and a scrub at 5 s is x 100. The last case scrubs to 0
  // during a transport time of 3 s, and the line hides because the scrub leads.
  const struct {
    double transport, scrub;
    bool shown;
    int x;
  } cases[] = {{0, -1, false, 0}, {3, -1, true, 60}, {3, 5, true, 100}, {3, 0, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transport + c.scrub);
    transportTime = c.transport;
    scrubTime = c.scrub;
    panel->movePlayhead();
    EXPECT_EQ(panel->playhead()->isVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(panel->playhead()->x(), c.x);
    }
  }
}

// The marker badge's clock runs with the playhead while playing or scrubbing,
// stays with it where a pause leaves it, and shows the marker time again once
// the playhead is back at the start.
TEST_F(PanelFixture, BadgeClockFollowsThePlayheadWhileItMoves) {
  // Differs from the other times below, so only the last case, stopped at 0 with no scrub, can
  // show it.
  edit->setMarkerTime(2);
  // Formats the expected text with the project's own frame rate, so the cases can be written in
  // seconds.
  const auto clock = [this](double t) { return QString::fromStdString(formatTimecode(true, t, edit->fps())); };
  const struct {
    bool playing;
    double transport, scrub, shown;
  } cases[] = {{false, 7.5, -1, 7.5}, {true, 7.5, -1, 7.5}, {true, 9.25, -1, 9.25}, {false, 3, 4.5, 4.5},
               {false, 0, -1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transport + c.scrub);
    playing = c.playing;
    transportTime = c.transport;
    scrubTime = c.scrub;
    panel->movePlayhead();
    EXPECT_EQ(toolbar().markerTimeLabel()->text(), clock(c.shown));
  }
}

TEST_F(PanelFixture, FollowRecentresOncePerPage) {
  panel = makePanel(820, false);  // 600 points right of the header: 12 s pages at 20 pt/s
  // The page length depends on the width, so the expected pages below hold only if the window
  // really got 820 points.
  ASSERT_EQ(panel->geometryArea()->width(), 820);
  // Counts the scrolls as they start. Qt reports Running only on a change of state, so an
  // animation still under way has to be stopped before a restart is counted.
  int scrolls = 0;
  QObject::connect(panel->scrollAnimation(), &QAbstractAnimation::stateChanged, panel.get(),
                   [&](QAbstractAnimation::State state) { scrolls += state == QAbstractAnimation::Running; });
  const double viewport = panel->lanesArea()->viewport()->width();
  model().setFollowPlayhead(true);
  playing = true;
  // The page is the whole part of t / 12: 11.9 gives 0, 12.1 gives 1 and 36.5 gives 3. The first
  // tick scrolls although it is on page 0, as no page has been followed before it.
  const struct {
    double t;
    int scrolls;
    int64_t page;
  } ticks[] = {{0, 1, 0}, {5, 1, 0}, {11.9, 1, 0}, {12.1, 2, 1}, {20, 2, 1}, {24, 3, 2}, {36.5, 4, 3}};
  for (const auto& tick : ticks) {
    SCOPED_TRACE(tick.t);
    transportTime = tick.t;
    // Called directly, so the test does not depend on when a timer fires.
    panel->followTick();
    EXPECT_EQ(scrolls, tick.scrolls);
    EXPECT_EQ(model().lastFollowAnchor(), tick.page);
  }
  // The target comes from the start of page 3, 36 s, and not from the playhead at 36.5 s: 36 × 20
  // + 10, less half the viewport.
  EXPECT_EQ(panel->scrollAnimation()->endValue().toInt(),
            static_cast<int>(std::lround(36 * 20 + 10 - viewport / 2)));
  // Off and on again within the page, or a stopped mixer: no scroll.
  toolbar().followButton()->click();
  toolbar().followButton()->click();
  panel->followTick();
  playing = false;
  // 60 s lies on page 5, so this tick would scroll if the mixer were still playing.
  transportTime = 60;
  panel->followTick();
  EXPECT_EQ(scrolls, 4);
}

TEST_F(PanelFixture, ZoomSliderDragKeepsTheMiddleTime) {
  hbar()->setValue(600);
  const double half = panel->lanesArea()->viewport()->width() / 2.0;
  // The time in the middle of the viewport is its distance from the content's left edge divided by
  // the starting zoom of 20.
  const double middle = (half + 600) / 20;
  QSlider* slider = toolbar().zoomSlider();
  // The style decides where the handle lies, and QSlider's own initStyleOption is protected, so
  // the option is filled in by hand. Range, position and orientation must match the slider, or the
  // press would miss the handle and not start a drag.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = Qt::Horizontal;
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = option.sliderValue = slider->value();
  const QPoint handle =
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
  QTest::mousePress(slider, Qt::LeftButton, {}, handle);
  for (int step = 1; step <= 4; ++step) {
    QTest::mouseMove(slider, handle + QPoint(8 * step, 0));
    // Each step has to finish its re-centring, which clears zoomTarget, before the next one
    // changes the zoom again.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !model().zoomTarget(); }, 5000));
  }
  QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(32, 0));
  EXPECT_GT(model().pxPerSec(), 20);
  // Scrolling by time is exact to the whole second.
  EXPECT_NEAR((half + hbar()->value()) / model().pxPerSec(), middle, 1.0);
  // Released: fitting no longer re-centres.
  toolbar().fitButton()->click();
  EXPECT_FALSE(model().zoomTarget());
}

TEST_F(PanelFixture, ClipDialogNotificationOpensTheSelectedTrack) {
  // With no track selected the notification opens nothing.
  TALVENNotificationHub::shared().post(QString::fromLatin1(talvenOpenClipDialog));
  EXPECT_FALSE(model().showClip());
  EditTracks tracks = edit->tracks();
  tracks[3].volume = 0.5f;
  tracks[3].locked = true;
  edit->setTracks(tracks);
  edit->setSelectedID(std::string("t3"));
  TALVENNotificationHub::shared().post(QString::fromLatin1(talvenOpenClipDialog));
  // Checked without running the event loop, so the hub has to deliver within post().
  EXPECT_TRUE(model().showClip());
  EXPECT_EQ(model().clip.clipID, "t3");
  EXPECT_EQ(model().clip.clipGainText, "0.50");
  EXPECT_TRUE(model().clip.clipLocked);
}

TEST_F(PanelFixture, LoopGroupWritesThroughAndZoomsToTheRegion) {
  // The loop group is dimmed to 0.45 while the loop is off and drawn in full while it is on.
  auto opacity = [&] { return static_cast<QGraphicsOpacityEffect*>(toolbar().loopGroup()->graphicsEffect())->opacity(); };
  EXPECT_DOUBLE_EQ(opacity(), 0.45);
  toolbar().loopButton()->click();  // on without a region: the whole project
  EXPECT_TRUE(timelineLoopOn);
  EXPECT_EQ(timelineLoopEnd, 120);
  EXPECT_EQ(loopPublished, 1);
  EXPECT_DOUBLE_EQ(opacity(), 1.0);
  toolbar().commitLoopStart(5);
  toolbar().commitLoopEnd(15);
  EXPECT_EQ(timelineLoopStart, 5);
  EXPECT_EQ(timelineLoopEnd, 15);

  // A panel made now starts where this one stopped.
  std::unique_ptr<TimelinePanel> next = makePanel(1000, false);
  // The zoom expected below is worked out from this width, so a window of another size would make
  // it meaningless.
  ASSERT_EQ(next->model().panelWidth(), 1000);
  EXPECT_EQ(next->model().loop(), (timeline::LoopRegion{true, 5, 15}));

  // 1000 wide, header 220: 779 / 10 × 0.9 points per second, follow off.
  next->model().setFollowPlayhead(true);
  next->toolbar()->zoomToLoopButton()->click();
  EXPECT_NEAR(next->model().pxPerSec(), 70.11, 1e-9);
  EXPECT_FALSE(next->model().followPlayhead());
  next->toolbar()->commitLoopEnd(5.01);  // 5.1: a region of 0.1 s still zooms
  // A region of 0.04 s is too short to zoom to, so the button leaves the 20 points per second set
  // on the next line as they are.
  next->model().setLoop({true, 5, 5.04});
  next->model().setPxPerSec(20);
  next->toolbar()->zoomToLoopButton()->click();
  EXPECT_EQ(next->model().pxPerSec(), 20);
}

TEST_F(PanelFixture, SnapMenuAndButtons) {
  QActionGroup* grids = toolbar().snapGrids();
  // In the "frames" mode that SetUp chose, the grid steps cannot be picked. They become available
  // once the mode is "grid".
  for (QAction* grid : grids->actions()) EXPECT_FALSE(grid->isEnabled());
  for (QAction* mode : toolbar().snapModes()->actions())
    if (mode->data().toString() == QLatin1String("grid")) mode->trigger();
  EXPECT_EQ(snapMode, "grid");
  for (QAction* grid : grids->actions()) EXPECT_TRUE(grid->isEnabled());
  grids->actions().at(2)->trigger();
  // The step goes to the global and to the model, and the two have to agree.
  EXPECT_EQ(snapGridStep, 5.0);
  EXPECT_EQ(model().snapGrid(), 5.0);

  EXPECT_FALSE(toolbar().splitButton()->isEnabled());
  edit->setSelectedID(std::string("t0"));
  EXPECT_TRUE(toolbar().splitButton()->isEnabled());

  toolbar().markerButton()->click();
  // The button only opens the sheet. No marker exists until the sheet is confirmed.
  EXPECT_TRUE(model().showMarkerSheet());
  EXPECT_TRUE(edit->markers().empty());
}

TEST_F(PanelFixture, RenderThreadReadsWholeLoopFramesWhileTheToolbarTogglesTheLoop) {
  // Declared before the panel, whose publishLoop service holds a reference to it, so that it is
  // destroyed after the panel.
  TALVENVoiceMixer mixer;
  // The tab is a global shared with other tests, so its value is kept here and put back at the
  // end.
  const TALVENMainTab tabWas = currentTab.load();
  currentTab = TALVENMainTab::create;
  std::unique_ptr<TimelinePanel> looped = std::make_unique<TimelinePanel>(
      std::make_unique<TimelinePanelModel>(*edit, 0.0, nullptr, false),
      TimelinePanelServices{.isPlaying = {}, .publishLoop = [&mixer] { publishTimelineLoop(mixer); }});
  // Both ends are set before the reader starts, so the only start frames it may meet are 0 and 2 ×
  // 48000 = 96000.
  looped->toolbar()->commitLoopStart(2);
  looped->toolbar()->commitLoopEnd(8);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> strays{0};
  // What the render block reads: each frame whole, one of the values written.
  std::thread render([&] {
    while (!stop.load()) {
      const int64_t start = mixer.loopStartFrame();
      if (start != 0 && start != 2 * 48000) ++strays;
    }
  });
  // An even number of clicks leaves the loop switched as it was before them, so the start frame
  // must be back at 96000 afterwards.
  for (int i = 0; i < 400; ++i) looped->toolbar()->loopButton()->click();
  // The thread uses locals of this test by reference and must be joined before they go. Destroying
  // a std::thread that is still joinable ends the program, so no ASSERT may return between its
  // start and the join.
  stop = true;
  render.join();
  EXPECT_EQ(strays, 0);
  EXPECT_EQ(mixer.loopStartFrame(), 2 * 48000);
  currentTab = tabWas;
}

}  // namespace timeline_panel_test
