#include "core/spatial.h"
#include "project/edit_project.h"
#include "project/keyframe_json.h"
#include "recording_context.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <limits>

namespace live_push_test {
namespace {

EditTrack automationTrack(const char* id) {
  EditTrack t;
  t.id = id;
  t.type = "spatial_object";
  t.patternOn = true;
  t.motionBy = "automation";
  t.laneX = {Breakpoint{.time = 0, .value = 0.25f}, Breakpoint{.time = 2, .value = -0.5f}};
  t.laneVol = {Breakpoint{.time = 1, .value = 0.7f}};
  t.y = 0.1f;
  return t;
}

}  // namespace

// A burst of edits gives one push 0.15 s after the last; nothing while the
// engine has nothing prepared.
TEST(LivePush, DebouncedWhileTheEngineIsPrepared) {
  ContextRecorder rec;
  EditProject p(rec.context());
  p.setTargetLayout("5.1");
  rec.clock->advance(1);
  EXPECT_TRUE(rec.movements.empty());
  EXPECT_EQ(rec.clock->pending(), 1u);  // the autosave timer alone

  rec.prepared = true;
  p.setTargetLayout("7.1");
  rec.clock->advance(0.1);
  p.markDirtyAndPush();
  rec.clock->advance(0.149);
  EXPECT_TRUE(rec.movements.empty());
  rec.clock->advance(1);
  ASSERT_EQ(rec.movementTimes.size(), 1u);
  EXPECT_NEAR(rec.movementTimes[0], 1.25, 1e-9);

  // A push scheduled while prepared still goes when the engine closes meanwhile;
  // edits after that schedule nothing.
  p.markDirtyAndPush();
  rec.prepared = false;
  p.markDirtyAndPush();
  rec.clock->advance(1);
  EXPECT_EQ(rec.movements.size(), 2u);
}

// The engine gets a movement per track with keyframes, in track order, with
// the values of the lanes: the very list it reads from the movements' text in
// the project files.
TEST(LivePush, TheEngineGetsWhatItWouldReadFromTheFiles) {
  ContextRecorder rec;
  rec.prepared = true;
  EditProject p(rec.context());
  EditTrack still;
  still.type = "spatial_object";
  EditTrack bed;
  bed.id = "trk_bed";
  bed.type = "bed";
  bed.interpolation = "linear";
  bed.dopplerMode = "free";
  bed.laneDoppler = {Breakpoint{.time = 0.5, .value = 2.0f}};
  EditTrack dense = automationTrack("trk_dense");
  dense.laneY = {Breakpoint{.time = 0.5, .value = 1e-7f}, Breakpoint{.time = 2, .value = 3.4e38f}};
  dense.laneZ = {Breakpoint{.time = 0, .value = -0.0f}, Breakpoint{.time = 1.0 / 3.0, .value = 0.1f}};
  dense.laneVolOn = false;
  p.setTracks({automationTrack("trk_\"q\\\n\x01"), still, bed, dense});
  p.pushLive();
  ASSERT_EQ(rec.movements.size(), 1u);

  std::vector<EditMovement> files;
  for (const EditTrack& track : p.tracks())
    if (std::vector<EditKeyframe> keyframes = track.keyframes(); !keyframes.empty())
      files.push_back({track.id, track.interpolation, std::move(keyframes)});
  EXPECT_EQ(rec.movements[0], decodeMovements(*prettyMovementsJSON(files, 1)));

  const std::vector<TALVENMovement>& decoded = rec.movements[0];
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0].trackId, "trk_\"q\\\n\x01");
  ASSERT_EQ(decoded[0].keyframes.size(), 3u);
  const TALVENKeyframe& middle = decoded[0].keyframes[1];
  EXPECT_EQ(middle.time, 1.0);
  EXPECT_EQ(middle.position, (TALVENPosition{-0.125f, 0.1f, 0}));
  EXPECT_EQ(middle.volume, 0.7f);
  EXPECT_EQ(middle.interpolation, TALVENInterpolation::smooth);
  EXPECT_EQ(decoded[1].trackId, "trk_bed");
  ASSERT_EQ(decoded[1].keyframes.size(), 1u);
  EXPECT_EQ(decoded[1].keyframes[0].pitchShift, 2.0f);
  EXPECT_EQ(decoded[1].keyframes[0].position, std::nullopt);
  EXPECT_EQ(decoded[1].keyframes[0].interpolation, TALVENInterpolation::linear);
}

// Movements the files could not hold (a value JSON cannot hold, an
// interpolation the engine cannot read) are never sent.
TEST(LivePush, MovementsTheFilesCouldNotHoldAreNotSent) {
  ContextRecorder rec;
  EditProject p(rec.context());
  EditTrack infinite = automationTrack("trk_nan");
  infinite.laneVol[0].value = std::numeric_limits<float>::infinity();
  EditTrack unknown = automationTrack("trk_unknown");
  unknown.interpolation = "cubic";
  for (const EditTrack& t : {infinite, unknown}) {
    p.setTracks({t});
    p.pushLive();
  }
  EXPECT_TRUE(rec.movements.empty());
  unknown.laneX.clear();
  unknown.laneVol.clear();
  p.setTracks({unknown});  // no keyframe names the interpolation
  p.pushLive();
  p.setTracks({});
  p.pushLive();
  EXPECT_EQ(rec.movements, (std::vector<std::vector<TALVENMovement>>{{}, {}}));
}

// On the program's clock the push arrives through the event loop.
TEST(LivePush, QtClockDeliversThePush) {
  ContextRecorder rec;
  rec.prepared = true;
  EditProjectContext context = rec.context();
  context.clock = makeQtEditClock();
  EditProject p(context);
  p.setTracks({automationTrack("trk_a")});
  p.markDirtyAndPush();
  QElapsedTimer waited;
  waited.start();
  while (rec.movements.empty() && waited.elapsed() < 10'000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(rec.movements.size(), 1u);
}

}  // namespace live_push_test
