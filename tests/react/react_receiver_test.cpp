// The reaction receiver: the step notifications change the project and the
// object's audio, the settings from before a reaction come back, and a
// delayed fade-out never outlives a reset.
#include "react/react_receiver.h"

#include "reaction_harness.h"
#include "react/scene_state.h"
#include "react/step_notifications.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace react_receiver_test {

using namespace reacttest;

namespace {

// Work the receiver schedules, run when the test steps the clock.
struct SteppedTimer {
  struct Work {
    double due_ms;
    std::function<void()> work;
  };
  // Keeps the receiver's own runLater in saved and puts a recording one in its place. The new
  // function holds a pointer to this timer, so the timer must stay where it was built.
  explicit SteppedTimer(TALVENReactReceiver& stepped) : receiver(stepped), saved(stepped.runLater) {
    receiver.runLater = [this](double delay_ms, std::function<void()> work) {
      pending.push_back({now_ms + delay_ms, std::move(work)});
    };
  }
  ~SteppedTimer() { receiver.runLater = saved; }
  // Moves the clock, then runs what is due in the order it was scheduled, not by due time. Work
  // that a running piece schedules with a delay of 0 still runs in the same pass, because the loop
  // reads the size anew.
  void advance(double ms) {
    now_ms += ms;
    for (size_t i = 0; i < pending.size();) {
      if (pending[i].due_ms <= now_ms) {
        // Taken out and erased before it runs: the work may call runLater, and a push_back can
        // move the vector's elements. The index stays, as the next entry has slid into this place.
        auto work = std::move(pending[i].work);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        work();
      } else {
        ++i;
      }
    }
  }
  TALVENReactReceiver& receiver;
  std::function<void(double, std::function<void()>)> saved;
  double now_ms = 0;
  std::vector<Work> pending;
};

class ReactReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EditTrack& t = h.addObject("a", "app.go", {});
    t.patternID = "circle";
    t.patternOn = false;
    t.dopplerMode = "off";
    t.dopplerIntensity = 1;
    receiver.restartObject.fill([this](const std::string& key, double ms) { restarts.emplace_back(key, ms); });
  }
  // The recording function holds this fixture, so it is taken out before the fixture is destroyed.
  void TearDown() override { receiver.restartObject.clear(); }

  const EditTrack& track() const { return h.edit.tracks()[0]; }
  void post(const char* name, TALVENNotificationInfo info) {
    postReactNotification(QString::fromLatin1(name), info);
  }

  ReactionHarness h;
  TALVENReactReceiver& receiver = h.receiver;
  std::vector<std::pair<std::string, double>> restarts;
};

}  // namespace

TEST_F(ReactReceiverTest, APatternStepAndTheEndOfItsSequenceGoThereAndBack) {
  ActionStep pattern = step("pattern");
  pattern.patternTo = "rose3";
  ActionStep second = pattern;
  second.patternTo = "liss12";
  // Each wait of 100 ms is about three ticks of 1/30 s. The four ticks below (133 ms) reach the
  // second pattern, and the last wait keeps the sequence open long enough to look at the saved
  // state.
  h.track_("a").actions["app.go"] = {{pattern}, {step("wait", 0, 100)}, {second}, {step("wait", 0, 100)}};
  const LogCapture log;
  h.set("app.go", 1);
  h.tick();
  EXPECT_EQ(track().patternID, "rose3");
  EXPECT_TRUE(track().patternOn);
  for (int i = 0; i < 4; ++i) h.tick();
  EXPECT_EQ(track().patternID, "liss12");
  EXPECT_EQ(receiver.preStates().at("a").patternID, "circle");  // kept from before the first
  while (isSequenceRunning("a")) h.tick();
  EXPECT_EQ(track().patternID, "circle");
  EXPECT_FALSE(track().patternOn);
  EXPECT_TRUE(receiver.preStates().empty());
  EXPECT_EQ(log.startingWith("🌀 Pattern gewechselt: "),
            (std::vector<std::string>{"🌀 Pattern gewechselt: a -> rose3", "🌀 Pattern gewechselt: a -> liss12"}));
}

TEST_F(ReactReceiverTest, ToggleAndDoppler) {
  const LogCapture log;
  post(tlvToggle, {{"id", "a"}, {"state", "maybe"}});
  // The settings are saved before the state word is looked at, so an unknown word leaves a saved
  // state but changes and logs nothing.
  EXPECT_TRUE(receiver.preStates().contains("a"));
  EXPECT_FALSE(track().patternOn);
  EXPECT_TRUE(log.messages().empty());
  post(tlvToggle, {{"id", "a"}, {"state", "on"}});
  EXPECT_TRUE(track().patternOn);
  // The track gets the amount held to 4, while the log shows the 7.0 that was asked for. An amount
  // that is no number, or none at all, counts as 1.
  post(tlvDoppler, {{"id", "a"}, {"state", "on"}, {"amount", "7"}});
  EXPECT_EQ(track().dopplerMode, "real");
  EXPECT_EQ(track().dopplerIntensity, 4);
  post(tlvDoppler, {{"id", "a"}, {"state", "on"}, {"amount", "x"}});
  EXPECT_EQ(track().dopplerIntensity, 1);
  post(tlvDoppler, {{"id", "a"}, {"state", "off"}});
  EXPECT_EQ(track().dopplerMode, "off");
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"🔁 Pattern on: a", "🎚️ Doppler on (7.0): a",
                                                      "🎚️ Doppler on (1.0): a", "🎚️ Doppler off (1.0): a"}));
  // Notifications for no track, or without an id, do nothing.
  post(tlvToggle, {{"id", "nobody"}, {"state", "on"}});
  post(tlvDoppler, {{"state", "on"}});
  EXPECT_EQ(log.messages().size(), 4u);
  // The state saved by the very first toggle comes back, whatever the later notifications changed.
  receiver.restorePreState("a");
  EXPECT_FALSE(track().patternOn);
  EXPECT_EQ(track().dopplerMode, "off");
}

