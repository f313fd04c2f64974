// The main view's hand-over of the editing project to the real engine and
// voice mixer through the program's slots: the first play loads a preview
// package (or, streaming, the project folder), an unchanged project is fed
// again without a reload, a structural edit keeps the playhead, a project
// replace clears the selection once, old preview packages do not pile up,
// and the engine's reload thread may report while the main thread edits.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/folders.h"
#include "core/notification_hub.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "core/slots.h"
#include "core/slots_handover.h"
#include "engine/engine_fixture.h"
#include "mainwindow/studio_content_view.h"
#include "mixer/offline_render.h"
#include "mixer/stream_engine.h"
#include "mixer/transport.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "react/react_receiver.h"
#include "studio/wiring.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <thread>

namespace play_glue_test {

namespace {

using namespace enginetest;

class PlayGlue : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The gate the registration queues would wait for a click.
    TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
    EditProjectContext context = makeDetachedEditContext();
    context.callbacks.selectionChanged.fill([this](const std::string& id) {
      selections.push_back(id);
      onSelectionChanged(id);
    });
    context.callbacks.transportReset.fill([] { onTransportReset(); });
    edit = std::make_unique<EditProject>(std::move(context));
    StudioModelServices modelServices = studioModelServices(hub);
    modelServices.scene = std::make_unique<HeadlessScene>();
    model = std::make_unique<StudioModel>(std::move(modelServices));
    wireStudioModel(*model, &hub);

    StudioContentServices services = studioContentServices(hub);
    // The transport without a device: the test renders the mixer's blocks
    // itself; the state reaches the model as the transport reports it.
    services.mixerPlay = [] {
      mixer().isPlaying = true;
      transportPlayingHook(true);
    };
    services.mixerPause = [] {
      mixer().isPlaying = false;
      transportPlayingHook(false);
    };
    services.mixerStop = [] {
      mixer().isPlaying = false;
      mixer().seek(0);
      transportPlayingHook(false);
    };
    view = std::make_unique<StudioContentView>(*edit, *model, TALVENPrefs::shared(), wiredSharedRig(),
                                               std::move(services));
    registerSlots(*view);
    view->state().setTab(TALVENMainTab::create);
    for (const char* name : {"tone", "noise"}) edit->importAudioFile(soxFile(name));
    ASSERT_EQ(edit->tracks().size(), 2u);
  }
  void TearDown() override {
    view.reset();
    model.reset();
    edit.reset();
    TALVENStreamEngine::shared().stop();
    lastFedTrackCount = -1;
    resumeTime = -1.0;
    EngineTest::TearDown();
  }

  // Two seconds of a tone or of noise, 48 kHz 24-bit mono, made by sox.
  static QString soxFile(const std::string& name) {
    const std::string path = testenv::scratchFolder("play_glue") + "/" + name + ".wav";
    const std::string effect = name == "tone" ? "sine 440" : "pinknoise";
    testenv::commandOutput("sox -n -r 48000 -c 1 -b 24 '" + path + "' synth 2 " + effect + " gain -12");
    return QString::fromStdString(path);
  }
  static QStringList previews() {
    return QDir(talvenTempFolder()).entryList({QStringLiteral("talven_preview_*.tlv")}, QDir::Files);
  }
  static bool mixerHolds(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
      if (!mixer().hasObject(key)) return false;
    return true;
  }
  std::vector<std::string> trackIds() const {
    std::vector<std::string> ids;
    for (const EditTrack& track : edit->tracks()) ids.push_back(track.id);
    return ids;
  }
  // Plays, renders the given time, pauses; returns the playhead.
  static int64_t playFor(int64_t frames) {
    onTransportPlay();
    renderOffline(mixer(), frames, 512, 2);
    onTransportPlay();
    return mixer().masterPlayhead.load();
  }

  HeadlessSpaceMonitor hub;
  std::unique_ptr<EditProject> edit;
  std::unique_ptr<StudioModel> model;
  std::unique_ptr<StudioContentView> view;
  std::vector<std::string> selections;
};

