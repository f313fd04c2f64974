// The studio model against recording fakes of the player interface and the
// motion driver, with the headless scenes standing in for the 3D views.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "core/slots.h"
#include "engine/player_status.h"
#include "mixer/transport.h"
#include "project/edit_track.h"
#include "studio/wiring.h"
#include "support/player_tracks_reset.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <vector>

namespace studio_model_test {
namespace {

// What one call to the motion driver received. Only the number of tracks is kept, as the span
// itself does not own them.
struct DriverCall {
  size_t tracks;
  double time_s, stageBPM, sampleRate;
};

class StudioModelTest : public ::testing::Test {
 protected:
  // Puts the process-wide player state, settings and hooks back to a known start. The tests with a
  // table of cases also call it by hand, so it runs twice in a row before the first case and must
  // not rely on a TearDown in between. The monitor, the opened paths and the count of closes are
  // not reset.
  void SetUp() override {
    playerActiveTracks.clear();
    testenv::clearPlayerTracks();
    currentTab = TALVENMainTab::welcome;
    dragRecording = false;
    ballScaleMain.store(1.0f);
    mainFreezeOn.store(false);
    driven.clear();
    reactResets = 0;
    openSucceeds = prepareSucceeds = true;
    resetReactRuntimeHook.fill([this] { ++reactResets; });
    model = std::make_unique<StudioModel>(services());
    // The wiring comes after the model exists. It connects the player's reports to the model and
    // to the monitor.
    wireStudioModel(*model, &hub);
  }
  void TearDown() override {
    // The model goes first, then the hooks that lead into this fixture. After a table of cases
    // this runs once more with no model left, which is harmless for a unique_ptr.
    model.reset();
    resetReactRuntimeHook.clear();
    // The reports' closures hold this fixture's space monitor.
    onStateChange.clear();
    transportPlayingHook.clear();
    onTimeUpdate.clear();
    onObjectUpdate.clear();
    onSpreadChanged.clear();
    onError.clear();
  }

  // The fakes hold this fixture by pointer and read openSucceeds and prepareSucceeds at each call,
  // so a test can change the outcome after the model has been made.
  StudioModelServices services() {
    StudioModelServices s;
    s.open = [this](const std::string& path) {
      opened.push_back(path);
      return openSucceeds;
    };
    s.openDirectory = s.open;
    s.prepare = [this] { return prepareSucceeds; };
    s.debugDump = [] { return std::string("dump"); };
    s.stopAndClose = [this] { ++closes; };
    s.driveMotion = [this](std::span<const EditTrack> tracks, MotionScene&, double t, double bpm, double rate) {
      driven.push_back({tracks.size(), t, bpm, rate});
    };
    s.spaceMonitor = &hub;
    s.scene = std::make_unique<HeadlessScene>();
    return s;
  }
  // The cast holds because services() gives each model a HeadlessScene.
  HeadlessScene& scene() { return static_cast<HeadlessScene&>(model->talven()); }

