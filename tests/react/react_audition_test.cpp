// Rehearsal of one object: a scripted stem player, a recording space monitor
// and stepped frames and timers over a real editing project, with the reaction
// harness's engine hooks recorded to show that a rehearsal never reaches them.
#include "audition_fixture.h"
#include "core/package_types.h"
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "project/pattern_store.h"
#include "project/stateful_pattern.h"
#include "react/react_audition.h"
#include "react/sample_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <filesystem>

namespace react_audition_test {

namespace {

using namespace reacttest;

// The zero passed to step is its length in beats, so the length here comes from the milliseconds
// alone. The amount is set afterwards because step takes no such argument.
ActionStep gainStep(double amount, double time) {
  ActionStep s = step("gain", 0, time);
  s.amount = amount;
  return s;
}

}  // namespace

TEST(ReactAudition, RehearsingAnotherObjectEndsTheFirstResetsAndStartsIt) {
  AuditionFixture f;
  f.addRehearsed("a");
  f.addRehearsed("b");
  f.start("a");
  ASSERT_TRUE(f.audition.isActive("a"));
  f.frame();
  // The capture begins after the first start, so the exact list below holds only what the second
  // start logs: first the reset, then the end of a, then the start of b.
  const LogCapture log;
  f.start("b");
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"🔄 Reaktions-Laufzeit zurueckgesetzt", "🔵 Proben-Modus AUS: a",
                                                      "🔵 Proben-Modus AN: Obj b"}));
  EXPECT_TRUE(f.audition.isActive("b"));
  EXPECT_FALSE(f.audition.isActive("a"));
  EXPECT_EQ(f.highlights, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.colour, (std::array<float, 3>{0.3f, 0.62f, 1.0f}));
  EXPECT_EQ(f.clears, 1);
  ASSERT_EQ(f.player.loads.size(), 2u);
  EXPECT_TRUE(f.player.loads[1].ends_with("/tracks/b.wav"));
  EXPECT_TRUE(f.player.spatialized);
  EXPECT_TRUE(f.audition.ticking());
}