TEST_F(PlayGlue, PlayLoadsAPreviewFeedsAgainWithoutReloadAndReloadsForANewTrack) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  playFor(512);
  const QUrl first = model->lastURL;
  EXPECT_TRUE(model->isPrepared());
  EXPECT_TRUE(first.fileName().startsWith(QStringLiteral("talven_preview_"))) << first.toString().toStdString();
  EXPECT_TRUE(mixerHolds(trackIds()));
  EXPECT_EQ(lastFedTrackCount, 2);

  // The mixer emptied while the model stays prepared: fed again from what the engine holds.
  mixer().resetObjects();
  playFor(512);
  EXPECT_EQ(model->lastURL, first);
  EXPECT_TRUE(mixerHolds(trackIds()));

  // A third track changes the count: a new preview, the one before removed.
  edit->importAudioFile(soxFile("third"));
  mixer().resetObjects();
  playFor(512);
  EXPECT_NE(model->lastURL, first);
  EXPECT_TRUE(mixerHolds(trackIds()));
  EXPECT_EQ(previews(), QStringList{model->lastURL.fileName()});

  // Streaming: the project folder itself is loaded.
  onTransportReset();
  streamingOn = true;
  playFor(512);
  EXPECT_EQ(QDir(model->lastURL.toLocalFile()).canonicalPath(), QDir(edit->projectDir()).canonicalPath());
  EXPECT_TRUE(model->isPrepared());
}

