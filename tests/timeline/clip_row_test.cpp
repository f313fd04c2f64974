/*
 * Drives a clip's row on a real timeline panel with mouse events and checks what ends up in the
 * project, the panel's model and the painted picture. Most tests run the same way: shape track a,
 * call show for a new panel, aim at a point computed from the clip's rectangle, drag or click,
 * then read the project again. Snap settings and the playhead time are globals, which the fixture
 * resets before a test. A move is written to the project at the release, whereas trims and fades
 * are written as the mouse moves, and signal spies tell the two apart.
 */
#include "timeline/clips/clip_row.h"

#include "app/lang.h"
#include "core/player_state.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "timeline/lanes/track_stack.h"
#include "support/test_env.h"
#include "timeline/panel/timeline_panel.h"
#include "timeline/ruler/lane_overlay.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace clip_row_test {
namespace {

// A project of clips at 20 points per second; each test shapes track "a".
struct ClipFixture : ::testing::Test {
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  std::unique_ptr<TimelinePanel> panel;

  // Track a covers 1 s to 11 s, which is 20 to 220 points at the starting scale. Showing is left
  // to the test, so tracks can be shaped before a panel reads them.
  void SetUp() override {
    snapMode = "off";
    snapGridStep = 1.0;
    snapMarkerTime = 0;
    transportTime = 0;
    EditTrack a, b;
    a.id = "a";
    a.name = "Alpha";
    a.duration = 10;
    a.startOffset = 1;
    a.peaks.assign(500, 0.4f);
    b.id = "b";
    b.name = "Beta";
    b.type = "spatial_object";
    b.duration = 4;
    edit->setTracks({a, b});
  }
  // Builds a new panel and then destroys the one before, so row and menu pointers taken earlier
  // are dead after a second call, and a scale set on the old model is gone.
  void show() {
    panel = std::make_unique<TimelinePanel>(std::make_unique<TimelinePanelModel>(*edit, 0.0, nullptr, true),
                                            TimelinePanelServices{});
    panel->resize(1200, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }
  void shape(const std::function<void(EditTrack&)>& change) {
    EditTracks tracks = edit->tracks();
    change(tracks[0]);
    edit->setTracks(tracks);
  }
  const EditTrack& a() const { return edit->tracks()[0]; }
  // The cast is unchecked, so the id must belong to a track whose main row is a clip row.
  TimelineClipRow* row(const std::string& id = "a") {
    return static_cast<TimelineClipRow*>(panel->lanes()->mainRow(id));
  }
  // The point of the clip's rectangle at (fx of its width, y).
  QPoint clipAt(double fx, double y) {
    // In the row's own coordinates, with fx 0 at the clip's left edge and 1 at its right. The
    // rectangle is read anew, so the point follows an earlier move or trim.
    const QRectF clip = row()->clipRect();
    return QPointF(clip.left() + fx * clip.width(), y).toPoint();
  }
  // Press at from, move by each travel in turn (points), release at the last.
  void drag(QPoint from, std::initializer_list<int> travels, const std::function<void()>& perStep = {}) {
    QTest::mousePress(row(), Qt::LeftButton, {}, from);
    QPoint at = from;
    for (const int dx : travels) {
      // Travels count from the press point and don't add up: {10, 40} ends 40 points away, not 50.
      // perStep runs while the button is still down.
      at = from + QPoint(dx, 0);
      QTest::mouseMove(row(), at);
      if (perStep) perStep();
    }
    QTest::mouseRelease(row(), Qt::LeftButton, {}, at);
  }
};

TEST_F(ClipFixture, AMoveSnapsAndWritesOnceAtTheRelease) {
  struct Case {
    const char* mode;
    double grid, marker, pxPerSec, start;
    int travel;
    double landed;
  } cases[] = {
      {"grid", 0.5, 0, 20, 1.0, 6, 1.5},           // 1.3 → 1.5
      {"marker", 1, 8.0, 20, 7.0, 14, 8.0},        // 7.7 → 8.0
      {"marker", 1, 8.0, 20, 7.0, 12, 7.6},        // 7.6 stays
      {"frames", 1, 0, 80, 2.9755, 3, 3.0},        // 3.013 → 3.0
      {"off", 1, 0, 20, 1.0, -60, 0},              // below 0 → 0
      {"off", 1, 0, 20, 1.0, 6, 1.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.travel));
    snapMode = c.mode;
    snapGridStep = c.grid;
    snapMarkerTime = c.marker;
    shape([&](EditTrack& t) { t.startOffset = c.start; });
    edit->setSelectedID(std::nullopt);
    show();
    // The scale belongs to the new panel's model and has to be set before clipAt measures. In the
    // frames case 3 points at 80 per second are 0.0375 s, and 2.9755 + 0.0375 = 3.013.
    panel->model().setPxPerSec(c.pxPerSec);
    QSignalSpy writes(edit.get(), &EditProject::tracksChanged);
    int writesWhileMoving = 0;
    // The spy's total is added after each step, so a write during the drag leaves the sum above 0
    // whichever step made it.
    drag(clipAt(0.5, 10), {1, c.travel / 2, c.travel}, [&] { writesWhileMoving += static_cast<int>(writes.size()); });
    EXPECT_EQ(writesWhileMoving, 0);
    EXPECT_EQ(writes.size(), 1);
    EXPECT_NEAR(a().startOffset, c.landed, 1e-9);
    EXPECT_EQ(edit->selectedID(), std::optional<std::string>("a"));
    EXPECT_FALSE(panel->model().drag.dragClipID);
  }
}

TEST_F(ClipFixture, WhileMovingTheClipIsDrawnAtTheDragAndLabelled) {
  show();
  const QPoint from = clipAt(0.5, 10);
  QTest::mousePress(row(), Qt::LeftButton, {}, from);
  QTest::mouseMove(row(), from + QPoint(40, 0));
  EXPECT_NEAR(row()->clipRect().left(), 60, 1e-9);  // 3 s at 20 points per second
  auto* label = panel->lanes()->findChild<QLabel*>(QStringLiteral("clipTimeLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  EXPECT_TRUE(label->text().endsWith(QStringLiteral("F")));
  EXPECT_EQ(a().startOffset, 1);  // the project keeps the old start
  // The same label is asked again after the release, so it has to be hidden then and not deleted.
  QTest::mouseRelease(row(), Qt::LeftButton, {}, from + QPoint(40, 0));
  EXPECT_FALSE(label->isVisible());
}

TEST_F(ClipFixture, ALockedClipNeitherMovesNorSelectsNorShowsHandles) {
  shape([](EditTrack& t) { t.locked = true; });
  show();
  QSignalSpy writes(edit.get(), &EditProject::tracksChanged);
  drag(clipAt(0.5, 10), {10, 40});
  EXPECT_EQ(writes.size(), 0);
  EXPECT_FALSE(edit->selectedID());
  // Selected through the project because the drag didn't select it. The trim test finds handles on
  // a selected clip, so it is the lock that turns both ends into body here.
  edit->setSelectedID("a");
  EXPECT_EQ(row()->partAt(clipAt(0, 10) + QPoint(2, 0)), TimelineClipRow::Part::body);
  EXPECT_EQ(row()->partAt(clipAt(1, 10) - QPoint(2, 0)), TimelineClipRow::Part::body);
}

TEST_F(ClipFixture, ClicksSelectAndClear) {
  show();
  QTest::mouseClick(row(), Qt::LeftButton, {}, clipAt(0.5, 10));
  EXPECT_EQ(edit->selectedID(), std::optional<std::string>("a"));
  QTest::mouseClick(row(), Qt::LeftButton, {}, clipAt(1, 10) + QPoint(30, 0));  // the row's background
  EXPECT_FALSE(edit->selectedID());
  EXPECT_EQ(TimelineClipRow::Part::body, row()->partAt(clipAt(0.5, 10)));
}

// The loop band lies over the lanes; events sent to the panel's window reach
// whatever widget lies under the pointer, as a user's clicks do.
TEST_F(ClipFixture, AClipUnderTheLoopBandTakesClicksAndDrags) {
  show();
  // The clip's middle is at 120 points, which is 6 s and so well inside the band from 0.5 to 8.
  panel->model().setLoop({true, 0.5, 8});
  QWindow* window = panel->windowHandle();
  ASSERT_NE(window, nullptr);
  const auto inWindow = [&](QPoint at) { return row()->mapTo(panel.get(), at); };
  const QPoint middle = clipAt(0.5, 10);
  // The events below go to the window, so this must hold first: if the band were hit instead of
  // the row, they would not reach the clip.
  ASSERT_EQ(panel->childAt(inWindow(middle)), row());

  QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(middle));
  EXPECT_EQ(edit->selectedID(), std::optional<std::string>("a"));

  edit->setSelectedID(std::nullopt);
  QTest::mousePress(window, Qt::LeftButton, {}, inWindow(middle));
  for (const int dx : {2, 20, 40}) QTest::mouseMove(window, inWindow(middle + QPoint(dx, 0)));
  QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(middle + QPoint(40, 0)));
  EXPECT_NEAR(a().startOffset, 3, 1e-9);  // 40 points at 20 points per second
  EXPECT_EQ(edit->selectedID(), std::optional<std::string>("a"));
}

// Records the paint events a widget receives.
struct PaintLog : QObject {
  std::vector<QRegion> regions;
  explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
  // Returning false lets the widget handle the event as usual; true would swallow the very paint
  // that is being recorded.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
};

// A long clip with a dense waveform and both fades.
void makeBusy(EditTrack& t) {
  t.duration = 120;
  t.startOffset = 0.4;
  t.trimStart = 0.3;
  t.peaks.resize(6000);
  // 37 and 101 share no factor, so 101 peaks pass before a value repeats, and neighbours lie far
  // apart: 0, 37, 74, 10 before the division. The largest, 100 / 90, goes above 1.
  for (size_t i = 0; i < t.peaks.size(); ++i) t.peaks[i] = static_cast<float>((i * 37) % 101) / 90.0f;
  t.fadeIn = 1.5;
  t.fadeOut = 2;
  t.fadeOutCurve = "scurve";
}

// Drawing a row in narrow strips gives the picture a drawing of the whole row
// gives: a row draws only the part of a long clip it shows.
TEST_F(ClipFixture, StripsDrawTheSamePictureAsTheWholeRow) {
  shape([](EditTrack& t) {
    makeBusy(t);
    t.name.clear();  // glyphs cut at a strip's side are rasterised apart from the rest
  });
  edit->setSelectedID("a");
  show();
  for (const double pxPerSec : {20.0, 3.0, 0.7}) {
    SCOPED_TRACE(pxPerSec);
    panel->model().setPxPerSec(pxPerSec);
    TimelineClipRow* r = row();
    // At 20 points per second the clip is 119.7 × 20 = 2394 points long, so an area of at most
    // 1400 shows just its beginning. At 0.7 it is about 84 points long.
    const QRect area(0, 0, std::min(r->width(), 1400), r->height());
    QImage whole(area.size(), QImage::Format_ARGB32_Premultiplied), strips(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds arbitrary memory, so without the fill the comparison would read noise
    // wherever nothing is drawn.
    whole.fill(Qt::transparent);
    strips.fill(Qt::transparent);
    {
      QPainter painter(&whole);
      r->paintRow(painter, area);
    }
    // Each strip into an image of its own size, as a row's picture is drawn.
    for (int x = 0, w = 1; x < area.width(); x += w, w = w % 5 + 1) {
      // Widths run 1, 2, 3, 4, 5 and start over, so the strips' sides fall at changing places in
      // the waveform.
      QImage strip(w, area.height(), QImage::Format_ARGB32_Premultiplied);
      strip.fill(Qt::transparent);
      {
        QPainter painter(&strip);
        // paintRow takes the row's coordinates, so column x is shifted to the strip's column 0.
        // The block ends the painter before the strip is copied into the picture.
        painter.translate(-x, 0);
        r->paintRow(painter, QRect(x, 0, w, area.height()));
      }
      QPainter(&strips).drawImage(x, 0, strip);
    }
    // Antialiased edges round a level or two apart when the shapes around them
    // are cut elsewhere, and the clip's own rounded ends are clipped by the
    // body's outline as a whole; a layer drawn or left out differs by far more.
    const QRectF clip = r->clipRect();
    int differing = 0;
    for (int y = 0; y < area.height(); ++y)
      for (int x = 0; x < area.width(); ++x) {
        if (std::abs(x - clip.left()) < 3 || std::abs(x - clip.right()) < 3) continue;
        const QRgb a = whole.pixel(x, y), b = strips.pixel(x, y);
        differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                               std::abs(qAlpha(a) - qAlpha(b))}) > 4;
      }
    EXPECT_EQ(differing, 0);
  }
}

