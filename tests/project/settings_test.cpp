/*
 * Checks what the setters of EditProject cause beyond storing a value: pushes of room and physics,
 * reverb, positions, the selection, the dirty mark and the log line. Each test builds a
 * ContextRecorder, makes the project from its context, calls setters and then compares what was
 * recorded or can be read back. The recorder is declared before the project because the context's
 * callbacks point into it, so it has to outlive the project. The table tests take a new recorder
 * and project for each case, which keeps dirty marks and pushes from leaking into the next one.
 */
#include "project/edit_project.h"
#include "recording_context.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace settings_test {
namespace {

struct Flags {
  bool doppler, distance, delay, reverbAuto;
  double distanceDB;
  friend bool operator==(const Flags&, const Flags&) = default;
};
Flags flagsOf(const EditProject& p) {
  // The order has to follow the members of Flags: four bools stand side by side, and two swapped
  // ones would still compile.
  return {p.physDoppler(), p.physDistance(), p.physDelay(), p.physReverbAuto(), p.physDistanceDB()};
}

// One table row. The recorder is emptied between setup and act but the project is not, so pushes
// and log lines belong to act alone, while preset, flags and dirty mark are the result of both.
// The push count has to be at least 1, since the last push is read.
struct WorldCase {
  const char* name;
  std::function<void(EditProject&)> setup;  // before the recorders are cleared
  std::function<void(EditProject&)> act;
  std::string physics;      // worldPhysics afterwards
  Flags flags;              // afterwards
  bool dirty;               // afterwards
  int pushes;               // world pushes made by act
  bool roomOn;              // of the last push
  float rolloff;            // of the last push
  std::string physicsLine;  // the last "Physik" line of act; empty: none
};

void none(EditProject&) {}

}  // namespace

// The observers of the room and physics fields over a recording renderer.
TEST(EditSettings, WorldAndPhysicsObservers) {
  const Flags off{false, false, false, false, 6.0};
  const Flags realistic{true, true, true, true, 6.0};
  // The rolloff is 10^(dB/20) - 1: 6 dB gives 0.9952623, 3 dB gives 0.41253754 and 0 dB gives 0.
  // It is 0 as well when the distance flag is off or no shape is set, whatever the dB value.
  // Without a shape the flags still take the preset's values.
  const WorldCase cases[] = {
      {"realistic", [](EditProject& p) { p.setWorldShape("box"); },
       [](EditProject& p) { p.setWorldPhysics("realistic"); }, "realistic", realistic, true, 1, true, 0.9952623f,
       "Physik: doppler=true dist=true 6.0dB -> rolloff=0.9952623"},
      {"a flag by hand turns the preset into custom",
       [](EditProject& p) {
         p.setWorldShape("box");
         p.setWorldPhysics("realistic");
       },
       [](EditProject& p) { p.setPhysDelay(false); },
       "custom",
       {true, true, false, true, 6.0},
       true,
       1,
       true,
       0.9952623f,
       "Physik: doppler=true dist=true 6.0dB -> rolloff=0.9952623"},
      {"custom changes no flag and pushes once",
       [](EditProject& p) {
         p.setWorldShape("sphere");
         p.setWorldPhysics("music");
       },
       [](EditProject& p) { p.setWorldPhysics("custom"); },
       "custom",
       {true, true, false, false, 3.0},
       true,
       1,
       true,
       0.41253754f,
       "Physik: doppler=true dist=true 3.0dB -> rolloff=0.41253754"},
      {"another text acts as off",
       [](EditProject& p) {
         // Starts with the flags on, so that the unknown name is seen to clear them. The name
         // itself is kept as given.
         p.setWorldShape("box");
         p.setWorldPhysics("realistic");
       },
       [](EditProject& p) { p.setWorldPhysics("legacy"); }, "legacy", off, true, 1, true, 0.0f,
       "Physik: doppler=false dist=false 6.0dB -> rolloff=0.0"},
      {"no shape: no room, no physics, no line", none, [](EditProject& p) { p.setWorldPhysics("realistic"); },
       "realistic", realistic, true, 1, false, 0.0f, ""},
      {"0 dB gives no rolloff",
       [](EditProject& p) {
         p.setWorldShape("box");
         p.setWorldPhysics("realistic");
       },
       [](EditProject& p) { p.setPhysDistanceDB(0); },
       "custom",
       {true, true, true, true, 0.0},
       true,
       1,
       true,
       0.0f,
       "Physik: doppler=true dist=true 0.0dB -> rolloff=0.0"},
      {"a size pushes the room without marking dirty", none, [](EditProject& p) { p.setWorldSizeW(12); }, "off", off,
       false, 1, false, 0.0f, ""},
      {"a shape marks dirty", none, [](EditProject& p) { p.setWorldShape("rect"); }, "off", off, true, 1, true, 0.0f,
       "Physik: doppler=false dist=false 6.0dB -> rolloff=0.0"},
  };
  for (const WorldCase& c : cases) {
    SCOPED_TRACE(c.name);
    ContextRecorder rec;
    EditProject p(rec.context());
    c.setup(p);
    rec.physics.clear();
    LogCapture log;
    c.act(p);
    EXPECT_EQ(p.worldPhysics(), c.physics);
    EXPECT_EQ(flagsOf(p), c.flags);
    EXPECT_EQ(p.dirty(), c.dirty);
    // Stops the case on a wrong count, as back() on an empty vector is undefined.
    ASSERT_EQ(static_cast<int>(rec.physics.size()), c.pushes);
    EXPECT_EQ(rec.physics.back().roomOn, c.roomOn);
    EXPECT_EQ(rec.physics.back().rolloff, c.rolloff);
    const auto lines = log.startingWith("Physik: ");
    EXPECT_EQ(lines.empty() ? "" : lines.back(), c.physicsLine);
  }
}