// The player loads a package of as many tracks into the same engine and feeds
// it without the project coming back; back in the create tab, play loads the
// project again and the mixer sounds the project's tone, not the package's.
TEST_F(PlayGlue, BackFromThePlayerTheCreateTabPlaysItsOwnProject) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  playFor(512);
  ASSERT_EQ(lastFedTrackCount, 2);
  const fs::path folder = packageFolder("player_pair");
  writeWav(folder / "tracks" / "a.wav", {{1000, 0.25f}}, 96000);
  writeWav(folder / "tracks" / "b.wav", {{1000, 0.25f}}, 96000);
  writeJsonFiles(folder, manifestJson("Pair", 2.0, 2),
                 spatialJson(json::array({track("pa", "spatial_object", "tracks/a.wav"),
                                          track("pb", "spatial_object", "tracks/b.wav")})));
  view->state().setTab(TALVENMainTab::play);
  mixer().resetObjects();
  model->loadDirectory(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
  engine().feedVoiceMixer();
  EXPECT_EQ(model->lastURL.toLocalFile().toStdString(), folder.string());
  EXPECT_TRUE(mixerHolds({"pa", "pb"}));

  view->state().setTab(TALVENMainTab::create);
  mixer().resetObjects();  // as the tab hand-over does
  mixer().seek(0);
  onTransportPlay();
  EXPECT_TRUE(model->lastURL.fileName().startsWith(QStringLiteral("talven_preview_")));
  EXPECT_TRUE(mixerHolds(trackIds()));
  EXPECT_FALSE(mixerHolds({"pa"}));
  const RenderPlanes out = renderOffline(mixer(), 24'000, 512, 2);
  onTransportPlay();
  EXPECT_GT(toneAmplitude(out[0], 440, 12'000, 12'000), 0.01);
  EXPECT_LT(toneAmplitude(out[0], 1000, 12'000, 12'000), 0.002);
}

TEST_F(PlayGlue, ASplitDuringPlaybackResumesWhereThePlayheadWas) {
  const int64_t before = playFor(24'000);
  onTransportPlay();  // playing again when the split comes
  edit->setSelectedID(edit->tracks().front().id);
  edit->moveMarkerTime(1.0);
  ASSERT_TRUE(edit->splitClip(edit->tracks().front().id));
  EXPECT_EQ(edit->tracks().size(), 3u);
  EXPECT_FALSE(mixer().isPlaying.load());
  const int64_t after = playFor(512);
  EXPECT_LE(std::abs(after - before), 512 + 512) << before << " → " << after;
  EXPECT_TRUE(mixerHolds(trackIds()));
}

TEST_F(PlayGlue, FiveSplitAndPlayCyclesKeepOnePreviewAndNoneOnceTheProjectIsGone) {
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE(cycle);
    playFor(4800);
    const EditTrack& last = edit->tracks().back();
    edit->moveMarkerTime(last.startOffset + 0.2);
    ASSERT_TRUE(edit->splitClip(last.id));
    EXPECT_LE(previews().size(), 1);
  }
  playFor(512);
  EXPECT_EQ(previews().size(), 1);
  view.reset();
  model.reset();
  edit.reset();
  EXPECT_TRUE(previews().isEmpty()) << previews().join(' ').toStdString();
}

TEST_F(PlayGlue, AProjectReplaceStopsEverythingAndClearsTheSelectionOnce) {
  playFor(512);
  edit->setSelectedID(edit->tracks().front().id);
  selections.clear();
  onTransportPlay();
  onBeforeProjectReplace();
  EXPECT_EQ(selections, std::vector<std::string>{""});
  EXPECT_FALSE(edit->selectedID());
  EXPECT_FALSE(mixer().isPlaying.load());
  EXPECT_EQ(mixer().objectsCreated(), 0);
  EXPECT_FALSE(model->isPrepared());
  EXPECT_TRUE(engine().audioFiles.empty());
  EXPECT_EQ(static_cast<HeadlessScene&>(model->talven()).selected, std::nullopt);
  EXPECT_EQ(hub.scene.selected, std::nullopt);
}

TEST_F(PlayGlue, AProjectReplaceBindsTheReactionReceiverToTheProjectAgain) {
  reactReceiver().unwire();
  onBeforeProjectReplace();
  EditTrack track;
  track.id = "r";
  edit->setTracks({track});
  TALVENNotificationHub::shared().post(QStringLiteral("tlvToggle"), {{"id", "r"}, {"state", "on"}});
  EXPECT_TRUE(edit->tracks().front().patternOn);
  reactReceiver().unwire();
  reactReceiver().restoreAllPreStates();
}

TEST_F(PlayGlue, TheWorldGridStepsThroughFiveOpacitiesAndRepeatsAfterFive) {
  auto& scene = static_cast<HeadlessScene&>(model->talven());
  std::vector<double> opacities;
  for (int i = 0; i < 10; ++i) {
    onToggleWorldGrid();
    opacities.push_back(scene.worldOpacity);
  }
  std::vector<double> firstFive(opacities.begin(), opacities.begin() + 5);
  std::sort(firstFive.begin(), firstFive.end());
  EXPECT_EQ(firstFive, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(opacities[i + 5], opacities[i]) << i;
}

TEST_F(PlayGlue, TheEnginesReloadThreadReportsWhileTheMainThreadEditsTracks) {
  playFor(512);
  std::atomic<bool> done{false};
  std::thread reload([&] {
    for (int i = 0; i < 200; ++i) onTrackLoaded();
    done = true;
  });
  const EditTracks two = edit->tracks();
  for (int i = 0; !done; ++i) {
    EditTracks tracks = two;
    if (i % 2) tracks.pop_back();
    edit->setTracks(tracks);
    QCoreApplication::processEvents();
  }
  reload.join();
  edit->setTracks(two);
  // The reports that hopped over run now, on this thread.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(mixerHolds(trackIds()));
}

TEST_F(PlayGlue, MenuCommandsActOnTheViewAndTheSelection) {
  int clipDialogs = 0;
  TALVENNotificationHub::shared().observe(QString::fromLatin1(talvenOpenClipDialog), view.get(),
                                          [&] { ++clipDialogs; });
  onClipSettings();
  EXPECT_EQ(clipDialogs, 1);
  onToggle3D();
  onToggleTimeline();
  EXPECT_FALSE(view->state().show3D());
  EXPECT_FALSE(view->state().showTimeline());

  // Without a selection, split and delete do nothing.
  edit->setSelectedID(std::nullopt);
  edit->moveMarkerTime(1.0);
  onSplitClip();
  onDeleteClip();
  EXPECT_EQ(edit->tracks().size(), 2u);
  edit->setSelectedID(edit->tracks().front().id);
  onDeleteClip();
  EXPECT_EQ(edit->tracks().size(), 1u);

  // A released track whose automation is off is held again; others are not.
  EditTracks tracks = edit->tracks();
  tracks.front().automationMode = "off";
  edit->setTracks(tracks);
  const std::string id = tracks.front().id;
  trackMotionHeld.erase(id);
  onTrackMotionReleased(id);
  onTrackMotionReleased("trk_none");
  EXPECT_TRUE(trackMotionHeld[id]);
  EXPECT_FALSE(trackMotionHeld.contains("trk_none"));
}

TEST_F(PlayGlue, FilesThatWaitedReachThePlayTabOnceAfterTheHandOver) {
  std::vector<QStringList> handed;
  onPlayerOpenFiles.fill([&](const QStringList& paths) { handed.push_back(paths); });
  pendingOpenFiles = {QStringLiteral("/music/a.wav"), QStringLiteral("/music/b.mp3")};
  registerSlots(*view);
  registerSlots(*view);  // a second showing
  EXPECT_TRUE(pendingOpenFiles.isEmpty());
  EXPECT_EQ(view->state().tab(), TALVENMainTab::play);
  EXPECT_TRUE(handed.empty());  // 0.2 s later
  EXPECT_TRUE(testenv::processEventsUntil([&] { return !handed.empty(); }, 10000));
  testenv::processEventsUntil([] { return false; }, 300);  // nothing more comes
  EXPECT_EQ(handed, (std::vector<QStringList>{{QStringLiteral("/music/a.wav"), QStringLiteral("/music/b.mp3")}}));
  onPlayerOpenFiles.clear();
}

}  // namespace

}  // namespace play_glue_test