// The line over the lanes moves without the rows drawing their clips again:
// the columns it leaves and enters are copied from the rows' pictures.
TEST_F(ClipFixture, APlayheadMoveRepaintsTheRowsOnlyUnderTheLine) {
  shape(makeBusy);
  edit->setSelectedID("a");
  show();
  QWidget* line = panel->laneOverlay()->playheadLine();
  PaintLog lineLog(line), rowA(row("a")), rowB(row("b"));
  // Moves the line and waits for its paint (which comes with every other pending one).
  const auto moveTo = [&](double t) {
    // Cleared first so that the logs hold this step's paints. transportTime has to be set before
    // movePlayhead, which takes no time as an argument. The result is false if the line isn't
    // painted within 5000 ms.
    rowA.regions.clear();
    rowB.regions.clear();
    const size_t linePaints = lineLog.regions.size();
    transportTime = t;
    panel->movePlayhead();
    return testenv::processEventsUntil([&] { return lineLog.regions.size() > linePaints; }, 5000);
  };
  ASSERT_TRUE(moveTo(0.5));  // the line appears; the first paint of everything is done
  const int drawsA = row("a")->pictureDraws(), drawsB = row("b")->pictureDraws();
  // A counter stuck at 0 would let the two equalities at the end pass without proving anything.
  EXPECT_GT(drawsA, 0);
  int lastX = line->x();
  for (const double t : {1.0, 1.05, 2.0, 7.5, 7.55}) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(moveTo(t));
    const int x = line->x();
    // One column is granted on either side of the line, at its old and its new place, and the
    // height of 1 << 20 reaches past the rows so that just x matters. From 1.0 to 1.05 s the line
    // moves one point and the two strips overlap.
    const QRegion underLine = QRegion(x - 1, 0, 3, 1 << 20) + QRegion(lastX - 1, 0, 3, 1 << 20);
    for (const PaintLog* log : {&rowA, &rowB})
      for (const QRegion& painted : log->regions)
        EXPECT_TRUE((painted - underLine).isEmpty()) << painted.boundingRect().x() << " " << painted.boundingRect().width();
    lastX = x;
  }
  EXPECT_EQ(row("a")->pictureDraws(), drawsA);
  EXPECT_EQ(row("b")->pictureDraws(), drawsB);
}