TEST(ReactAudition, AFileThatIsNotARegularFileInTracksLeavesItIdle) {
  // Declared ahead of the table because the last case captures it by reference, and its folder has
  // to exist while the loop runs that case.
  const QTemporaryDir outside;
  const struct {
    const char* name;
    std::function<std::string(AuditionFixture&)> place;  // makes what the track names; gives its file name
  } cases[] = {
      {"missing", [](AuditionFixture&) { return std::string("nothing.wav"); }},
      {"a name leading out of tracks",
       [](AuditionFixture& f) {
         // The file does exist one level above, so this case cannot pass merely because nothing is
         // there.
         AuditionFixture::writeFile(f.edit.projectDir() + QStringLiteral("/x.wav"));  // beside "tracks"
         return std::string("../x.wav");
       }},
      {"a link out of tracks",
       [&outside](AuditionFixture& f) {
         const QString target = outside.path() + QStringLiteral("/secret.wav");
         AuditionFixture::writeFile(target);
         std::filesystem::create_symlink(target.toStdString(),
                                         (f.edit.projectDir() + QStringLiteral("/tracks/link.wav")).toStdString());
         return std::string("link.wav");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AuditionFixture f;
    EditTrack& t = f.addObject("a", "app.go", {});
    // The placing has to come before the start, which looks for the file. The fixture is new for
    // each case, so no file or log line carries over.
    t.filename = c.place(f);
    const LogCapture log;
    f.start("a");
    const auto errors = log.startingWith("🔵 Proben-Modus: Datei fehlt — ");
    ASSERT_EQ(errors.size(), 1u);
    // Only the last part of the name is looked up: "../x.wav" is reported as "/tracks/x.wav",
    // which is not there although x.wav lies beside the folder.
    EXPECT_TRUE(errors[0].ends_with("/tracks/" + std::filesystem::path(t.filename).filename().string()));
    EXPECT_TRUE(f.audition.activeID().empty());
    EXPECT_FALSE(f.audition.running());
    EXPECT_TRUE(f.player.loads.empty());
    EXPECT_FALSE(f.audition.ticking());
  }
}

TEST(ReactAudition, ImpulsesLeaveTheBusAfterTheirOwnTimeEvenAfterAStop) {
  AuditionFixture f;
  f.addRehearsed("a");
  f.start("a");
  // 1.5 reaches the bus as 1.0, while the 0.4 below passes unchanged: strengths are capped at one.
  f.audition.fireTrigger("sensor.shake", 1.5f);
  EXPECT_EQ(f.bus("sensor.shake"), 1.0f);
  f.advance(200);
  f.audition.fireTrigger("sensor.shake", 0.4f);  // a second one 0.2 s in
  EXPECT_EQ(f.bus("sensor.shake"), 0.4f);
  f.audition.stop();
  f.audition.holdTrigger("app.held", 1);  // nothing is held outside a rehearsal
  EXPECT_FALSE(f.bus("app.held"));
  TALVENTriggerBus::shared().set("sensor.shake", 0.7f);  // another writer after the stop
  // 200 + 149 makes 349 ms since the first impulse, one short of its 350. The next millisecond
  // removes the key, although two later values have been written over it by then.
  f.advance(149);
  EXPECT_TRUE(f.bus("sensor.shake"));
  f.advance(1);
  EXPECT_FALSE(f.bus("sensor.shake")) << "the first impulse's end removes it";

  const size_t before = TALVENTriggerBus::shared().snapshot().size();
  f.audition.fireTrigger("", 1);  // writes nothing, schedules anyway
  EXPECT_EQ(TALVENTriggerBus::shared().snapshot().size(), before);
  // Runs out what is still pending: the second impulse's end, due 200 ms from here, and that of
  // the empty name at 350. Both come when their name is no longer on the bus.
  f.advance(350);
}

TEST(ReactAudition, AStatefulPatternStepsFourTimesPerFrameWhateverTheTimeBetween) {
  AuditionFixture f;
  EditTrack& t = f.addRehearsed("a");
  t.patternOn = true;
  t.motionBy = "pattern";
  t.patternID = std::string(statefulPatternIds().front());
  f.start("a");
  TALVENPatternStore& store = *f.edit.context().patterns;
  f.frame(1.0);  // a whole second after the start
  // The expected place is worked out by stepping a fresh state four times at the beat of the
  // frame's time: sample 48,000 at 48 kHz and 120 bpm is one second, or two beats. It matches only
  // if the rehearsal also began from a fresh state.
  PatternState expected;
  TALVENPosition last;
  for (int i = 0; i < 4; ++i)
    last = stepStatefulPattern(t.patternID, expected, beatIndexOf(48000, 120, 48000), statefulPatternStep,
                               t.patternParams.radius);
  EXPECT_EQ(store.state("a").lastPos, last);
  // Less than one step may be left over, so the long frame leaves no backlog for later frames to
  // catch up.
  EXPECT_LT(store.state("a").acc, statefulPatternStep);
  ASSERT_EQ(f.moves.size(), 1u);
}

TEST(ReactAudition, AStatelessPatternOfNoBeatsStaysAtPhaseZero) {
  AuditionFixture f;
  EditTrack& t = f.addRehearsed("a");
  t.patternOn = true;
  t.patternID = "circle";
  t.patternBeats = 0;
  f.start("a");
  const TALVENResolvedPattern resolved = resolvePattern(t.patternID, t.patternParams);
  const TALVENPosition start = patternPosition(resolved.id, resolved.params, 0);
  // The two frames put the player at 0.7 s and then at 2.0 s; a phase that followed the clock
  // would move the ball off the start of the circle.
  for (const double late : {0.7, 1.3}) {
    f.frame(late);
    EXPECT_EQ(f.moves.back().at, start);
  }
  // The player's environment gets the ball's place, three times larger, z turned.
  ASSERT_TRUE(f.player.source);
  EXPECT_EQ(*f.player.source, (TALVENPosition{3 * start.x, 3 * start.y, -3 * start.z}));
}

TEST(ReactAudition, AFrameAfterALaterPlaybackPositionAdvancesNoFade) {
  AuditionFixture f;
  f.addRehearsed("a");
  TALVENSceneState& scene = TALVENSceneState::shared();
  scene.setMute("x", true, 500);
  lastFadeTickMS = 5000;  // the motion driver's last tick was at 5 s
  f.start("a");
  f.frame(1.0);  // the player is at 1 s: the step is negative
  EXPECT_EQ(scene.mute.at("x").current, 1.0f);
  // The clock is taken over even when the step is negative. Were 5000 kept, the next frame would
  // compute 1500 - 5000 and the fade would stand still until the player passed 5 s.
  EXPECT_EQ(lastFadeTickMS, 1000);
  f.frame(0.5);  // 500 ms later
  EXPECT_LT(scene.mute.at("x").current, 0.01f);
}

TEST(ReactAudition, AFinishedSequenceEmptiesTheBusAndSceneOnce) {
  AuditionFixture f;
  f.addRehearsed("a", {{step("wait", 0, 100)}});
  f.start("a");
  // Held rather than fired, so that its leaving the bus below comes from the clearing and not from
  // an impulse running out.
  f.audition.holdTrigger("app.go", 1);
  const qint64 before = f.audition.padClear();
  f.frame();
  EXPECT_TRUE(isSequenceRunning("a"));
  EXPECT_TRUE(f.audition.wasRunningSeq());
  // A plain frame is a 30th of a second, so four more come to about 133 ms and pass the wait of
  // 100.
  for (int i = 0; i < 4; ++i) f.frame();
  EXPECT_FALSE(isSequenceRunning("a"));
  EXPECT_EQ(f.audition.padClear(), before + 1);
  EXPECT_FALSE(f.bus("app.go"));
  // The clearing belongs to the change from running to finished. Frames after it find no sequence
  // running and must not raise the counter again.
  for (int i = 0; i < 3; ++i) f.frame();
  EXPECT_EQ(f.audition.padClear(), before + 1);
}

TEST(ReactAudition, ThePlayerStoppingOrMissingEndsTheRehearsal) {
  for (const bool withPlayer : {true, false}) {
    SCOPED_TRACE(withPlayer ? "the player stopped" : "no player");
    AuditionFixture f;
    // Taken away before the start, so the rehearsal begins without a player and the first frame
    // already ends it.
    if (!withPlayer) f.audition.player = nullptr;
    f.addRehearsed("a");
    f.start("a");
    f.frame();
    EXPECT_EQ(f.audition.running(), withPlayer);
    f.player.playing = false;
    const LogCapture log;
    f.frame();
    EXPECT_FALSE(f.audition.running());
    // In the case without a player the rehearsal is over before the capture begins, so the second
    // frame has nothing to end and nothing to log.
    EXPECT_EQ(log.startingWith("🔵 Objekt zu Ende — Proben-Modus aus").size(), withPlayer ? 1u : 0u);
  }
}

TEST(ReactAudition, TheObjectsReactionMovesItAndARemotePositionWinsButNothingReachesTheEngine) {
  AuditionFixture f;
  ActionStep move = step("move", 0, 2000);
  move.mode = "rel";
  move.ease = "lin";
  move.to = {0.3f, 0, 0};
  // The gain step and the spread below give the engine hooks something to be called for; without
  // them the empty call list at the end would prove little.
  EditTrack& t = f.addRehearsed("a", {{gainStep(0.2, 2000), move}});
  t.x = 0.1f;
  t.y = 0.2f;
  t.z = 0.3f;
  t.spread = 0.1f;
  f.start("a");
  f.audition.holdTrigger("app.go", 1);
  // The first frame starts the sequence and the second is a 30th of a second into it. Of the
  // two-second move that is a 60th, so x becomes 0.1 + 0.005.
  f.frame();
  f.frame();
  ASSERT_EQ(f.moves.size(), 2u);
  EXPECT_EQ(f.moves.back().id, "a");
  EXPECT_NEAR(f.moves.back().at.x, 0.1 + 0.3 / 60, 1e-6);  // a 60th of the move, 1,600 of 96,000 samples in
  EXPECT_EQ(f.moves.back().at.y, 0.2f);
  EXPECT_NEAR(f.audition.clipTick(), 2.0 / 30, 1e-12);

  // Set while the move is still running: the remote place replaces the computed one on all three
  // axes instead of being added to it.
  TALVENActionRemote::shared().positions["a"] = {0.5f, -0.5f, 0.25f};
  f.frame();
  EXPECT_EQ(f.moves.back().at, (TALVENPosition{0.5f, -0.5f, 0.25f}));
  EXPECT_EQ(*f.player.source, (TALVENPosition{1.5f, -1.5f, -0.75f}));
  EXPECT_TRUE(f.calls.empty()) << "the engine's volume or the spread hook was called";
}

TEST(ReactAudition, LevelAndMuteOutliveRehearsals) {
  AuditionFixture f;
  f.addRehearsed("a");
  f.addRehearsed("b");
  TALVENReactAudition& a = f.audition;
  a.setLevel(1.5f);
  EXPECT_EQ(a.level(), 1.0f);
  a.setLevel(-1);
  EXPECT_EQ(a.level(), 0.0f);
  a.setLevel(0.6f);
  a.toggleMute();
  EXPECT_TRUE(a.muted());
  EXPECT_EQ(f.player.volume(), 0.0f);
  a.toggleMute();
  EXPECT_FALSE(a.muted());
  EXPECT_EQ(a.level(), 0.6f);
  EXPECT_EQ(f.player.volume(), 0.6f);

  // Muted with no rehearsal running. The start of b has to put the silence back over the 0.8 set
  // on the player in between.
  a.toggleMute();
  f.start("a");
  a.stop();
  f.player.setVolume(0.8f);  // the stem player's own slider moved between rehearsals
  f.start("b");
  EXPECT_TRUE(a.muted());
  EXPECT_EQ(f.player.volume(), 0.0f);
  a.setLevel(0.3f);  // a level while muted unmutes
  EXPECT_FALSE(a.muted());
  EXPECT_EQ(f.player.volume(), 0.3f);
}

TEST(ReactAudition, AnAudioStartRestartsThePlayerAndItsPauseNeverHitsALaterPreview) {
  AuditionFixture f;
  f.addRehearsed("a");
  f.start("a");
  f.frame(2.0);
  // Refused because another object is being rehearsed. It must not touch the player either, as the
  // list of seeks below holds a single entry.
  EXPECT_FALSE(f.audition.audioStart("other", 500));
  ASSERT_TRUE(f.audition.audioStart("a", 500));
  EXPECT_EQ(f.player.seeks, std::vector<double>{0});
  EXPECT_EQ(f.player.time, 0);
  f.advance(500);
  EXPECT_EQ(f.player.pauses, 1);

  ASSERT_TRUE(f.audition.audioStart("a", 800));
  f.audition.stop();
  // Read after the stop, so a pause made by the stop itself does not count. Only one from the 800
  // ms timer could raise it now.
  const int paused = f.player.pauses;
  f.player.load("/elsewhere/preview.wav");  // another preview of the shared player
  f.advance(800);
  EXPECT_TRUE(f.player.isPlaying());
  EXPECT_EQ(f.player.pauses, paused);
  EXPECT_TRUE(f.audition.audioStart("a", 0) == false);
}

}  // namespace react_audition_test