  // A loaded package of the given tracks (id, type) in order.
  void loadTracks(const std::vector<std::pair<std::string, TALVENTrackType>>& tracks) {
    // The fake open reads no file, so the tracks have to be entered in the player's shared state
    // before loadPackage looks for them.
    for (const auto& [id, type] : tracks) {
      playerActiveTracks.push_back(id);
      trackTypes[id] = type;
    }
    model->loadPackage(QUrl::fromLocalFile("/music/show.tlv"));
  }

  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model;
  std::vector<std::string> opened;
  std::vector<DriverCall> driven;
  bool openSucceeds = true, prepareSucceeds = true;
  int closes = 0, reactResets = 0;
};

// Stage tracks get number 0 and do not count. A bed counts and is listed as a spatial object, but
// gets no ball, so the monitor's numbers may have gaps: o2 keeps number 3 although it is only the
// second ball.
TEST_F(StudioModelTest, RowsNumberTheNonStageTracksAndTheMonitorLeavesBedsOut) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, TALVENTrackType>> tracks;
    std::vector<int64_t> numbers;
    std::vector<std::string> types;
    std::vector<std::pair<std::string, int64_t>> balls;
  };
  using T = TALVENTrackType;
  const std::vector<Case> cases = {
      {"object stage bed object",
       {{"o1", T::spatialObject}, {"st", T::stage}, {"bd", T::bed}, {"o2", T::spatialObject}},
       {1, 0, 2, 3},
       {"spatial_object", "stage", "spatial_object", "spatial_object"},
       {{"o1", 1}, {"o2", 3}}},
      {"stage only", {{"s1", T::stage}, {"s2", T::stage}}, {0, 0}, {"stage", "stage"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with a fresh model and player state. The monitor stays the same, so the
    // second case also shows that the balls of the first do not linger.
    SetUp();
    trackNames[c.tracks[0].first] = "First";
    loadTracks(c.tracks);
    ASSERT_TRUE(model->isPrepared());
    const QList<StudioTrack> rows = model->tracks();
    ASSERT_EQ(rows.size(), qsizetype(c.numbers.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].number, c.numbers[size_t(i)]);
      EXPECT_EQ(rows[i].type, c.types[size_t(i)]);
      // A track without a stored name shows its id.
      EXPECT_EQ(rows[i].name, i == 0 ? "First" : rows[i].id);
    }
    EXPECT_EQ(hub.scene.order, c.balls);
    EXPECT_EQ(model->fileName(), "show.tlv");
    EXPECT_EQ(model->lastURL, QUrl::fromLocalFile("/music/show.tlv"));
    TearDown();
  }
}

TEST_F(StudioModelTest, LoadedObjectsArePlacedMirroredAtTheirStoredLevelAndSize) {
  trackPositions["a"] = {1.0f, 2.0f, 3.0f};
  trackVolumes["b"] = 0.0f;
  trackPositions["b"] = {0.5f, 0.0f, 0.0f};
  // Below the smallest size allowed: the ball is expected at 0.05.
  ballScaleMain.store(0.01f);
  loadTracks({{"a", TALVENTrackType::spatialObject},
              {"b", TALVENTrackType::spatialObject},
              {"c", TALVENTrackType::spatialObject}});

  const HeadlessObjectNode& a = *scene().objects.at("a");
  // The main scene mirrors x, so a stored 1 is drawn at -1. The monitor, checked further down,
  // keeps the stored sign.
  EXPECT_EQ(a.position, (TALVENPosition{-1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(a.lastTrailPos, a.position);
  EXPECT_FLOAT_EQ(a.lastVol, 0.8f);  // no level stored
  EXPECT_FLOAT_EQ(a.ballSize, 0.05f);
  // With the level of 0.8 this is 0.05 * 0.296 / 0.18, about 0.082.
  EXPECT_FLOAT_EQ(a.sphereScale, 0.05f * (0.12f + 0.22f * 0.8f) / 0.18f);
  EXPECT_FLOAT_EQ(a.emission, 0.9f * 0.8f + 0.35f);
  EXPECT_FALSE(a.hidden);
  // A stored level of 0 hides the node, unlike a missing level, which counts as 0.8.
  EXPECT_TRUE(scene().objects.at("b")->hidden);
  // Without a stored position the node stays as built and its ball does not move.
  EXPECT_EQ(scene().objects.at("c")->lastTrailPos, std::nullopt);
  EXPECT_EQ(hub.scene.balls.at("a").position, (TALVENPosition{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(hub.scene.balls.at("c").position, TALVENPosition{});
}

TEST_F(StudioModelTest, TicksPublishOnlyWhileARecordingHoldsInEditModeEveryFiftyMilliseconds) {
  struct Case {
    bool editMode, hold;
    std::vector<double> published;
  };
  // The tick at 1.03 comes 30 ms after the one published at 1.00 and is held back; 1.06 is 60 ms
  // after it and goes out. The gap is counted from the last published tick. Without edit mode or
  // without the hold nothing is published.
  for (const Case& c : std::vector<Case>{{true, true, {1.00, 1.06}}, {false, true, {}}, {true, false, {}}}) {
    SCOPED_TRACE(testing::Message() << "edit " << c.editMode << " hold " << c.hold);
    SetUp();
    model->editMode = c.editMode;
    dragRecording = c.hold;
    std::vector<double> seen;
    // The slot writes to a local list, so the model that calls it is destroyed by TearDown before
    // that list goes out of scope.
    QObject::connect(model.get(), &StudioModel::currentTimeChanged, [&] { seen.push_back(model->currentTime()); });
    for (double t : {1.00, 1.03, 1.06}) model->publishPosition(t, t / 10);
    EXPECT_EQ(seen, c.published);
    EXPECT_EQ(driven.size(), 3u);  // the driver runs on every tick
    TearDown();
  }
}

TEST_F(StudioModelTest, TheDriverGetsTheProjectTracksOnlyInTheCreateTab) {
  std::vector<EditTrack> tracks(2);
  model->editTracksProvider = [&] { return std::span<const EditTrack>(tracks); };
  model->publishPosition(2.0, 0.1);
  currentTab = TALVENMainTab::create;
  model->publishPosition(2.5, 0.1);
  model->editStageBPMProvider = [] { return 90.0; };
  // The provider is still set here, so it is the tab alone that keeps the tracks from the driver.
  currentTab = TALVENMainTab::play;
  model->publishPosition(3.0, 0.1);
  ASSERT_EQ(driven.size(), 3u);
  EXPECT_EQ(driven[0].tracks, 0u);
  // 120 is used as long as no tempo provider is set.
  EXPECT_EQ(driven[0].stageBPM, 120.0);
  EXPECT_EQ(driven[1].tracks, 2u);
  EXPECT_EQ(driven[2].tracks, 0u);
  EXPECT_EQ(driven[2].stageBPM, 90.0);
  EXPECT_EQ(driven[2].time_s, 3.0);
  EXPECT_EQ(driven[2].sampleRate, 48000.0);
}

TEST_F(StudioModelTest, ObjectUpdatesDrawSoloAndMuteLevels) {
  loadTracks({{"a", TALVENTrackType::spatialObject}, {"b", TALVENTrackType::spatialObject}});
  struct Case {
    const char* id;
    bool muteA;
    float shown;
  };
  // With a soloed, b is drawn at 0 whatever level arrives. The last case mutes a as well, and the
  // mute wins over the solo.
  ballSoloTracks = {"a"};
  for (const Case& c : {Case{"b", false, 0.0f}, Case{"a", false, 0.7f}, Case{"a", true, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.id << " mute a " << c.muteA);
    if (c.muteA) ballMutedTracks = {"a"};
    HeadlessObjectNode& node = *scene().objects.at(c.id);
    // The update reaches the node through the event loop. Waiting for its counter, not for a
    // level, also works when the level shown does not change.
    const int before = node.updates;
    onObjectUpdate(c.id, 1.0f, 0.0f, 2.0f, 0.7f);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return node.updates > before; }, 10000));
    EXPECT_FLOAT_EQ(node.lastVol, c.shown);
    EXPECT_EQ(node.position, (TALVENPosition{-1.0f, 0.0f, 2.0f}));
    EXPECT_EQ(hub.scene.balls.at(c.id).position, (TALVENPosition{1.0f, 0.0f, 2.0f}));
  }
}

TEST_F(StudioModelTest, AFrozenMainSceneLeavesNodesAloneButMovesTheMonitorBall) {
  loadTracks({{"a", TALVENTrackType::spatialObject}});
  // Frozen only after the load, so the node is already in place when the update comes.
  mainFreezeOn.store(true);
  hub.shown = true;
  onObjectUpdate("a", 1.0f, 1.0f, 1.0f, 0.5f);
  // Once the ball has moved, the update has been handled, and only then does a count of 0 on the
  // node mean anything.
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return hub.scene.balls.at("a").position == TALVENPosition{1.0f, 1.0f, 1.0f}; }, 10000));
  EXPECT_EQ(scene().objects.at("a")->updates, 0);
}

// The studio plays through the mixer's transport: the engine's own states only
// end the reactions, and a reset of the model leaves the transport's state.
TEST_F(StudioModelTest, OnlyTheTransportSaysPlayingAndOtherEngineStatesResetTheReactions) {
  // Counts the changes over the whole test. Two are expected, one for each call of the transport's
  // hook; the engine's states and the reset add none.
  QSignalSpy playing(model.get(), &StudioModel::isPlayingChanged);
  onStateChange(TALVENState::playing);
  transportPlayingHook(true);
  EXPECT_TRUE(model->isPlaying());
  onStateChange(TALVENState::paused);
  // Exactly one reset: the paused state causes it, while the playing state before it did not.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return reactResets == 1; }, 10000));
  EXPECT_TRUE(model->isPlaying());
  model->reset();
  EXPECT_TRUE(model->isPlaying());
  transportPlayingHook(false);
  EXPECT_FALSE(model->isPlaying());
  EXPECT_EQ(playing.count(), 2);
}

TEST_F(StudioModelTest, AFailedLoadEndsWithTheErrorsPlainFormUnlessNoErrorIsReported) {
  struct Case {
    const char* name;
    bool openOK, prepareOK, folder, reports;
    QString immediate, final;
  };
  const QString openFailed = talvenLocalized("open_failed"), prepareFailed = talvenLocalized("prepare_failed");
  const std::vector<Case> cases = {
      {"file missing", false, true, false, true, openFailed, R"(fileNotFound("/x/y.tlv"))"},
      {"prepare fails", true, false, false, true, prepareFailed, R"(invalidFormat("no spatial.json"))"},
      {"folder missing", false, true, true, false, openFailed, openFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    openSucceeds = c.openOK;
    prepareSucceeds = c.prepareOK;
    // The fake open reports nothing itself, so the error is sent by hand before the load. Its text
    // arrives through the event loop, after the load has set its own short message, and then
    // replaces that message.
    if (c.reports)
      onError(c.openOK ? TALVENError::invalidFormat("no spatial.json") : TALVENError::fileNotFound("/x/y.tlv"));
    c.folder ? model->loadDirectory(QUrl::fromLocalFile("/x/y")) : model->loadPackage(QUrl::fromLocalFile("/x/y.tlv"));
    EXPECT_EQ(model->lastError(), c.immediate);
    EXPECT_FALSE(model->isPrepared());
    EXPECT_TRUE(model->tracks().isEmpty());
    // Without a report the short message is also the final one, so the folder case is already
    // satisfied here.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model->lastError() == c.final; }, 10000));
    TearDown();
  }
}

TEST(StudioErrorText, CaseNameWithTheDetailInQuotes) {
  EXPECT_EQ(talvenErrorPlainText(TALVENError::unzipFailed("bad zip")), R"(unzipFailed("bad zip"))");
  // A case that carries no detail is written without brackets.
  EXPECT_EQ(talvenErrorPlainText(TALVENError::notPrepared()), "notPrepared");
}

TEST_F(StudioModelTest, MakingTheModelSwitchesTheLogOnAtItsMostDetailedLevel) {
  // Nothing in this test touches the log; making the model in SetUp is enough to set both values.
  EXPECT_TRUE(logEnabled.load());
  EXPECT_EQ(logLevel.load(), TALVENLogLevel::all);
}

TEST_F(StudioModelTest, AGoneModelStillMovesTheMonitorBalls) {
  loadTracks({{"a", TALVENTrackType::spatialObject}});
  onSpreadChanged("a", 0.4f);
  onStateChange(TALVENState::stopped);
  // Both reports are sent while the model lives, and their effects are awaited after it is gone.
  // What the wiring does with them must therefore rest on the monitor and the hook, not on the
  // model.
  model.reset();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return hub.scene.balls.at("a").spread == 0.4f; }, 10000));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return reactResets == 1; }, 10000));
}

}  // namespace

}  // namespace studio_model_test