// A head trim moves clip start and trim start together, so the sound keeps its place in time. In
// the first case -100 points are -5 s, but the start has just 1 s to give: it goes from 1 to 0 and
// the trim start from 4 to 3. A trim end of 0 stands for the file's end.
TEST_F(ClipFixture, TrimsWriteEveryStepWithinTheirBounds) {
  struct Case {
    const char* name;
    bool head;
    double start, trimStart, trimEnd;
    int travel;
    double wantStart, wantTrimStart, wantTrimEnd;
  } cases[] = {
      {"head not before time 0", true, 1.0, 4.0, 0, -100, 0, 3.0, 0},
      {"head not before the file", true, 5.0, 0.5, 0, -100, 4.5, 0, 0},
      {"head leaves 0.05 s", true, 1.0, 0, 0, 400, 10.95, 9.95, 0},
      {"tail leaves 0.05 s", false, 1.0, 0, 0, -400, 1.0, 0, 0.05},
      {"tail not past the file", false, 1.0, 2.0, 6.0, 400, 1.0, 2.0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shape([&](EditTrack& t) {
      t.startOffset = c.start;
      t.trimStart = c.trimStart;
      t.trimEnd = c.trimEnd;
    });
    edit->setSelectedID("a");
    show();
    QSignalSpy writes(edit.get(), &EditProject::tracksChanged);
    const QPoint handle = c.head ? clipAt(0, 15) + QPoint(3, 0) : clipAt(1, 15) - QPoint(3, 0);
    ASSERT_EQ(row()->partAt(handle), c.head ? TimelineClipRow::Part::trimStart : TimelineClipRow::Part::trimEnd);
    drag(handle, {c.travel / 4, c.travel / 2, c.travel});
    // The first case reaches its bound at the first step (-25 points are -1.25 s), yet the later
    // steps that land there again are written as well.
    EXPECT_EQ(writes.size(), 3);  // one per step, none at the release
    EXPECT_NEAR(a().startOffset, c.wantStart, 1e-9);
    EXPECT_NEAR(a().trimStart, c.wantTrimStart, 1e-9);
    EXPECT_NEAR(a().trimEnd, c.wantTrimEnd, 1e-9);
    EXPECT_GE(a().trimEnd > 0 ? a().trimEnd - a().trimStart : a().duration - a().trimStart, 0.05 - 1e-9);
    EXPECT_FALSE(panel->model().drag.dragTrim);
  }
}

TEST_F(ClipFixture, AShortClipStaysSixPointsWide) {
  // 0.1 s at 20 points per second would be 2 points. The rectangle is widened to 6, so the right
  // edge of so short a clip doesn't tell its end time.
  shape([](EditTrack& t) { t.trimEnd = 0.1; });
  show();
  EXPECT_EQ(row()->clipRect().width(), 6);
}

TEST_F(ClipFixture, FadeHandlesStopAtTheirBoundsAndOpenTheDialog) {
  shape([](EditTrack& t) {
    t.fadeIn = 1;
    t.fadeOut = 0;
    t.fadeOutCurve = "exp";
  });
  edit->setSelectedID("a");
  show();
  const QPoint fadeIn = clipAt(0, 5) + QPoint(20, 0);  // 1 s in
  // Without a fade-out its handle sits on the clip's right edge, so the aim is one point inside.
  const QPoint fadeOut = clipAt(1, 5) - QPoint(1, 0);
  ASSERT_EQ(row()->partAt(fadeIn), TimelineClipRow::Part::fadeIn);
  ASSERT_EQ(row()->partAt(fadeOut), TimelineClipRow::Part::fadeOut);
  QSignalSpy writes(edit.get(), &EditProject::tracksChanged);
  // -10 points leave 0.5 s; -100 points would give 1 - 5 = -4 s and stop at 0.
  drag(fadeIn, {-10, -100});
  EXPECT_EQ(writes.size(), 2);
  EXPECT_EQ(a().fadeIn, 0);
  // With the fade at 0 its handle is back at the left edge, where this drag begins. 1000 points
  // are 50 s, cut to the clip's 10 s.
  drag(clipAt(0, 5), {100, 1000});
  EXPECT_EQ(a().fadeIn, 10);  // the visible length
  drag(fadeOut, {-40});
  EXPECT_NEAR(a().fadeOut, 2, 1e-9);
  EXPECT_EQ(a().fadeOutCurve, "exp");
  EXPECT_FALSE(panel->model().drag.dragFade);

  EXPECT_FALSE(panel->model().showClip());
  QTest::mouseDClick(row(), Qt::LeftButton, {}, clipAt(0, 5) + QPoint(200, 0));  // the fade-in's end, 10 s in
  EXPECT_TRUE(panel->model().showClip());
  EXPECT_EQ(panel->model().clip.clipID, "a");
}

// Opens the clip's menu with a right click and gives its entries by text.
struct MenuFixture : ClipFixture {
  // Returns while the menu is still open, so it is up to the caller to trigger an entry or close
  // it.
  QMenu* openMenu() {
    QTest::mouseClick(row(), Qt::RightButton, {}, clipAt(0.5, 10));
    return row()->menu();
  }
  // Gives null when no entry matches. An entry that opens a submenu is also found by the submenu's
  // title.
  static QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
      if (action->text() == text || (action->menu() && action->menu()->title() == text)) return action;
    return nullptr;
  }
};