// The last push carries the room as set, and physics only with a shape.
TEST(EditSettings, WorldPushCarriesRoomAndReverb) {
  ContextRecorder rec;
  // The mix of 1.5 is above the limit, so the 1.0 recorded later shows the clamp at work.
  rec.roomReverb = TALVENAutoReverb{"largeHall", 1.5f};
  EditProject p(rec.context());
  p.setWorldSizeD(7);
  p.setWorldSizeH(3);
  p.setWorldRadiusM(6);
  p.setWorldShape("box");
  p.setWorldPhysics("music");
  // The width was not set and keeps its default of 10. The 3 dB of "music" give a rolloff of about
  // 0.4125, and its delay flag is off.
  const WorldPhysicsState expected{.roomOn = true,
                                   .shape = "box",
                                   .widthM = 10,
                                   .depthM = 7,
                                   .heightM = 3,
                                   .radiusM = 6,
                                   .dopplerOn = true,
                                   .delayOn = false,
                                   .rolloff = static_cast<float>(std::pow(10.0, 3.0 / 20) - 1)};
  EXPECT_EQ(rec.physics.back(), expected);
  // The room's reverb reaches the engine with its mix limited to 1.
  ASSERT_FALSE(rec.reverbs.empty());
  EXPECT_EQ(rec.reverbs.back(), (std::pair<std::string, float>{"largeHall", 1.0f}));

  rec.roomReverb = std::nullopt;
  // Earlier setters have filled the list; once it is empty, the size change shows that a room
  // without an answer sends no reverb.
  rec.reverbs.clear();
  p.setWorldSizeW(4);
  EXPECT_TRUE(rec.reverbs.empty());
}

// Which plain settings mark the project dirty, and what else they reach.
TEST(EditSettings, DirtyAndSideEffectsOfTheOtherFields) {
  struct Case {
    const char* name;
    std::function<void(EditProject&)> act;
    bool dirty;
  };
  const Case cases[] = {
      {"title", [](EditProject& p) { p.setTitle("T"); }, false},
      {"stageBPM", [](EditProject& p) { p.setStageBPM(90); }, false},
      {"listenerX", [](EditProject& p) { p.setListenerX(1); }, false},
      {"reverbMix", [](EditProject& p) { p.setReverbMix(0.5f); }, false},
      {"foldLawDB", [](EditProject& p) { p.setFoldLawDB(-6); }, false},
      {"markerTime", [](EditProject& p) { p.setMarkerTime(3); }, false},
      {"targetLayout", [](EditProject& p) { p.setTargetLayout("7.1.4"); }, true},
      {"worldMaterial", [](EditProject& p) { p.setWorldMaterial("hall"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContextRecorder rec;
    EditProject p(rec.context());
    c.act(p);
    EXPECT_EQ(p.dirty(), c.dirty);
  }

  ContextRecorder rec;
  // The test keeps the context in a variable because focus and scale are read back through its
  // pointers after the project has written them.
  EditProjectContext context = rec.context();
  EditProject p(context);
  // The same focus again still re-sends every position and marks dirty.
  p.setDbapFocus(2.0f);
  EXPECT_EQ(rec.positionPushes, 1);
  EXPECT_TRUE(p.dirty());
  p.setDbapFocus(3.5f);
  EXPECT_EQ(context.player.globalFocus->load(), 3.5f);
  p.setScaleM(8);
  EXPECT_EQ(context.player.worldScale->load(), 8.0);
  // Each assignment of the selection reaches the main window's slot.
  p.setSelectedID("trk_a");
  p.setSelectedID("trk_a");
  p.setSelectedID(std::nullopt);
  // An unset selection arrives as an empty string, and setting "trk_a" twice is reported twice.
  EXPECT_EQ(rec.selections, (std::vector<std::string>{"trk_a", "trk_a", ""}));
}

// The cover pick raises the stamp only when a picture was taken.
TEST(EditSettings, CoverPickRaisesTheStamp) {
  ContextRecorder rec;
  EditProjectContext context = rec.context();
  bool taken = false;
  QString folderAsked;
  // Captures taken by reference, so changing the variable changes the answer to the next pick. The
  // slot is filled before the project is made from the context.
  context.callbacks.pickCoverImage.fill([&](const QString& folder, const std::string&, const std::string&) {
    folderAsked = folder;
    return taken;
  });
  EditProject p(context);
  p.pickCover();
  EXPECT_EQ(p.coverStamp(), 0);
  EXPECT_FALSE(p.dirty());
  taken = true;
  p.pickCover();
  // The pick without a picture did not count: two calls, one picture, stamp 1.
  EXPECT_EQ(p.coverStamp(), 1);
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(folderAsked, p.projectDir());
}

}  // namespace settings_test
