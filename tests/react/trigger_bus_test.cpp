// The trigger bus: clamped writes, a snapshot that never waits for a writer,
// and the clock keys of the per-tick snapshot.
#include "react/trigger_bus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

// Holds the bus's lock as a writer on another thread would.
struct TALVENTriggerBusProbe {
  // Returns the bus's own mutex by reference, so that a test blocks the very lock the bus takes.
  static std::mutex& lock(TALVENTriggerBus& bus) { return bus.lock_; }
};

namespace trigger_bus_test {

namespace {

class TriggerBusTest : public ::testing::Test {
 protected:
  // The bus is shared by the whole process, so it is emptied before and after each test to keep
  // keys from leaking between them.
  void SetUp() override { bus.removeAll(); }
  void TearDown() override { bus.removeAll(); }
  TALVENTriggerBus& bus = TALVENTriggerBus::shared();
};

}  // namespace

TEST_F(TriggerBusTest, WritesAreClampedToTheUnitRange) {
  bus.set("env.noise", 1.7f);
  bus.set("bio.hr", -0.2f);
  // NaN is stored as 0 and the key stays present, as the expected map shows.
  bus.set("bio.hrv", NAN);
  bus.set("gps.speed", 0.25f);
  bus.set("gps.speed", 0.5f);
  const TALVENReactSnapshot expected{{"bio.hr", 0.0f}, {"bio.hrv", 0.0f}, {"env.noise", 1.0f}, {"gps.speed", 0.5f}};
  EXPECT_EQ(bus.snapshot(), expected);
  bus.remove("bio.hr");
  bus.remove("never.set");
  EXPECT_FALSE(bus.snapshot().contains("bio.hr"));
}

TEST_F(TriggerBusTest, ASnapshotWhileAWriterHoldsTheLockIsThePreviousOne) {
  bus.set("sensor.shake", 0.9f);
  bus.set("env.light", 0.4f);
  // This call also leaves the bus with the copy it hands out later while the lock is held, so it
  // has to come before the removal.
  const TALVENReactSnapshot before = bus.snapshot();
  bus.remove("sensor.shake");  // removed after the last good snapshot

  // The first promise tells the test that the writer has the lock; the second lets the writer go.
  std::promise<void> held, release;
  std::thread writer([&] {
    const std::lock_guard hold(TALVENTriggerBusProbe::lock(bus));
    held.set_value();
    release.get_future().wait();
  });
  // Without this wait the snapshot could win the lock first and already see the removal.
  held.get_future().wait();
  // The writer is released only after this call, so a snapshot that waited for the lock would hang
  // the test here.
  EXPECT_EQ(bus.snapshot(), before);
  EXPECT_EQ(bus.snapshot().at("sensor.shake"), 0.9f);
  release.set_value();
  writer.join();

  // With the lock free again, the next snapshot catches up with the removal.
  EXPECT_FALSE(bus.snapshot().contains("sensor.shake"));
  bus.removeAll();
  EXPECT_TRUE(bus.snapshot().empty());
}

TEST_F(TriggerBusTest, TheTickSnapshotHoldsTheClockKeysAtOne) {
  bus.set("session.time", 0.3f);
  bus.set("app.custom", 0.6f);
  bus.set("sensor.touch", 0.2f);
  // The clock keys are written over the bus: session.time reads 1 despite the 0.3 set above, and
  // session.beat appears though nobody set it. Playing adds session.play, which makes five keys.
  const TALVENReactSnapshot paused = reactValuesSnapshot(false);
  EXPECT_EQ(paused, (TALVENReactSnapshot{{"app.custom", 0.6f}, {"sensor.touch", 0.2f}, {"session.beat", 1.0f},
                                         {"session.time", 1.0f}}));
  const TALVENReactSnapshot playing = reactValuesSnapshot(true);
  EXPECT_EQ(playing.at("session.play"), 1.0f);
  EXPECT_EQ(playing.size(), 5u);
}

TEST_F(TriggerBusTest, TheTickSnapshotFollowsTheBusOverTheMapItKeeps) {
  // The driver keeps one map between ticks; each tick writes the bus over it.
  TALVENReactSnapshot kept{{"old.key", 0.5f}, {"session.play", 1.0f}, {"zzz", 0.1f}};
  // The steps insert a key ahead of the others, override a clock key, add one that sorts just
  // after the "session." keys because '.' comes before 's', and then remove one key and all of
  // them.
  const std::vector<std::function<void()>> steps = {
      [&] { bus.set("a.first", 0.1f); },
      [&] { bus.set("session.beat", 0.2f); },
      [&] { bus.set("sessions", 0.3f); },
      [&] { bus.remove("a.first"); },
      [&] { bus.removeAll(); },
  };
  // The second round starts from the map the first one left, so the session.play in it has to
  // disappear once playback stops.
  for (bool playing : {true, false}) {
    for (const auto& step : steps) {
      step();
      reactValuesSnapshot(playing, kept);
      // A snapshot built from nothing is the reference; a stale key such as old.key or zzz left in
      // the kept map would break the equality.
      EXPECT_EQ(kept, reactValuesSnapshot(playing));
    }
  }
}

}  // namespace trigger_bus_test