TEST_F(MenuFixture, ARightClickSelectsAndALockedClipOffersOnlyItsSafeEntries) {
  shape([](EditTrack& t) { t.locked = true; });
  show();
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  // A left drag leaves a locked clip unselected, but the right click does select it.
  EXPECT_EQ(edit->selectedID(), std::optional<std::string>("a"));
  QStringList enabled, all;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    all << action->text();
    if (action->isEnabled()) enabled << action->text();
  }
  EXPECT_EQ(all.size(), 13);
  EXPECT_EQ(enabled, (QStringList{localized(QStringLiteral("clip_settings")), localized(QStringLiteral("clip_rename")), localized(QStringLiteral("clip_color")), localized(QStringLiteral("clip_unlock")), localized(QStringLiteral("clip_delete"))}));
  menu->close();
}

TEST_F(MenuFixture, FadePresetsCarryTheCheckMark) {
  struct Case {
    double fade;
    const char* key;
    double seconds;
  } cases[] = {{0, "fade_off", 0}, {0.5004, "fade_sec", 0.5}, {0.7, "fade_custom", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const QString text = localized(QString::fromLatin1(c.key));
    // The check mark is looked for in the entry's text, not in the action's checked state. 0.5004
    // s counts as the 0.5 s preset, while 0.7 s matches no preset and marks the custom entry.
    const QString checkedText = QStringLiteral("✓ ") + (c.seconds > 0 ? text.arg(c.seconds) : text);
    shape([&](EditTrack& t) { t.fadeIn = c.fade; });
    show();
    QMenu* fades = entry(openMenu(), localized(QStringLiteral("clip_fade_in")))->menu();
    QStringList checked;
    for (QAction* action : fades->actions())
      if (action->text().startsWith(QStringLiteral("✓ "))) checked << action->text();
    EXPECT_EQ(checked, QStringList{checkedText});
    row()->menu()->close();
  }
  shape([](EditTrack& t) { t.fadeOutCurve = "log"; });
  show();
  entry(entry(openMenu(), localized(QStringLiteral("clip_fade_out")))->menu(), localized(QStringLiteral("fade_sec")).arg(2))->trigger();
  EXPECT_EQ(a().fadeOut, 2);
  EXPECT_EQ(a().fadeOutCurve, "log");
}

TEST_F(MenuFixture, MovesLockAndTrimResets) {
  show();
  // With the 1 s grid from SetUp the playhead at 12.4 s puts the clip at 12; with snapping off it
  // lands on 12.4 exactly.
  snapMode = "grid";
  transportTime = 12.4;
  entry(openMenu(), localized(QStringLiteral("clip_move_playhead")))->trigger();
  EXPECT_EQ(a().startOffset, 12);
  snapMode = "off";
  entry(openMenu(), localized(QStringLiteral("clip_move_playhead")))->trigger();
  EXPECT_NEAR(a().startOffset, 12.4, 1e-9);
  entry(openMenu(), localized(QStringLiteral("clip_lock")))->trigger();
  EXPECT_TRUE(a().locked);
  EXPECT_NE(entry(openMenu(), localized(QStringLiteral("clip_unlock"))), nullptr);
  row()->menu()->close();
  // Unlocked directly, since a locked clip's menu leaves the trim reset used below disabled.
  edit->setClipLock("a", false);

  struct Case {
    double start, trimStart, trimEnd, duration;
    double wantStart, wantTrimEnd;
  } cases[] = {{2, 5, 7, 10, 0, 10}, {10, 5, 7, 10, 5, 10}, {3, 1, 2, 0, 2, 0}};
  // The reset moves the start back by the trim start, so the sound stays where it was: 10 - 5 = 5.
  // With a start of 2 that would be -3, so it stops at 0 instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    shape([&](EditTrack& t) {
      t.startOffset = c.start;
      t.trimStart = c.trimStart;
      t.trimEnd = c.trimEnd;
      t.duration = c.duration;
    });
    entry(openMenu(), localized(QStringLiteral("clip_trim_reset")))->trigger();
    EXPECT_EQ(a().startOffset, c.wantStart);
    EXPECT_EQ(a().trimStart, 0);
    EXPECT_EQ(a().trimEnd, c.wantTrimEnd);  // unknown duration: to the file's end, not 0.05 s
  }
}

TEST_F(MenuFixture, SettingsColourAndDeleteEntries) {
  show();
  for (const QString& text : {localized(QStringLiteral("clip_settings")), localized(QStringLiteral("clip_rename")), localized(QStringLiteral("clip_move_to"))}) {
    // The entry before has left the dialog open, so the flag is cleared to make the next entry
    // open it by itself.
    panel->model().setShowClip(false);
    entry(openMenu(), text)->trigger();
    EXPECT_TRUE(panel->model().showClip()) << text.toStdString();
  }
  entry(openMenu(), localized(QStringLiteral("clip_color")))->trigger();
  EXPECT_TRUE(panel->model().showColor());
  EXPECT_EQ(panel->model().colorID, "a");
  // Deletion comes last because afterwards the first track is Beta, and a() would read that one.
  entry(openMenu(), localized(QStringLiteral("clip_delete")))->trigger();
  EXPECT_FALSE(edit->trackIndex("a"));
}

}  // namespace

}  // namespace clip_row_test
