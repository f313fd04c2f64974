/*
 * Checks how one field of a track, found by its id, is written to the project, and how a committed
 * fade length becomes a stored one. RecordedProject keeps the calls the project makes, so a test
 * can compare the stored tracks, the change signal, the dirty flag and the mixer calls of a single
 * write.
 */
#include "inspector/track_write.h"
#include "project/call_log.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

namespace track_write_test {
namespace {

EditTrack track(const char* id) {
  EditTrack t;
  t.id = id;
  t.type = "spatial_object";
  return t;
}

}  // namespace

TEST(TrackWrite, WritesOneFieldAsOneChange) {
  struct Case {
    const char* name;
    std::function<void(EditTrack&)> change;
    TrackFieldKind kind;
    std::vector<std::string> calls;  // besides the project's own notice
  };
  // A plain field reaches no mixer call. A fade sends the complete set of lengths and curves once,
  // then a push for the track's id and one for the same id with "#R".
  const Case cases[] = {
      {"emoji", [](EditTrack& t) { t.emoji = "🔔"; }, TrackFieldKind::plain, {}},
      {"fade in", [](EditTrack& t) { t.fadeIn = 2.5; }, TrackFieldKind::fade,
       {"mixer.setFades trk_b 2.5 0 linear linear", "mixer.pushFades trk_b", "mixer.pushFades trk_b#R"}},
      {"fade out curve", [](EditTrack& t) { t.fadeOutCurve = "scurve"; }, TrackFieldKind::fade,
       {"mixer.setFades trk_b 0 0 linear scurve", "mixer.pushFades trk_b", "mixer.pushFades trk_b#R"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedProject f({track("trk_a"), track("trk_b")});
    EditTrack expected = f.at(1);
    // The change runs twice, here on a copy and again inside writeTrackField, so it must give the
    // same result each time.
    c.change(expected);
    const EditTrack untouched = f.at(0);
    QSignalSpy changes(&f.p(), &EditProject::tracksChanged);
    f.log.calls.clear();
    writeTrackField(f.p(), "trk_b", c.change, c.kind);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(f.at(1), expected);
    EXPECT_EQ(f.at(0), untouched);
    EXPECT_TRUE(f.p().dirty());
    std::vector<std::string> mixerCalls;
    for (const std::string& call : f.log.calls)
      if (call.rfind("mixer.", 0) == 0) mixerCalls.push_back(call);
    EXPECT_EQ(mixerCalls, c.calls);
  }
}

TEST(TrackWrite, AnUnknownTrackChangesNothing) {
  RecordedProject f({track("trk_a")});
  const EditTracks before = f.p().tracks();
  QSignalSpy changes(&f.p(), &EditProject::tracksChanged);
  f.log.calls.clear();
  // The fade kind is used on purpose: it is the one that calls the mixer, so a call made for a
  // missing track would show in the log.
  writeTrackField(f.p(), "gone", [](EditTrack& t) { t.fadeIn = 3; }, TrackFieldKind::fade);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(f.p().tracks(), before);
  EXPECT_FALSE(f.p().dirty());
  EXPECT_TRUE(f.log.calls.empty());
}

TEST(TrackWrite, FadeLengthsAreNeverNegative) {
  // NaN compares false with everything, so a bare "below zero" test would let it through; it has
  // to end as 0. Large lengths pass unchanged.
  const std::pair<double, double> cases[] = {{-2, 0}, {0, 0}, {12.5, 12.5}, {1e6, 1e6}, {NAN, 0}, {-INFINITY, 0}};
  for (const auto& [committed, stored] : cases) {
    SCOPED_TRACE(committed);
    EXPECT_EQ(fadeLengthFromCommit(committed), stored);
  }
}

}  // namespace track_write_test
