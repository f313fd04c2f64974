// One clock in the create workspace of the running studio: the marker badge's
// clock, the ruler's labels and the playhead read one time on one base (the
// project's start offset) at the start, while playing, after a pause and after
// Stop. The ruler is read from what it paints, the playhead from where it stands.
#include "core/player_state.h"
#include "program_fixture.h"
#include "support/painted_texts.h"
#include "timeline/panel/timeline_panel.h"
#include "timeline/panel/timeline_panel_model.h"
#include "timeline/panel/timeline_toolbar.h"
#include "timeline/ruler/timeline_ruler.h"

#include <QLabel>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace one_clock_test {

namespace {

// Seconds of "hh:mm:ss.mmm  ffF" (the badge) or "mm:ss" (a ruler label).
std::optional<double> secondsOf(const QString& text) {
  static const QRegularExpression badge(QStringLiteral(R"(^(\d+):(\d\d):(\d\d)\.(\d\d\d)\s)"));
  static const QRegularExpression label(QStringLiteral(R"(^(\d+):(\d\d)$)"));
  if (const auto m = badge.match(text); m.hasMatch())
    return m.captured(1).toInt() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toInt() +
           m.captured(4).toInt() / 1000.0;
  if (const auto m = label.match(text); m.hasMatch()) return m.captured(1).toInt() * 60.0 + m.captured(2).toInt();
  return std::nullopt;
}

// The time the ruler's labels give a point x of its axis: the label of the last
// tick at or before x, plus the seconds from that tick to x.
std::optional<double> rulerTimeAt(QWidget& ruler, double x, double pxPerSec) {
  std::optional<double> best;
  double bestTickX = -1;
  for (const testenv::PaintedText& painted : testenv::paintedTexts(ruler)) {
    const std::optional<double> seconds = secondsOf(painted.text);
    if (!seconds) continue;
    // A label starts 3 points right of its tick, which falls on a whole second.
    const double tickX = std::round((painted.at.x() - 3) / pxPerSec) * pxPerSec;
    if (tickX <= x + 0.5 && tickX > bestTickX) {
      bestTickX = tickX;
      best = *seconds + (x - tickX) / pxPerSec;
    }
  }
  return best;
}

TEST(OneClock, TheBadgeTheRulerAndThePlayheadReadOneTimeAtStartWhilePlayingPausedAndStopped) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  RunningStudio program;
  EditProject& edit = program.edit();
  edit.importAudioFile(RunningStudio::toneFile("clock", 6.0, 440));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return edit.tracks().size() == 1; }));
  TimelinePanel* panel = nullptr;
  ASSERT_TRUE(testenv::processEventsUntil([&] { return (panel = program.mainWindow().findChild<TimelinePanel*>()); }));
  auto* toolbar = panel->findChild<TimelineToolbar*>();
  auto* ruler = panel->findChild<TimelineRuler*>();
  auto* playhead = panel->findChild<QWidget*>(QStringLiteral("stripPlayhead"));
  ASSERT_TRUE(toolbar && ruler && playhead);
  ASSERT_GT(edit.smpteStartOffset().size(), 0u);

  struct Moment {
    const char* name;
    std::function<void()> reach;
  };
  const Moment moments[] = {
      {"at the start", [] {}},
      {"while playing",
       [&] {
         program.menuItem("tr_play_menu")->trigger();
         ASSERT_TRUE(testenv::processEventsUntil([] { return transportTime.load() > 1.5; }));
       }},
      {"after a pause", [&] { program.menuItem("tr_play_menu")->trigger(); }},
      {"after Stop",
       [&] {
         program.menuItem("tr_play_menu")->trigger();
         ASSERT_TRUE(testenv::processEventsUntil([] { return transportTime.load() > 2.5; }));
         program.menuItem("tr_stop_menu")->trigger();
       }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    moment.reach();
    QTest::qWait(150);  // a few frames of the playhead's refresh
    const double pxPerSec = panel->model().pxPerSec();
    const double playheadX = playhead->x();
    const std::optional<double> badge = secondsOf(toolbar->markerTimeLabel()->text());
    const std::optional<double> onRuler = rulerTimeAt(*ruler, playheadX, pxPerSec);
    ASSERT_TRUE(badge) << toolbar->markerTimeLabel()->text().toStdString();
    ASSERT_TRUE(onRuler);
    EXPECT_NEAR(*onRuler, *badge, 1.0 / pxPerSec) << "playhead at " << playheadX / pxPerSec << " s";
  }
}

}  // namespace

}  // namespace one_clock_test