TEST_F(ReactReceiverTest, AudioStartRestartsAndFadesOutAtTheEndOfItsTime) {
  SteppedTimer timer(receiver);
  const LogCapture log;
  // The fade-out is timed to end with the sound: it begins 2000 - 500 = 1500 ms after the start,
  // so nothing is muted at 1499.
  post(tlvAudioStart, {{"id", "a"}, {"dur", "2000.0"}, {"fadeIn", "10.0"}, {"fadeOut", "500.0"}});
  EXPECT_EQ(restarts, (std::vector<std::pair<std::string, double>>{{"a", 10}}));
  EXPECT_EQ(log.messages(), std::vector<std::string>{"▶️ a ab 0 (in 10ms)"});
  timer.advance(1499);
  EXPECT_FALSE(TALVENSceneState::shared().mute.contains("a"));
  timer.advance(1);
  ASSERT_TRUE(TALVENSceneState::shared().mute.contains("a"));
  EXPECT_EQ(TALVENSceneState::shared().mute.at("a").remainMS, 500);
  EXPECT_EQ(TALVENSceneState::shared().mute.at("a").target, 0);

  // A length of 0, or one that is no number, restarts the object all the same but schedules no
  // fade-out.
  post(tlvAudioStart, {{"id", "b"}, {"dur", "0"}});
  post(tlvAudioStart, {{"id", "c"}, {"dur", "x"}, {"fadeIn", "2"}});
  EXPECT_TRUE(timer.pending.empty());
  EXPECT_EQ(restarts.back(), (std::pair<std::string, double>{"c", 2}));
}

// The fade-out of one start would silence the next: the second start fades
// the object in again over its own fade-in. A mute the start did not make stays.
TEST_F(ReactReceiverTest, AStartAfterAnEarlierStartsFadeOutIsHeardAgain) {
  SteppedTimer timer(receiver);
  TALVENSceneState& scene = TALVENSceneState::shared();
  post(tlvAudioStart, {{"id", "a"}, {"dur", "2000.0"}, {"fadeIn", "10.0"}, {"fadeOut", "500.0"}});
  timer.advance(1500);
  scene.advanceFades(500);
  EXPECT_EQ(scene.gainFactor("a"), 0.0f);
  timer.advance(2000);
  post(tlvAudioStart, {{"id", "a"}, {"dur", "2000.0"}, {"fadeIn", "20.0"}, {"fadeOut", "500.0"}});
  EXPECT_EQ(restarts, (std::vector<std::pair<std::string, double>>{{"a", 10}, {"a", 20}}));
  scene.advanceFades(10);
  EXPECT_GT(scene.gainFactor("a"), 0.0f);
  scene.advanceFades(10);
  EXPECT_EQ(scene.gainFactor("a"), 1.0f);

  // This mute comes from elsewhere, so the start of b must leave it alone, even after time enough
  // for a fade.
  scene.setMute("b", true, 0);
  scene.advanceFades(1);
  post(tlvAudioStart, {{"id", "b"}, {"dur", "0"}});
  scene.advanceFades(100);
  EXPECT_EQ(scene.gainFactor("b"), 0.0f);
}

TEST_F(ReactReceiverTest, AResetBetweenTheRestartAndItsMuteLeavesTheObjectUnmuted) {
  SteppedTimer timer(receiver);
  post(tlvAudioStart, {{"id", "a"}, {"dur", "1000.0"}, {"fadeOut", "10.0"}});
  // The fade-out is due at 990 ms and stays in the timer through the reset. When it runs at 2000
  // it has to notice that its start is gone and set no mute.
  resetReactRuntime();
  timer.advance(2000);
  EXPECT_TRUE(TALVENSceneState::shared().mute.empty());
}

TEST_F(ReactReceiverTest, ARehearsedObjectRestartsInItsRehearsal) {
  // Returning true means the rehearsal has taken the restart, and restartObject is then skipped.
  // The length in the log is cut to whole milliseconds, 750.9 to 750.
  receiver.rehearsalAudioStart.fill([](const std::string& id, double) { return id == "a"; });
  const LogCapture log;
  post(tlvAudioStart, {{"id", "a"}, {"dur", "750.9"}});
  EXPECT_TRUE(restarts.empty());
  EXPECT_EQ(log.messages(), std::vector<std::string>{"▶️ Audio ab 0 (Proben): a, dur 750ms"});
  receiver.rehearsalAudioStart.clear();
}

TEST_F(ReactReceiverTest, WiringTwiceObservesOnce) {
  const LogCapture log;
  // The harness has wired the receiver already, as the other tests rely on. A further call must
  // take the place of the wiring before it, or one post would be counted more than once.
  receiver.wire(h.edit);
  receiver.wire(h.edit);
  EXPECT_EQ(log.startingWith("🔌 Reaktions-Empfaenger verdrahtet").size(), 2u);
  post(tlvAudioStart, {{"id", "a"}});
  EXPECT_EQ(restarts.size(), 1u);
  receiver.unwire();
  post(tlvAudioStart, {{"id", "a"}});
  EXPECT_EQ(restarts.size(), 1u);
}

}  // namespace react_receiver_test
