// The motion driver against a recording scene, space monitor and engine.
#include "project/motion_driver.h"

#include "project/mod_routes.h"
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "project/pattern_store.h"
#include "recording_context.h"
#include "recording_views.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace motion_driver_test {
namespace {

// In frames per second: a tick at 0.5 s is frame 24,000.
constexpr double rate = 48000;

// The expected positions come from the pattern function itself, so these tests check which phase
// and parameters the driver picks, not the shape of the circle.
TALVENPosition circleAt(float phase, const PatternParams& params = {}) {
  return patternPosition("circle", params, phase);
}

// Exact on purpose: a phase derived by another order of rounding would show. Negative zero equals
// zero here, so a test that cares about the sign must ask for it separately.
void expectAt(TALVENPosition actual, TALVENPosition expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// The scene's x axis runs against the track's. Engine positions are compared as they are, ball
// positions through this.
TALVENPosition mirrored(TALVENPosition p) { return {-p.x, p.y, p.z}; }

// Without params the result places the object at pos; with params it reshapes the pattern of a
// heard track, and speed then gives the beats of a cycle.
StepGroupResult reaction(TALVENPosition pos, std::optional<PatternParams> params = {},
                         std::optional<double> speed = {}) {
  StepGroupResult r;
  r.pos = pos;
  r.params = params;
  r.speed = speed;
  return r;
}

// A path through a single point gives that point at any time, which lets a test fix a position
// without working out a phase.
TALVENPath pathThrough(std::vector<TALVENPosition> points) {
  TALVENPath path;
  for (const TALVENPosition& p : points) {
    TALVENPathNode node;
    node.x = p.x, node.y = p.y, node.z = p.z;
    path.nodes.push_back(node);
  }
  return path;
}

// The context holds pointers to the members declared above it, and makeContext() runs while the
// fixture is being constructed. Those members, the recorder among them, must therefore stay
// declared before context, and context and views before driver. A test changes a switch by
// assigning the member; the next tick reads it through the pointer.
class MotionDriverTest : public ::testing::Test {
 public:  // the case tables set the fixture up
  struct Sent {
    std::string id;
    TALVENPosition position;
  };

  ContextRecorder recorder;
  bool motionOn = true;
  bool editMode = true;
  int64_t sceneObjects = 10;
  std::atomic<double> vizRate{30.0};
  std::atomic<bool> freeze{false};
  // Keys without a track in the list whose levels are pumped as well.
  std::vector<std::string> extraKeys;
  std::map<std::string, float> levels;  // the mixer's level by key
  std::vector<Sent> sent;               // positions the engine received
  // Grows over the whole test, unlike sent, so a second release of the same track would show as a
  // second entry.
  std::vector<std::string> released;
  // The volume given to the track in the ball cases; a case lowers it in its setup, before the
  // track is built.
  float quietVolume = 0.8f;
  EditProjectContext context = makeContext();
  RecordingViews views;
  TALVENMotionDriver driver{context, views, views};

  EditProjectContext makeContext() {
    EditProjectContext c = recorder.context();
    c.player.motionEnabled = &motionOn;
    c.player.editModeActive = &editMode;
    c.player.sceneObjectCount = &sceneObjects;
    c.player.visualisationRateHz = &vizRate;
    c.player.mainFreezeOn = &freeze;
    c.player.playerSceneObjects = &extraKeys;
    c.engine.setPosition.fill(
        [this](const std::string& id, float x, float y, float z) { sent.push_back({id, {x, y, z}}); });
    // A key without a level reads as 0. Using find keeps a lookup from adding an entry, which
    // would count as an allocation in the allocation test, where "deck:1" has no level.
    c.mixer.level.fill([this](const std::string& key) {
      const auto it = levels.find(key);
      return it != levels.end() ? it->second : 0.0f;
    });
    c.callbacks.trackMotionReleased.fill([this](const std::string& id) { released.push_back(id); });
    return c;
  }

  // A spatial object on a circle at 120 bpm, 4 beats a cycle, with a long clip from 0.
  static EditTrack object(const std::string& id) {
    EditTrack t;
    t.id = id;
    t.type = "spatial_object";
    t.duration = 600;
    t.patternOn = true;
    t.patternID = "circle";
    t.x = 0.25f, t.y = 0.5f, t.z = -0.75f;
    return t;
  }

  // Both recordings are cleared first, so afterwards they hold this one tick. Tests that run a
  // driver of their own must clear sent themselves.
  void tick(const std::vector<EditTrack>& tracks, double time_s, double bpm = 120, double sampleRate = rate) {
    sent.clear();
    views.clear();
    driver.driveMotion(tracks, views, time_s, bpm, sampleRate);
  }

  // The pointer goes into sent and ends with the next tick; null means the engine got no position
  // for the track.
  const Sent* sentFor(const std::string& id) const {
    for (const Sent& s : sent)
      if (s.id == id) return &s;
    return nullptr;
  }
  // A track without an entry counts as not held, the same as one whose entry is false.
  bool held(const std::string& id) const {
    const auto it = context.player.trackMotionHeld->find(id);
    return it != context.player.trackMotionHeld->end() && it->second;
  }
};

// Each case changes one heard track on a circle and then checks three results together: the engine
// position, the held flag and the scene ball. A track that is merely silent has its ball put at
// the origin, while one that is heard but not moved by the driver keeps its ball untouched.
TEST_F(MotionDriverTest, OnlyTracksThatAreHeardOrReactOrFollowAPathMove) {
  enum Ball { shownAt, hiddenAtOrigin, untouched };
  struct Case {
    const char* name;
    std::function<void(EditTrack&, std::vector<EditTrack>&, EditProjectContext&)> setup;
    std::optional<TALVENPosition> sentAt;  // none: not moved
    Ball ball;
  };
  const TALVENPosition own{0.25f, 0.5f, -0.75f};
  // 4 beats at 120 bpm take 2 s, so 0.5 s is a phase of 0.25.
  const TALVENPosition quarter = circleAt(0.25f);  // 0.5 s into the 2 s cycle
  const auto nothing = [](EditTrack&, std::vector<EditTrack>&, EditProjectContext&) {};
  const std::vector<Case> cases = {
      {"heard, on a pattern", nothing, quarter, shownAt},
      {"muted", [](EditTrack& t, auto&, auto&) { t.muted = true; }, {}, hiddenAtOrigin},
      {"stored volume at 0.001",
       [](EditTrack& t, auto&, EditProjectContext& c) { (*c.player.trackVolumes)[t.id] = 0.001f; }, {},
       hiddenAtOrigin},
      {"own volume at 0.001 and none stored", [](EditTrack& t, auto&, auto&) { t.volume = 0.001f; }, {},
       hiddenAtOrigin},
      {"a stored volume wins over its own",
       [](EditTrack& t, auto&, EditProjectContext& c) {
         t.volume = 0;
         (*c.player.trackVolumes)[t.id] = 0.5f;
       },
       quarter, shownAt},
      {"another track is solo",
       [](EditTrack&, std::vector<EditTrack>& list, auto&) {
         // A solo on a track of another type silences the object too.
         EditTrack stage;
         stage.type = "stage";
         stage.solo = true;
         list.push_back(stage);
       },
       {}, hiddenAtOrigin},
      {"solo itself while another is solo",
       [](EditTrack& t, std::vector<EditTrack>& list, auto&) {
         // The other solo track has its pattern off, so it adds no motion of its own.
         t.solo = true;
         EditTrack other = object("trk_other");
         other.solo = true;
         other.patternOn = false;
         list.push_back(other);
       },
       quarter, shownAt},
      {"muted but reactive: its own position", [](EditTrack& t, auto&, auto&) { t.muted = t.reactive = true; },
       own, shownAt},
      {"muted on a live path: the path",
       [](EditTrack& t, auto&, EditProjectContext& c) {
         t.muted = true;
         c.livePaths->setPath(t.id, pathThrough({{0.1f, 0.2f, 0.3f}}));
       },
       TALVENPosition{0.1f, 0.2f, 0.3f}, shownAt},
      {"muted with a modulation route",
       [](EditTrack& t, auto&, auto&) {
         // A route does not keep a silent track moving, unlike a reaction or a live path.
         t.muted = true;
         t.modRoutes = {{"lfo", "x", 0.5f}};
       },
       {}, hiddenAtOrigin},
      {"heard, moved by automation", [](EditTrack& t, auto&, auto&) { t.motionBy = "automation"; }, {}, untouched},
      {"heard, motion switched off", [](EditTrack& t, auto&, auto&) { t.patternOn = false; }, {}, untouched},
  };
  editMode = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stores belong to the context and outlive the driver, so what an earlier case left in
    // them would leak into this one.
    context.player.trackVolumes->clear();
    context.player.trackMotionHeld->clear();
    context.livePaths->setMap({});
    views.nodes.clear();
    RecordingNode& ball = views.addNode("trk_a");
    std::vector<EditTrack> list{object("trk_a")};
    c.setup(list[0], list, context);
    // A new driver has no memory of tracks moved in the previous case and so has nothing to
    // release.
    TALVENMotionDriver fresh{context, views, views};
    sent.clear();
    fresh.driveMotion(list, views, 0.5, 120, rate);

    const Sent* s = sentFor("trk_a");
    // Must stop the test on a mismatch: the lines below read the expected position, which exists
    // just when the track is sent.
    ASSERT_EQ(s != nullptr, c.sentAt.has_value());
    EXPECT_EQ(held("trk_a"), c.sentAt.has_value());
    if (s) expectAt(s->position, *c.sentAt);
    switch (c.ball) {
      case shownAt:
        expectAt(ball.position, mirrored(*c.sentAt));
        break;
      case hiddenAtOrigin:
        EXPECT_EQ(ball.updates, 1);
        // Mirroring an x of 0 gives negative zero. The comparison below cannot tell it from 0, so
        // the sign bit is what proves that the hidden ball went through the mirroring too.
        EXPECT_TRUE(std::signbit(ball.position.x));
        expectAt(ball.position, {0, 0, 0});
        EXPECT_EQ(ball.volume, 0);
        break;
      case untouched:
        EXPECT_EQ(ball.updates, 0);
        break;
    }
  }
}

// Four reasons to move are set up together: two patterns, a live path and a muted but reactive
// track. A release needs an earlier move, so the first tick has to hold them all before the
// switches are turned off.
TEST_F(MotionDriverTest, ATrackNoLongerMovedIsReleasedOnce) {
  const std::vector<std::string> ids = {"trk_pattern", "trk_path", "trk_react", "trk_off"};
  std::vector<EditTrack> tracks;
  for (const std::string& id : ids) tracks.push_back(object(id));
  context.livePaths->setPath("trk_path", pathThrough({{0.5f, 0, 0}}));
  tracks[2].muted = tracks[2].reactive = true;
  tick(tracks, 1.0);
  for (const std::string& id : ids) EXPECT_TRUE(held(id)) << id;

  // Its own switch releases one track; the global switch all of them, each once.
  tracks[3].patternOn = false;
  tick(tracks, 1.1);
  // The other three still move, so turning one pattern off must not release them.
  EXPECT_EQ(released, std::vector<std::string>{"trk_off"});
  EXPECT_FALSE(held("trk_off"));
  motionOn = false;
  tick(tracks, 1.2);
  tick(tracks, 1.3);
  // The list keeps its first entry from the earlier tick, and the rest follow in track order. The
  // second tick with motion off adds nothing, because the driver has already forgotten the moved
  // tracks.
  EXPECT_EQ(released, (std::vector<std::string>{"trk_off", "trk_pattern", "trk_path", "trk_react"}));
  EXPECT_TRUE(sent.empty());
  for (const std::string& id : ids) EXPECT_FALSE(held(id)) << id;
  EXPECT_TRUE(driver.motionMovedIDs().empty());

  // The release slot may keep a track live (automation off); the driver leaves it so.
  motionOn = true;
  tick(tracks, 1.4);
  context.callbacks.trackMotionReleased.fill([this](const std::string& id) {
    released.push_back(id);
    (*context.player.trackMotionHeld)[id] = true;
  });
  // This driver is made after the slot was refilled and needs a tick with motion on, since it can
  // only release what it has moved itself.
  TALVENMotionDriver keeping{context, views, views};
  keeping.driveMotion(tracks, views, 1.5, 120, rate);
  motionOn = false;
  keeping.driveMotion(tracks, views, 1.6, 120, rate);
  keeping.driveMotion(tracks, views, 1.7, 120, rate);
  // The slot sets the flag during the release. It survives only if the driver clears the flag
  // before calling the slot, and if the later tick with motion off does not clear it again.
  EXPECT_TRUE(held("trk_pattern"));
}

TEST_F(MotionDriverTest, ClipTimeHoldsThePatternBeforeAndAfterTheClip) {
  struct Case {
    const char* name;
    double startOffset, trimStart, trimEnd;
    double time_s;
    float phase;    // of the 1.5 s cycle (120 bpm, 3 beats)
    // The end itself still counts as inside: the case at 6.0 steps, the one at 9.0 does not.
    bool advances;  // a stateful pattern takes steps
  };
  // A clip of 4 s from 2 s; with trims 1 … 3 a clip of 2 s from 2 s.
  const std::vector<Case> cases = {
      {"before the clip: phase 0", 2, 0, 0, 1.0, 0, false},
      {"inside the clip", 2, 0, 0, 3.2, 0.8f, true},
      {"at the clip end", 2, 0, 0, 6.0, 2.0f / 3, true},
      {"after the clip: its last position", 2, 0, 0, 9.0, 2.0f / 3, false},
      {"trimmed clip after its end", 2, 1, 3, 5.0, 1.0f / 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditTrack closed = object("trk_closed");
    EditTrack stateful = object("trk_stateful");
    stateful.patternID = "pendulum";
    for (EditTrack* t : {&closed, &stateful}) {
      t->startOffset = c.startOffset, t->trimStart = c.trimStart, t->trimEnd = c.trimEnd;
      t->duration = 4;
      t->patternBeats = 3;
    }
    // With no stored state the phase starts at 0, so a phase above 0 proves a step in this very
    // tick.
    context.patterns->clear();
    tick({closed, stateful}, c.time_s);
    ASSERT_EQ(sent.size(), 2u);
    expectAt(sent[0].position, circleAt(c.phase));
    const PatternState state = context.patterns->state("trk_stateful");
    EXPECT_EQ(state.phase > 0, c.advances);
  }
}

// Each axis is held within plus or minus the larger of 1 and the pattern radius. With a radius of
// 0.7 a z of -2.5 becomes -1; with 2.5 it stays, and an x of 3 becomes 2.5. The engine and the
// ball must get the same bounded point.
TEST_F(MotionDriverTest, DrivenPositionsStayWithinTheTrackBounds) {
  struct Case {
    const char* name;
    float radius;
    TALVENPosition node, expected;
  };
  const std::vector<Case> cases = {
      {"a radius below 1 bounds at 1", 0.7f, {3, 0.5f, -2.5f}, {1, 0.5f, -1}},
      {"a larger radius bounds at the radius", 2.5f, {3, 0.5f, -2.5f}, {2.5f, 0.5f, -2.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditTrack track = object("trk_path");
    track.motionBy = "path";
    track.patternParams.radius = c.radius;
    context.livePaths->setPath(track.id, pathThrough({c.node}));
    RecordingNode& ball = views.addNode(track.id);
    tick({track}, 0.2);
    ASSERT_EQ(sent.size(), 1u);
    expectAt(sent[0].position, c.expected);
    expectAt(ball.position, mirrored(c.expected));
  }
}

// The base x of 0.9 swings by 0.4, so it would reach 1.3 and is cut to 1, while the low side
// reaches 0.5 uncut. The route alone makes the driver move a track that automation otherwise owns.
TEST_F(MotionDriverTest, ModulationIsHeldWithinTheRoomAfterTheBounds) {
  EditTrack track = object("trk_lfo");
  track.motionBy = "automation";
  track.x = 0.9f;
  track.modRoutes = {{"lfo", "x", 0.4f}};
  track.modLFOHz = 1;
  // Starting values beyond the possible range, so the first tick replaces both.
  float highest = -1, lowest = 2;
  // 30 ticks cover one full cycle at 1 Hz, so the extremes are met whatever phase the track's id
  // gives. Samples lie 12 degrees apart, so the lowest may miss the trough by up to 6 degrees,
  // about 0.002, hence the tolerance below.
  for (int k = 0; k < 30; ++k) {
    tick({track}, k / 30.0);
    ASSERT_EQ(sent.size(), 1u);
    highest = std::max(highest, sent[0].position.x);
    lowest = std::min(lowest, sent[0].position.x);
  }
  EXPECT_EQ(highest, 1.0f);
  EXPECT_NEAR(lowest, 0.5f, 0.01f);
}

// The cycle length is beats * 60 / bpm, or loopSeconds when the source is "seconds". With its own
// 60 bpm, 2 beats take 2 s and 0.5 s is a phase of 0.25; the stage's 120 would give 0.5. In
// seconds, 14 s is 6 s into the second loop of 8, so 0.75.
TEST_F(MotionDriverTest, TheTempoComesFromTheTrackSource) {
  struct Case {
    const char* name;
    const char* source;
    double ownBPM, loopSeconds, patternBeats, stageBPM, time_s;
    float phase;
  };
  const std::vector<Case> cases = {
      {"stage tempo", "stage", 60, 4, 4, 120, 0.5, 0.25f},
      {"an unknown source counts as the stage", "project", 60, 4, 4, 120, 1.5, 0.75f},
      {"own tempo", "own", 60, 4, 2, 120, 0.5, 0.25f},
      {"seconds: one cycle per 8 s whatever the beats", "seconds", 60, 8, 3, 90, 2, 0.25f},
      {"seconds: the next cycle", "seconds", 60, 8, 3, 90, 14, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditTrack track = object("trk_tempo");
    track.bpmSource = c.source;
    track.ownBPM = c.ownBPM;
    track.loopSeconds = c.loopSeconds;
    track.patternBeats = c.patternBeats;
    tick({track}, c.time_s, c.stageBPM);
    ASSERT_EQ(sent.size(), 1u);
    expectAt(sent[0].position, circleAt(c.phase));
  }
}

// The step is the difference of two tick times in milliseconds, with 33 for a first tick. A
// previous time of 0 counts as no previous tick, so the tick at 0.1 also gets 33 and not 100.
TEST_F(MotionDriverTest, FadesAdvanceByTheTickStepUnlessTheTransportJumped) {
  struct Case {
    const char* name;
    std::vector<double> times;
    // Shorter than times where a tick jumped: going back, or ahead by a full second, advances no
    // fade at all in that tick.
    std::vector<double> steps_ms;
  };
  const std::vector<Case> cases = {
      {"first tick, then one tick on", {0.5, 0.6}, {33, 100}},
      {"a tick after one at time 0", {0, 0.1}, {33, 33}},
      {"backward seek", {2.0, 1.5}, {33}},
      {"a jump of one second", {2.0, 3.0}, {33}},
      {"just under a second", {2.0, 2.9}, {33, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TALVENMotionDriver fresh{context, views, views};
    // This value does not belong to the driver, so a fresh driver alone would not give each case
    // the same start.
    lastFadeTickMS = 0;  // the process's fade clock before its first tick
    std::vector<double> steps;
    int snapshots = 0;
    fresh.react.advanceFades.fill([&](double ms) { steps.push_back(ms); });
    fresh.react.reactValuesSnapshot.fill([&](bool playing, TALVENReactSnapshot& into) {
      EXPECT_TRUE(playing);
      ++snapshots;
      into.clear();
    });
    // No tracks: the other tabs still advance the fades.
    for (double t : c.times) fresh.driveMotion({}, views, t, 120, rate);
    ASSERT_EQ(steps.size(), c.steps_ms.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.steps_ms[i], 1e-9);
    // The snapshot is taken on every tick, including those that skip the fades because of a jump.
    EXPECT_EQ(snapshots, static_cast<int>(c.times.size()));
  }
}

// The moves go into the first transaction, animated for 0.6 s divided by the rate: 0.02 s at 30
// per second. The rate counts as at least 15, so 10 per second gives 0.04 and not 0.06. Too many
// objects switch off the animation first, and at a higher count the level pumping of the project's
// own balls.
TEST_F(MotionDriverTest, AnimationAndLevelPumpingFollowTheObjectCount) {
  struct Case {
    const char* name;
    int64_t objects;
    double vizRate;
    bool monitorShown;
    double animation_s;
    bool projectBallsPump;
  };
  const std::vector<Case> cases = {
      {"256 objects animate", 256, 30, true, 0.02, true},
      {"a slow rate animates for 1/15 of 0.6 s", 100, 10, true, 0.04, true},
      {"300 objects do not animate", 300, 30, true, 0, true},
      {"1,024 objects still pump", 1024, 30, true, 0, true},
      {"1,500 objects: project balls stop pumping", 1500, 30, true, 0, false},
      {"a hidden monitor pumps nothing", 10, 30, false, 0.02, false},
  };
  std::vector<EditTrack> tracks{object("trk_a"), object("trk_quiet")};
  // A track that does not move is still pumped with its level, but must not appear among the
  // moves.
  tracks[1].patternOn = false;
  levels = {{"trk_a", 0.5f}, {"trk_quiet", 0.25f}, {"deck:1", 0.75f}};
  // The second key has no level and must still be pumped, with 0, so that its ball falls back.
  extraKeys = {"deck:1", "deck:none"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sceneObjects = c.objects;
    vizRate = c.vizRate;
    views.monitorShown = c.monitorShown;
    tick(tracks, 1.0);
    ASSERT_FALSE(views.transactions.empty());
    EXPECT_NEAR(views.transactions[0], c.animation_s, 1e-12);
    EXPECT_EQ(views.commits, static_cast<int>(views.transactions.size()));
    std::vector<std::tuple<std::string, float, int>> pumped;
    for (const RecordingViews::Level& l : views.levels) pumped.emplace_back(l.key, l.level, l.transaction);
    std::vector<std::tuple<std::string, float, int>> expected;
    // Transaction 0 holds the moves. Project levels take the next one if they are pumped, and the
    // extra keys the one after; at 1,500 objects the extra keys move up to transaction 1.
    int next = 1;
    if (c.projectBallsPump) {
      expected = {{"trk_a", 0.5f, 1}, {"trk_quiet", 0.25f, 1}};
      ++next;
    }
    if (c.monitorShown) {
      expected.emplace_back("deck:1", 0.75f, next);
      expected.emplace_back("deck:none", 0.0f, next);
    }
    EXPECT_EQ(pumped, expected);
    // Levels are set without animation, even where the moves animate.
    for (size_t i = 1; i < views.transactions.size(); ++i) EXPECT_EQ(views.transactions[i], 0);
    EXPECT_EQ(views.moves.size(), c.monitorShown ? 1u : 0u);  // the moved track only
  }
}

// The ball's volume is about what is seen, not what is heard: a ball mute or ball solo sets it to
// 0 while the track keeps moving. In edit mode a heard track never drops below 0.02, so 0.01 shows
// as 0.02. Freezing stops the ball only while the monitor is shown.
TEST_F(MotionDriverTest, TheMainSceneBallShowsWhatTheViewsAsk) {
  struct Case {
    const char* name;
    std::function<void(MotionDriverTest&)> setup;
    float volume;  // -1: the ball is not touched
  };
  const std::vector<Case> cases = {
      {"edit mode: the track volume", [](auto&) {}, 0.8f},
      {"a quiet track shows at 0.02", [](MotionDriverTest& f) { f.quietVolume = 0.01f; }, 0.02f},
      {"ball muted", [](MotionDriverTest& f) { f.context.player.ballMutedTracks->insert("trk_a"); }, 0},
      {"another ball solo", [](MotionDriverTest& f) { f.context.player.ballSoloTracks->insert("trk_b"); }, 0},
      {"its own ball solo", [](MotionDriverTest& f) { f.context.player.ballSoloTracks->insert("trk_a"); }, 0.8f},
      {"out of edit mode and silent", [](MotionDriverTest& f) { f.editMode = false; }, 0},
      {"frozen while the monitor shows",
       [](MotionDriverTest& f) {
         f.freeze = true;
         f.views.monitorShown = true;
       },
       -1},
      {"frozen but the monitor hidden", [](MotionDriverTest& f) { f.freeze = true; }, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These go back to their defaults before the setup, since the cases share one fixture and a
    // switch left on would decide the next case.
    quietVolume = 0.8f;
    editMode = true;
    freeze = false;
    views.monitorShown = false;
    context.player.ballMutedTracks->clear();
    context.player.ballSoloTracks->clear();
    views.nodes.clear();
    c.setup(*this);
    RecordingNode& ball = views.addNode("trk_a");
    EditTrack track = object("trk_a");
    track.volume = quietVolume;
    tick({track}, 0.5);
    if (c.volume < 0) {
      EXPECT_EQ(ball.updates, 0);
      continue;
    }
    EXPECT_EQ(ball.updates, 1);
    EXPECT_EQ(ball.volume, c.volume);
    // The ball is updated inside the same transaction as the monitor's moves.
    EXPECT_EQ(ball.transaction, 0);
    expectAt(ball.position, mirrored(circleAt(0.25f)));
  }
}

// A level above 0.003 shows the ball and keeps it for 0.4 s after the last such tick. That time
// runs on the project clock, not the transport: the ticks are 0.1 s apart while the clock moves by
// 0.39 and then 0.02, together 0.41.
TEST_F(MotionDriverTest, OutOfEditModeABallShowsWhileItSoundsAndBriefly) {
  editMode = false;
  RecordingNode& ball = views.addNode("trk_a");
  const std::vector<EditTrack> tracks{object("trk_a")};
  tick(tracks, 0.1);
  EXPECT_EQ(ball.volume, 0);
  levels["trk_a"] = 0.004f;  // above 0.003: sounding
  tick(tracks, 0.2);
  EXPECT_EQ(ball.volume, 0.8f);
  // Exactly at the threshold counts as silent. If it counted as sounding, the next tick would
  // renew the hold and the last check would still find the ball shown.
  levels["trk_a"] = 0.003f;
  recorder.clock->advance(0.39);
  tick(tracks, 0.3);
  EXPECT_EQ(ball.volume, 0.8f);
  recorder.clock->advance(0.02);
  tick(tracks, 0.4);
  EXPECT_EQ(ball.volume, 0);
}

TEST_F(MotionDriverTest, SpreadReachesTheBallAndItsHaloWhenItChanged) {
  RecordingNode& ball = views.addNode("trk_a");
  std::vector<EditTrack> tracks{object("trk_a")};
  std::map<std::string, float>& spreads = *context.player.trackSpreads;
  tick(tracks, 0.1);
  EXPECT_EQ(ball.spreadChanges, 0);  // no stored spread
  struct Step {
    float spread;
    int changes;
    float halo;
    bool shown;
  };
  for (const Step& s : {Step{0.5f, 1, 1.5f, true}, Step{0.5f, 1, 1.5f, true}, Step{1.0f, 2, 2.0f, true},
                        Step{0.001f, 3, 1.001f, false}}) {
    SCOPED_TRACE(s.spread);
    spreads["trk_a"] = s.spread;
    tick(tracks, 0.2);
    EXPECT_EQ(ball.spreadChanges, s.changes);
    EXPECT_EQ(ball.spreadValue, s.spread);
    EXPECT_EQ(ball.haloScale, s.halo);
    EXPECT_EQ(ball.haloShown, s.shown);
  }
  // A hidden, silent ball out of edit mode still takes its spread.
  editMode = false;
  tracks[0].muted = true;
  spreads["trk_a"] = 0.25f;
  tick(tracks, 0.3);
  EXPECT_EQ(ball.spreadValue, 0.25f);
  EXPECT_EQ(ball.volume, 0);
}

// The two paths lie at x -0.8 and 0.8, so the answers would swap if the room were asked with the
// mirrored scene position instead of the track's own.
TEST_F(MotionDriverTest, BallsOutsideTheRoomAreMarked) {
  std::vector<TALVENPosition> asked;
  context.world.isOutside.fill([&](float x, float y, float z) {
    asked.push_back({x, y, z});
    return x > 0.5f;
  });
  // Made after the slot is filled, so that the driver works with this room test.
  TALVENMotionDriver roomed{context, views, views};
  RecordingNode& inside = views.addNode("trk_in");
  RecordingNode& outside = views.addNode("trk_out");
  RecordingNode& hidden = views.addNode("trk_hidden");
  std::vector<EditTrack> tracks{object("trk_in"), object("trk_out"), object("trk_hidden")};
  tracks[0].motionBy = tracks[1].motionBy = "path";
  context.livePaths->setPath("trk_in", pathThrough({{-0.8f, 0, 0}}));
  context.livePaths->setPath("trk_out", pathThrough({{0.8f, 0, 0}}));
  tracks[2].muted = true;
  editMode = false;
  roomed.driveMotion(tracks, views, 0.1, 120, rate);
  EXPECT_FALSE(inside.outside);
  EXPECT_TRUE(outside.outside);
  EXPECT_FALSE(hidden.outside);
  // The room is asked in the track's own frame, the hidden ball at the origin.
  ASSERT_EQ(asked.size(), 3u);
  expectAt(asked[0], {-0.8f, 0, 0});
  expectAt(asked[1], {0.8f, 0, 0});
  expectAt(asked[2], {0, 0, 0});
}

// The reaction is evaluated with the position the driver has already worked out, and then decides
// what happens to it. Its parameters beat its position for a heard track; a track that is not
// heard takes the position even when parameters come along. A live path beats both, and the bounds
// come last, so 3 and -4 become 1 and -1.
TEST_F(MotionDriverTest, ReactionsReshapeThePatternOrPlaceTheObject) {
  struct Case {
    const char* name;
    std::function<void(EditTrack&)> setup;
    StepGroupResult result;
    TALVENPosition expected;
  };
  PatternParams small;
  small.radius = 0.3f;
  const TALVENPosition placed{0.4f, 0.1f, -0.2f};
  const std::vector<Case> cases = {
      {"parameters reshape the pattern", [](EditTrack&) {}, reaction(placed, small), circleAt(0.25f, small)},
      {"and a length changes its cycle", [](EditTrack&) {}, reaction(placed, small, 2.0),
       circleAt(0.5f, small)},
      {"without parameters the position is taken", [](EditTrack&) {}, reaction(placed), placed},
      {"a reactive track that is not heard is placed",
       [](EditTrack& t) {
         t.muted = true;
         t.reactive = true;
       },
       reaction(placed, small), placed},
      {"a live path wins",
       [this](EditTrack& t) { context.livePaths->setPath(t.id, pathThrough({{-0.5f, 0.5f, 0.5f}})); },
       reaction(placed, small), TALVENPosition{-0.5f, 0.5f, 0.5f}},
      {"the bounds still hold", [](EditTrack&) {}, reaction({3, -4, 0.5f}), TALVENPosition{1, -1, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context.livePaths->setMap({});
    EditTrack track = object("trk_r");
    track.spread = 0.35f;
    c.setup(track);
    std::vector<std::string> calls;
    TALVENMotionDriver reacting{context, views, views};
    reacting.react.reactValuesSnapshot.fill(
        [](bool, TALVENReactSnapshot& into) { into = TALVENReactSnapshot{{"pad.1", 0.5f}}; });
    reacting.react.evaluateTriggers.fill(
        [&](const EditTrack& t, const PatternParams& params, const TALVENReactSnapshot& snapshot, int64_t frame,
            TALVENPosition own, double beats, double time_s, double bpm, double sampleRate) {
          calls.push_back("evaluate");
          EXPECT_EQ(t.id, "trk_r");
          EXPECT_EQ(params, t.patternParams);
          EXPECT_EQ(snapshot.at("pad.1"), 0.5f);
          EXPECT_EQ(frame, 24000);
          // A heard track hands over its plain pattern position, even in the live path case where
          // the path replaces it afterwards. The muted case starts from another position, so it is
          // left out.
          if (!t.muted) expectAt(own, circleAt(0.25f));
          EXPECT_EQ(beats, 4);
          EXPECT_EQ(time_s, 0.5);
          EXPECT_EQ(bpm, 120);
          EXPECT_EQ(sampleRate, rate);
          return std::optional<StepGroupResult>(c.result);
        });
    reacting.react.applyRemoteGain.fill([&](const std::string& id, const std::optional<StepGroupResult>& r) {
      calls.push_back("gain " + id);
      EXPECT_TRUE(r.has_value());
    });
    reacting.react.applyRemoteSpread.fill(
        [&](const std::string& id, const std::optional<StepGroupResult>& r, float spread) {
          calls.push_back("spread " + id);
          EXPECT_TRUE(r.has_value());
          // The track's own spread goes along with the result.
          EXPECT_EQ(spread, 0.35f);
        });
    sent.clear();
    reacting.driveMotion(std::vector<EditTrack>{track}, views, 0.5, 120, rate);
    ASSERT_EQ(sent.size(), 1u);
    expectAt(sent[0].position, c.expected);
    // Gain and spread follow the evaluation, once each in a tick, also where the position of the
    // reaction is not used.
    EXPECT_EQ(calls, (std::vector<std::string>{"evaluate", "gain trk_r", "spread trk_r"}));
  }
}

// The pattern steps once to give the reaction its position and again with the parameters that come
// back. The reaction returns the parameters unchanged, so both steps are equally long and the
// phase ends at twice the single step.
TEST_F(MotionDriverTest, ReshapedStatefulPatternsStepTwice) {
  const auto phaseAfterOneTick = [this](bool reshaped) {
    context.patterns->clear();
    TALVENMotionDriver run{context, views, views};
    if (reshaped)
      run.react.evaluateTriggers.fill([](const EditTrack&, const PatternParams& params, auto&&...) {
        return std::optional<StepGroupResult>(reaction({}, params));
      });
    EditTrack track = object("trk_s");
    track.patternID = "pendulum";
    run.driveMotion(std::vector<EditTrack>{track}, views, 1.0, 120, rate);
    return context.patterns->state("trk_s").phase;
  };
  const float once = phaseAfterOneTick(false);
  // Without this a pattern that never stepped would pass the next check, as 0 is twice 0.
  EXPECT_GT(once, 0);
  EXPECT_NEAR(phaseAfterOneTick(true), 2 * once, 1e-6f);
}

// Time becomes a whole number of frames before the phase is taken, and the expectation repeats
// that order to match exactly. Tick 15 is 0.5 s, frame 24,000, phase 0.25; tick 60 is frame 96,000
// and starts the next cycle at 0.
TEST_F(MotionDriverTest, ACircleFollowsTheTransportFrameByFrame) {
  const EditTrack track = object("trk_circle");  // 120 bpm, 4 beats: 96,000 frames a cycle
  // Asked before any tick, so it cannot draw on a position the driver has already sent.
  const std::optional<TALVENPosition> start = driver.motionStartPosition(track, 120);
  for (int k = 0; k <= 60; ++k) {
    SCOPED_TRACE(k);
    const double t = k / 30.0;
    tick({track}, t);
    ASSERT_EQ(sent.size(), 1u);
    const auto frames = static_cast<int64_t>(t * rate);
    const float phase = static_cast<float>(static_cast<double>(frames % 96000) / 96000.0);
    expectAt(sent[0].position, circleAt(phase));
    if (k == 0) {
      ASSERT_TRUE(start.has_value());
      expectAt(*start, sent[0].position);
    }
  }
}

// The start position is where the first tick would put the object, or nothing if no pattern or
// path moves it. A pattern is bounded, so an offset of 2 ends at x 1, but a path gives its first
// node even at x 3, which a tick would pull in to the bounds.
TEST_F(MotionDriverTest, StartPositions) {
  struct Case {
    const char* name;
    std::function<void(EditTrack&)> setup;
    std::optional<TALVENPosition> expected;
  };
  PatternParams wide;
  wide.radius = 3;
  const std::vector<Case> cases = {
      {"a pattern at phase 0", [](EditTrack&) {}, circleAt(0)},
      {"an offset pattern within its bounds",
       [](EditTrack& t) { t.patternParams.offX = 2; },
       TALVENPosition{1, circleAt(0).y, circleAt(0).z}},
      {"a path as drawn, unbounded",
       [this](EditTrack& t) {
         t.motionBy = "path";
         context.livePaths->setPath(t.id, pathThrough({{3, 0, 0}, {0, 0, 0}}));
       },
       TALVENPosition{3, 0, 0}},
      {"a path that is not there", [](EditTrack& t) { t.motionBy = "path"; }, std::nullopt},
      {"motion switched off", [](EditTrack& t) { t.patternOn = false; }, std::nullopt},
      {"no pattern", [](EditTrack& t) { t.patternID.clear(); }, std::nullopt},
      {"moved by automation", [](EditTrack& t) { t.motionBy = "automation"; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context.livePaths->setMap({});
    EditTrack track = object("trk_start");
    c.setup(track);
    const std::optional<TALVENPosition> start = driver.motionStartPosition(track, 120);
    ASSERT_EQ(start.has_value(), c.expected.has_value());
    if (start) expectAt(*start, *c.expected);
  }

  // A stateful pattern gives its stored output without a step, and keeps its state.
  EditTrack swinging = object("trk_swing");
  swinging.patternID = "pendulum";
  tick({swinging}, 1.0);
  const PatternState before = context.patterns->state("trk_swing");
  const std::optional<TALVENPosition> start = driver.motionStartPosition(swinging, 120);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(context.patterns->state("trk_swing"), before);
  // The stored point is the raw pattern output; the track's parameters are applied on reading.
  // Comparing the whole state above shows that asking takes no step.
  expectAt(*start, transformPatternPoint(before.lastPos, swinging.patternParams));
}

// A cycle length of 0 or less cannot give a phase, so the circle rests at its start and the jumps
// stay on beat 0. With 0 beats a cycle the tempo is still valid: 3.3 s at 120 bpm is beat 6.6, so
// the jumps land on beat 6 while the circle stays at phase 0. A time or rate that is not finite
// ends the tick before anything moves.
TEST_F(MotionDriverTest, UndefinedConversionsMoveNothingOrStartTheCycle) {
  struct Case {
    const char* name;
    std::function<void(EditTrack&)> setup;
    double time_s, sampleRate;
    bool moves;
    int64_t lastBeat;  // of the random jumps: -1 none, else the beat index they jumped on
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto nothing = [](EditTrack&) {};
  const std::vector<Case> cases = {
      {"a loop of 0 s", [](EditTrack& t) { t.bpmSource = "seconds", t.loopSeconds = 0; }, 3.3, rate, true, 0},
      {"a negative loop", [](EditTrack& t) { t.bpmSource = "seconds", t.loopSeconds = -4; }, 3.3, rate, true, 0},
      {"an own tempo of 0", [](EditTrack& t) { t.bpmSource = "own", t.ownBPM = 0; }, 3.3, rate, true, 0},
      {"no beats a cycle", [](EditTrack& t) { t.patternBeats = 0; }, 3.3, rate, true, 6},
      {"a huge time: the clip's end", nothing, 1e300, rate, true, -1},
      {"a time that is no number", nothing, nan, rate, false, -1},
      {"an infinite time", nothing, -inf, rate, false, -1},
      {"an infinite rate", nothing, 3.3, inf, false, -1},
  };
  // With the monitor shown, a tick that goes through opens transactions, so an empty list below
  // proves that it stopped early.
  views.monitorShown = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditTrack closed = object("trk_closed");
    EditTrack jumping = object("trk_jumping");
    jumping.patternID = "glitchjump";
    // The time of 1e300 is held at this end, which is 500,000 whole cycles of 2 s, so the circle
    // is at phase 0 there too. Being past the clip, the jumping pattern takes no step and its beat
    // stays -1.
    closed.duration = jumping.duration = 1e6;
    c.setup(closed);
    c.setup(jumping);
    context.patterns->clear();
    TALVENMotionDriver fresh{context, views, views};
    sent.clear();
    views.clear();
    fresh.driveMotion(std::vector<EditTrack>{closed, jumping}, views, c.time_s, 120, c.sampleRate);
    EXPECT_EQ(context.patterns->state("trk_jumping").lastBeat, c.lastBeat);
    if (!c.moves) {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(views.transactions.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 2u);
    expectAt(sent[0].position, circleAt(0));
  }
}

// The order matters here: whatever runs in the reaction reset must find the motion state already
// empty, so it is inspected from inside that call and not afterwards.
TEST_F(MotionDriverTest, ResetForgetsTheMotionStateBeforeTheReactions) {
  std::vector<EditTrack> tracks{object("trk_a"), object("trk_s")};
  tracks[1].patternID = "pendulum";
  // Something has to be in every store beforehand, or finding them empty would prove nothing.
  context.player.ballMutedTracks->insert("trk_a");
  context.player.ballSoloTracks->insert("trk_s");
  tick(tracks, 1.0);
  ASSERT_FALSE(context.patterns->states().empty());
  ASSERT_TRUE(held("trk_a"));
  bool emptyWhenReset = false;
  driver.react.resetReactRuntime.fill([&] {
    emptyWhenReset = context.patterns->states().empty() && driver.motionMovedIDs().empty() &&
                     context.player.trackMotionHeld->empty() && context.player.ballMutedTracks->empty() &&
                     context.player.ballSoloTracks->empty();
  });
  driver.resetMotionState();
  EXPECT_TRUE(emptyWhenReset);
  // Forgotten tracks are not released again.
  motionOn = false;
  tick(tracks, 1.1);
  EXPECT_TRUE(released.empty());
}

// The tracks are split among a closed pattern, a stateful one, a path and a modulated circle, so
// the main ways to a position all run in the measured ticks.
TEST_F(MotionDriverTest, ATickOfStoredTracksAllocatesNothing) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  std::vector<EditTrack> tracks;
  for (int i = 0; i < 64; ++i) {
    // These ids have 12 characters and fit the small-string buffer of the common standard
    // libraries, so recording a copy of one does not allocate.
    EditTrack t = object("trk_" + std::to_string(10000000 + i));
    switch (i % 4) {
      case 0: t.patternID = "lissajous"; break;
      case 1: t.patternID = "pendulum"; break;
      case 2:
        t.motionBy = "path";
        context.livePaths->setPath(t.id, pathThrough({{0, 0, 0}, {0.5f, 0.2f, -0.4f}, {-0.3f, 0, 0.6f}}));
        break;
      case 3: t.modRoutes = {{"lfo", "x", 0.3f}, {"lfo", "z", 0.2f}}; break;
    }
    views.addNode(t.id);
    levels[t.id] = 0.01f * static_cast<float>(i % 5);
    (*context.player.trackSpreads)[t.id] = 0.3f;
    tracks.push_back(std::move(t));
  }
  tracks[5].muted = true;
  extraKeys = {"deck:1"};
  views.monitorShown = true;
  // The recordings get their room in advance, since a growing vector in the test's own slots would
  // be counted against the driver.
  views.moves.reserve(256);
  views.levels.reserve(256);
  views.transactions.reserve(8);
  sent.reserve(256);
  tick(tracks, 0.5);  // the stores take their tracks
  for (int k = 1; k <= 10; ++k) {
    sent.clear();
    views.clear();
    // Read after the clearing, so that the difference covers the driver's call alone. The first
    // tick above stays outside the count, because the stores create their entries there.
    const int64_t before = testalloc::allocationsOnThisThread();
    driver.driveMotion(tracks, views, 0.5 + k / 30.0, 120, rate);
    EXPECT_EQ(testalloc::allocationsOnThisThread() - before, 0) << "tick " << k;
  }
  // One of the 64 tracks is muted, with neither a reaction nor a path, so it is not sent.
  EXPECT_EQ(sent.size(), 63u);
}

}  // namespace

}  // namespace motion_driver_test
