// Lane point edits, lane switches, the position keyframe, automation modes,
// drag recording against a scripted transport, and baking live paths.
#include "call_log.h"
#include "project/edit_project.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

namespace lane_operations_test {
namespace {

using Points = std::vector<std::pair<double, float>>;  // (time, value) of a lane, in order

Points points(const Lane& lane) {
  Points result;
  for (const Breakpoint& p : lane) result.emplace_back(p.time, p.value);
  return result;
}

Breakpoint point(const char* id, double time, float value) { return {.id = id, .time = time, .value = value}; }

// Track "a": a spatial object at (1, 2, 3) with x points p1 (1 s) and p2 (2 s).
EditTrack trackA(const char* mode = "read") {
  EditTrack t;
  t.id = "a";
  t.name = "A";
  t.type = "spatial_object";
  t.x = 1, t.y = 2, t.z = 3;
  t.automationMode = mode;
  t.laneX = {point("p1", 1.0, 0.5f), point("p2", 2.0, 0.7f)};
  return t;
}

// A recorded project that also tells whether a track is held live.
struct Fixture : RecordedProject {
  using RecordedProject::RecordedProject;
  bool held(const std::string& id) { return player().trackMotionHeld->contains(id); }
};

}  // namespace

// Every point edit on one table: the lane it leaves and whether it marked the project.
TEST(LaneOperations, PointEdits) {
  using Edit = std::function<void(EditProject&)>;
  struct Case {
    const char* what;
    Edit edit;
    const char* lane;
    Points expected;
    bool dirty;
    size_t track = 0;  // "a", or the bed track "b"
  };
  const Points untouched{{1.0, 0.5f}, {2.0, 0.7f}};
  const Case cases[] = {
      {"set rounds 1.26 to 1.3", [](EditProject& p) { p.setLanePoint("a", "y", 1.26, 4); }, "y", {{1.3, 4}}, true},
      {"a write at 1.31 replaces it",
       [](EditProject& p) {
         p.setLanePoint("a", "y", 1.26, 4);
         p.setLanePoint("a", "y", 1.31, 5);
       },
       "y",
       {{1.3, 5}},
       true},
      {"halves away from zero, below 0 kept",
       [](EditProject& p) {
         p.setLanePoint("a", "z", 0.05, 1);
         p.setLanePoint("a", "z", -0.05, 2);
       },
       "z",
       {{-0.1, 2}, {0.1, 1}},
       true},
      {"set replaces the near point of x", [](EditProject& p) { p.setLanePoint("a", "x", 0.98, 9); }, "x",
       {{1.0, 9}, {2.0, 0.7f}}, true},
      {"set on vol", [](EditProject& p) { p.setLanePoint("a", "vol", 2.04, 0.25f); }, "vol", {{2.0, 0.25f}}, true},
      {"set leaves doppler alone", [](EditProject& p) { p.setLanePoint("a", "doppler", 1, 1); }, "doppler", {}, false},
      {"set with a time that is no number", [](EditProject& p) { p.setLanePoint("a", "x", NAN, 1); }, "x", untouched,
       false},
      {"set with an infinite value", [](EditProject& p) { p.setLanePoint("a", "x", 3, INFINITY); }, "x", untouched,
       false},
      {"add at -2 lands at 0", [](EditProject& p) { p.addLanePoint("a", "y", -2, 1); }, "y", {{0, 1}}, true},
      {"two adds at one time",
       [](EditProject& p) {
         p.addLanePoint("a", "x", 1.0, 3);
         p.addLanePoint("a", "x", 1.0, 4);
       },
       "x",
       {{1.0, 0.5f}, {1.0, 3}, {1.0, 4}, {2.0, 0.7f}},
       true},
      {"add to doppler, not rounded", [](EditProject& p) { p.addLanePoint("a", "doppler", 1.23, 2); }, "doppler",
       {{1.23, 2}}, true},
      {"add to another name", [](EditProject& p) { p.addLanePoint("a", "pitch", 1, 1); }, "x", untouched, false},
      {"move sorts again", [](EditProject& p) { p.moveLanePoint("a", "x", "p1", 3, 0.1f); }, "x",
       {{2.0, 0.7f}, {3, 0.1f}}, true},
      {"move below 0 lands at 0", [](EditProject& p) { p.moveLanePoint("a", "x", "p2", -1, 0.2f); }, "x",
       {{0, 0.2f}, {1.0, 0.5f}}, true},
      {"move of no point still marks", [](EditProject& p) { p.moveLanePoint("a", "x", "nope", 0, 0); }, "x",
       untouched, true},
      {"delete", [](EditProject& p) { p.deleteLanePoint("a", "x", "p1"); }, "x", {{2.0, 0.7f}}, true},
      {"delete of no point still marks", [](EditProject& p) { p.deleteLanePoint("a", "x", "nope"); }, "x", untouched,
       true},
      {"clear position lanes",
       [](EditProject& p) {
         p.setLanePoint("a", "y", 1, 1);
         p.clearTrackPositionLanes("a");
       },
       "y",
       {},
       true},
      {"clearing keeps the volume lane",
       [](EditProject& p) {
         p.setLanePoint("a", "vol", 1, 1);
         p.clearTrackPositionLanes("a");
       },
       "vol",
       {{1, 1}},
       true},
      {"keyframe writes x at the playhead",
       [](EditProject& p) {
         p.setMarkerTime(1.26);
         p.keyframeTrackPosition("a");
       },
       "x",
       {{1.0, 0.5f}, {1.3, 1}, {2.0, 0.7f}},
       true},
      {"keyframe writes z", [](EditProject& p) { p.keyframeTrackPosition("a"); }, "z", {{0, 3}}, true},
      {"keyframe on a bed track", [](EditProject& p) { p.keyframeTrackPosition("b"); }, "x", untouched, false, 1},
      {"unknown track",
       [](EditProject& p) {
         p.setLanePoint("zz", "x", 1, 1);
         p.addLanePoint("zz", "x", 1, 1);
         p.moveLanePoint("zz", "x", "p1", 0, 0);
         p.deleteLanePoint("zz", "x", "p1");
         p.toggleTrackLaneOn("zz", "x");
         p.clearTrackPositionLanes("zz");
         p.keyframeTrackPosition("zz");
       },
       "x",
       untouched,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditTrack bed = trackA();
    bed.id = "b";
    bed.type = "bed";
    Fixture f({trackA(), bed});
    c.edit(f.p());
    EXPECT_EQ(points(f.at(c.track).lane(c.lane)), c.expected);
    EXPECT_EQ(f.p().dirty(), c.dirty);
  }
}

// Which on flag a lane name flips; every name but x, y and z flips the volume lane's.
TEST(LaneOperations, LaneSwitches) {
  const std::pair<const char*, bool EditTrack::*> cases[] = {
      {"x", &EditTrack::laneXOn},       {"y", &EditTrack::laneYOn},         {"z", &EditTrack::laneZOn},
      {"vol", &EditTrack::laneVolOn},   {"doppler", &EditTrack::laneVolOn}, {"anything", &EditTrack::laneVolOn},
  };
  for (const auto& [name, flag] : cases) {
    SCOPED_TRACE(name);
    Fixture f({trackA()});
    EditTrack expected = f.at(0);
    expected.*flag = false;
    f.p().toggleTrackLaneOn("a", name);
    EXPECT_EQ(f.at(0), expected);
    EXPECT_TRUE(f.p().dirty());
  }
}

// One track's mode neither marks nor pushes; all tracks' modes mark once.
// Mode "off" holds the object where the editing side put it.
TEST(LaneOperations, AutomationModes) {
  EditTrack b = trackA();
  b.id = "b";
  Fixture f({trackA(), b});
  f.rec.prepared = true;
  f.p().setTrackAutomationMode("a", "off");
  EXPECT_EQ(f.at(0).automationMode, "off");
  EXPECT_TRUE(f.held("a"));
  f.p().setTrackAutomationMode("a", "latch");
  EXPECT_FALSE(f.held("a"));
  f.p().setTrackAutomationMode("zz", "off");
  EXPECT_FALSE(f.held("zz"));
  EXPECT_FALSE(f.p().dirty());
  f.rec.clock->advance(1);
  EXPECT_TRUE(f.rec.movements.empty());

  QSignalSpy changed(f.project.get(), &EditProject::tracksChanged);
  f.p().setAllAutomationModes("off");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(f.held("a") && f.held("b"));
  EXPECT_TRUE(f.at(0).automationMode == "off" && f.at(1).automationMode == "off");
  EXPECT_TRUE(f.p().dirty());
  f.rec.clock->advance(1);
  EXPECT_EQ(f.rec.movements.size(), 1u);
  f.p().setAllAutomationModes("read");
  EXPECT_TRUE(f.player().trackMotionHeld->empty());
}

// Writing many samples at once leaves the x, y and z lanes exactly as three
// setLanePoint calls per sample would, in one announced change.
TEST(LaneOperations, BulkWriteMatchesPointByPoint) {
  using Samples = std::vector<TALVENPathSample>;
  const auto sample = [](double t, float x, float y, float z) { return TALVENPathSample{t, {x, y, z}}; };
  struct Case {
    const char* what;
    Lane laneY;  // added to track "a", whose x lane holds p1 (1 s) and p2 (2 s)
    Samples samples;
  };
  const Case cases[] = {
      {"in order on empty lanes", {}, {sample(0, 1, 2, 3), sample(0.1, 4, 5, 6), sample(0.2, 7, 8, 9)}},
      {"unsorted input", {}, {sample(0.3, 1, 1, 1), sample(0.1, 2, 2, 2), sample(0.2, 3, 3, 3), sample(-0.04, 4, 4, 4)}},
      {"duplicates after rounding, last wins",
       {},
       {sample(1.01, 1, 1, 1), sample(1.04, 2, 2, 2), sample(0.96, 3, 3, 3), sample(1.05, 4, 4, 4)}},
      {"existing points replaced and merged",
       {point("y1", 0.97, 9), point("y2", 3.0, 9)},
       {sample(2.0, 1, 1, 1), sample(0.9, 2, 2, 2), sample(1.0, 3, 3, 3), sample(2.5, 4, 4, 4)}},
      {"two off-grid points within reach of one time",
       {point("y1", 1.26, 9), point("y2", 1.27, 8), point("y3", 1.33, 7)},
       {sample(1.3, 1, 1, 1), sample(1.3, 2, 2, 2), sample(1.32, 3, 3, 3), sample(1.3, 4, 4, 4), sample(1.2, 5, 5, 5)}},
      {"values and times that are not finite skipped one by one",
       {},
       {sample(0.5, NAN, 1, 2), sample(NAN, 1, 1, 1), sample(0.6, 3, INFINITY, 4), sample(INFINITY, 5, 5, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditTrack track = trackA();
    track.laneY = c.laneY;
    Fixture single({track}), bulk({track});
    for (const TALVENPathSample& s : c.samples) {
      single.p().setLanePoint("a", "x", s.time, s.position.x);
      single.p().setLanePoint("a", "y", s.time, s.position.y);
      single.p().setLanePoint("a", "z", s.time, s.position.z);
    }
    QSignalSpy changed(bulk.project.get(), &EditProject::tracksChanged);
    bulk.p().setLanePoints("a", c.samples);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(bulk.p().dirty());
    EXPECT_EQ(points(bulk.at(0).laneX), points(single.at(0).laneX));
    EXPECT_EQ(points(bulk.at(0).laneY), points(single.at(0).laneY));
    EXPECT_EQ(points(bulk.at(0).laneZ), points(single.at(0).laneZ));
    // Points that were replaced keep their ids.
    for (const Breakpoint& kept : single.at(0).laneY)
      if (kept.id.starts_with("y")) {
        EXPECT_NE(std::ranges::find(bulk.at(0).laneY, kept), bulk.at(0).laneY.end());
      }
  }

  // Nothing writable, or no such track: nothing announced, nothing marked.
  Fixture f({trackA()});
  QSignalSpy changed(f.project.get(), &EditProject::tracksChanged);
  const Samples none{sample(NAN, 1, 2, 3)}, some{sample(1, 1, 2, 3)};
  f.p().setLanePoints("a", none);
  f.p().setLanePoints("a", {});
  f.p().setLanePoints("zz", some);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(f.p().dirty());
}

namespace {

// A drag across x = 0 … 1 m while the transport runs at 30 updates per second
// (or stands at 2 s when stopped): one drag step per update.
struct Drag {
  Fixture& f;
  double t0 = 0;
  bool running = true;
  int frame = 0;
  double now() const { return running ? t0 + frame / 30.0 : 2.0; }
  void steps(int count) {
    for (int i = 0; i < count; ++i, ++frame) f.p().dragTrackLive("a", now(), float(frame) / 30.0f, 1, 0);
  }
};

std::vector<double> times(const Lane& lane) {
  std::vector<double> result;
  for (const Breakpoint& p : lane) result.push_back(p.time);
  return result;
}

}  // namespace

// "read" moves the engine only, and the lanes take the object back on release.
TEST(DragRecording, ReadMovesTheEngineOnly) {
  Fixture f({trackA("read")});
  const EditTrack before = f.at(0);
  Drag d{f};
  d.steps(3);
  EXPECT_TRUE(f.held("a"));
  EXPECT_EQ(f.log.calls, (std::vector<std::string>{"engine.setPosition a 0 1 0", "engine.setPosition a 0.0333333 1 0",
                                                    "engine.setPosition a 0.0666667 1 0"}));
  f.p().endTrackDrag("a");
  EXPECT_FALSE(f.held("a"));
  EXPECT_EQ(f.at(0), before);
  EXPECT_FALSE(f.p().dirty());
}

// "off" stores every step's position and keeps the object held after release.
TEST(DragRecording, OffStoresThePosition) {
  Fixture f({trackA("off")});
  Drag d{f};
  d.steps(4);
  EXPECT_FLOAT_EQ(f.at(0).x, 0.1f);
  EXPECT_EQ(f.at(0).y, 1);
  EXPECT_TRUE(f.p().dirty());
  EXPECT_EQ(f.log.calls.back(), "engine.setPosition a 0.1 1 0");
  f.p().endTrackDrag("a");
  EXPECT_TRUE(f.held("a"));
  EXPECT_EQ(points(f.at(0).laneX), (Points{{1.0, 0.5f}, {2.0, 0.7f}}));
}

// "touch": a 1 s drag writes a point per lane every 0.1 s, replacing what was
// recorded there; the release ends the recording and stores the last position.
TEST(DragRecording, TouchRecordsAndEndsOnRelease) {
  Fixture f({trackA("touch")});
  f.p().addLanePoint("a", "y", 0.45, 9);  // an earlier pass, inside the span the 0.5 s sample covers
  Drag d{f};
  d.steps(31);  // 0 … 1 s
  const std::vector<double> expected{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
  EXPECT_EQ(times(f.at(0).laneX), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 2.0}));
  EXPECT_EQ(times(f.at(0).laneY), expected);
  EXPECT_EQ(times(f.at(0).laneZ), expected);
  for (const Breakpoint& p : f.at(0).laneY) EXPECT_EQ(p.value, 1);
  EXPECT_NEAR(f.at(0).laneX[4].value, 0.5, 1e-6);  // the dragged x at 0.5 s
  EXPECT_EQ(f.p().recordingTrackID(), "a");
  EXPECT_TRUE(f.held("a"));
  EXPECT_EQ(std::ranges::count_if(f.log.calls, [](auto& c) { return c.starts_with("engine.setPosition"); }), 31);

  f.p().endTrackDrag("a");
  EXPECT_FALSE(f.p().recordingTrackID());
  EXPECT_FALSE(*f.player().dragRecording);
  EXPECT_FALSE(f.held("a"));
  EXPECT_FLOAT_EQ(f.at(0).x, 1.0f);  // the last sample becomes the track's position
}

// A drag whose updates fall between the grid's tenths, as a running transport
// gives them, keeps a point for every tenth it passed: a sample rounded up to
// the grid is not taken away by the next one's span.
TEST(DragRecording, OffGridTimesKeepAPointPerTenth) {
  Fixture f({trackA("touch")});
  Drag d{f, 0.06};
  d.steps(31);  // 0.06 … 1.06 s
  EXPECT_EQ(times(f.at(0).laneY), (std::vector<double>{0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1}));
}

// "latch": after release the held recording writes the last position at every
// hold tick until it is ended.
TEST(DragRecording, LatchHoldsUntilEnded) {
  Fixture f({trackA("latch")});
  Drag d{f};
  d.steps(16);  // 0 … 0.5 s
  f.p().endTrackDrag("a");
  EXPECT_TRUE(*f.player().dragRecording);
  EXPECT_EQ(f.p().recordingTrackID(), "a");
  for (const double t : {0.6, 0.7, 0.7, 0.65, 0.8}) f.p().recordHoldTick(t);  // only rising times write
  EXPECT_EQ(points(f.at(0).laneY), (Points{{0.1, 1}, {0.2, 1}, {0.3, 1}, {0.4, 1}, {0.5, 1}, {0.6, 1}, {0.7, 1},
                                           {0.8, 1}}));
  const Points xs = points(f.at(0).laneX);
  EXPECT_EQ(Points(xs.begin() + 5, xs.begin() + 8), (Points{{0.6, 0.5f}, {0.7, 0.5f}, {0.8, 0.5f}}));  // the last dragged x
  EXPECT_EQ(times(f.at(0).laneZ).size(), 8u);

  f.p().endDragRecording();
  EXPECT_FALSE(*f.player().dragRecording);
  EXPECT_FALSE(f.p().recordingTrackID());
  f.p().recordHoldTick(0.9);
  EXPECT_EQ(times(f.at(0).laneZ).size(), 8u);
  EXPECT_FLOAT_EQ(f.at(0).x, 0.5f);
}

// A stopped transport gives no time to record in; the engine still follows.
TEST(DragRecording, StoppedTransportRecordsNothing) {
  Fixture f({trackA("write")});
  Drag d{f, 0, false};
  d.steps(20);
  EXPECT_EQ(points(f.at(0).laneX), (Points{{1.0, 0.5f}, {2.0, 0.7f}}));
  EXPECT_TRUE(f.at(0).laneY.empty());
  EXPECT_EQ(f.log.calls.size(), 20u);
  EXPECT_EQ(f.p().recordingTrackID(), "a");
}

// A drag of another track restarts the recording there; a deleted track's held
// recording advances without writing, and ending it finds nothing to store.
TEST(DragRecording, AnotherTrackAndADeletedTrack) {
  EditTrack b = trackA("latch");
  b.id = "b";
  b.laneX.clear();
  Fixture f({trackA("latch"), b});
  Drag d{f};
  d.steps(4);
  f.p().dragTrackLive("b", 0.2, 5, 5, 5);
  EXPECT_EQ(f.p().recordingTrackID(), "b");
  f.p().dragTrackLive("b", 0.3, 6, 6, 6);
  EXPECT_EQ(points(f.at(1).laneX), (Points{{0.3, 6}}));
  f.p().endTrackDrag("a");  // not the recorded track: "a" goes back to its lanes
  EXPECT_FALSE(f.held("a"));
  EXPECT_TRUE(f.held("b"));

  f.p().endTrackDrag("b");
  f.p().deleteTrack("b");
  const EditTracks left = f.p().tracks();
  for (const double t : {0.5, 0.6, 0.7}) f.p().recordHoldTick(t);
  EXPECT_EQ(f.p().tracks(), left);
  f.p().endDragRecording();
  EXPECT_EQ(f.p().tracks(), left);
  EXPECT_FALSE(*f.player().dragRecording);
  EXPECT_FALSE(f.held("b"));
}

namespace {

// A 2 s path from (0, 0, 0) to (1, 2, -1) with an eased leg.
TALVENPath twoSecondPath() {
  TALVENPath path;
  path.name = "Bogen";
  TALVENPathNode from, to;
  from.travel = 2;
  from.ease = "inout";
  to.x = 1, to.y = 2, to.z = -1;
  path.nodes = {from, to};
  return path;
}

}  // namespace

// Baking: the path's samples from the clip start, every 0.1 s, equal to the
// path's own positions; a track moved by pattern is skipped.
TEST(BakeLivePaths, WritesTheSamplesIntoThePositionLanes) {
  EditTrack byPath = trackA();
  byPath.motionBy = "path";
  byPath.startOffset = 1.0;
  byPath.laneX.push_back(point("old", 5.0, 1));  // emptied first
  EditTrack byPattern = trackA();
  byPattern.id = "b";
  Fixture f({byPath, byPattern});
  const TALVENPath path = twoSecondPath();
  f.p().context().livePaths->setPath("a", path);
  f.p().context().livePaths->setPath("b", path);
  f.p().context().livePaths->setPath("gone", path);

  LogCapture log;
  EXPECT_EQ(f.p().context().livePaths->bakeIntoProject(f.p()), 21);
  EXPECT_EQ(log.startingWith("Pfad"), (std::vector<std::string>{"Pfad 'Bogen' auf A gebacken: 21 Punkte"}));

  const EditTrack& baked = f.at(0);
  ASSERT_EQ(baked.laneX.size(), 21u);
  ASSERT_EQ(baked.laneY.size(), 21u);
  ASSERT_EQ(baked.laneZ.size(), 21u);
  double t = 0;
  for (size_t k = 0; k <= 20; ++k, t += 0.1) {
    SCOPED_TRACE(k);
    const TALVENPosition at = TALVENPath::position(false, path.nodes, t, 120);
    EXPECT_EQ(baked.laneX[k].time, std::round((1.0 + 0.1 * double(k)) * 10) / 10);
    EXPECT_EQ(baked.laneX[k].value, at.x);
    EXPECT_EQ(baked.laneY[k].value, at.y);
    EXPECT_EQ(baked.laneZ[k].value, at.z);
  }
  EXPECT_EQ(baked.laneX.back().time, 3.0);
  EXPECT_EQ(f.at(1), byPattern);
  EXPECT_TRUE(f.p().dirty());
}

// Called from a worker thread, the bake runs on the project's thread and the
// caller gets its total.
TEST(BakeLivePaths, AWorkerThreadHopsToTheProjectsThread) {
  EditTrack byPath = trackA();
  byPath.motionBy = "path";
  Fixture f({byPath});
  f.p().context().livePaths->setPath("a", twoSecondPath());
  std::atomic<int64_t> total = -1;
  std::atomic<bool> ranOnProjectThread = false;
  QObject::connect(f.project.get(), &EditProject::tracksChanged, f.project.get(),
                   [&] { ranOnProjectThread = QThread::currentThread() == f.project->thread(); });
  std::thread worker([&] { total = f.p().context().livePaths->bakeIntoProject(f.p()); });
  while (total < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(total, 21);
  EXPECT_TRUE(ranOnProjectThread);
  EXPECT_EQ(f.at(0).laneZ.size(), 21u);
}

}  // namespace lane_operations_test
