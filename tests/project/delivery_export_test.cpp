// The streamable package export of the open project: packages that the archive
// tools accept and whose files carry the delivery form, a PCM24 package that
// streams like the project played from memory, the progress it reports, and
// failures that leave nothing behind.
#include "core/folders.h"
#include "core/jobs.h"
#include "core/player_state.h"
#include "platform/audio_file.h"
#include "project/delivery_export.h"
#include "project/edit_project.h"
#include "recording_context.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "tlvd/delivery_pack.h"
#include "tlvd/stream_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace delivery_export_test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }
std::string shellQuoted(const fs::path& path) { return shellQuoted(path.string()); }

// What jq prints for a filter over a JSON entry of the archive.
std::string jq(const fs::path& archive, const std::string& entry, const std::string& filter) {
  return testenv::commandOutput("unzip -p " + shellQuoted(archive) + " " + entry + " | jq -c " + shellQuoted(filter));
}

// A track of the project whose audio sox made in its folder.
EditTrack soxTrack(const EditProject& p, const std::string& name, const std::string& effects, float x) {
  const fs::path file = fs::path(p.projectDir().toStdString()) / "tracks" / (name + ".wav");
  fs::create_directories(file.parent_path());
  testenv::commandOutput("sox -n -r 48000 -c 1 -e floating-point -b 32 " + shellQuoted(file) + " " + effects);
  EditTrack t;
  t.name = name;
  t.originalName = name + " (import).wav";
  t.filename = name + ".wav";
  t.type = "spatial_object";
  t.duration = 10;
  t.volume = 1.0f;
  t.x = x;
  t.z = 1;
  t.motionBy = "automation";
  return t;
}

// A tone with silent gaps (and clip fades), pure silence, and an object that a
// path moves; all 10 s long.
const std::string toneWithGaps = "synth 1 sine 440 vol 0.5 pad 1 3 repeat 1";
const std::string silence = "trim 0 10";
const std::string steadyTone = "synth 10 sine 330 vol 0.3";

class DeliveryExport : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(testenv::toolInstalled("sox"));
    project.reset();
    QDir(editSessionFolder()).removeRecursively();
    scratch = fs::path(testenv::scratchFolder("delivery-export"));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    lastFedTrackCount = -1;
    context = recorder.context();
    project = std::make_unique<EditProject>(context);
  }
  void TearDown() override { lastFedTrackCount = -1; }

  // The three tracks; the moving one follows a 2 s path from left to right.
  void threeTracks() {
    EditTrack tone = soxTrack(*project, "tone", toneWithGaps, 1);
    tone.fadeIn = 0.5;
    tone.fadeOut = 0.25;
    EditTrack moving = soxTrack(*project, "moving", steadyTone, 0);
    moving.motionBy = "path";
    moving.patternOn = true;  // motion switched on
    TALVENPath path;
    path.name = "sweep";
    path.nodes.resize(2);
    path.nodes[0].x = -1;
    path.nodes[0].travel = 2;
    path.nodes[1].x = 1;
    context.livePaths->setPath(moving.id, path);
    project->setTracks({tone, soxTrack(*project, "silence", silence, -1), moving});
    project->markDirtyAndPush();
  }

  // Runs the export on a worker thread, as the export hub does, while this
  // thread serves the job's hops to the project.
  bool runExport(const fs::path& destination, const std::string& codec, const TLVExportProgress& progress = {},
                 EditProject* of = nullptr) {
    TLVDeliveryConfig config;
    config.codec = codec;
    std::atomic<int> result{-1};
    EditProject& exported = of ? *of : *project;
    std::thread job([&] {
      result = exportDelivery(exported, QString::fromStdString(destination.string()), config, progress) ? 1 : 0;
    });
    testenv::processEventsUntil([&result] { return result.load() >= 0; }, 600000);
    job.join();
    return result.load() == 1;
  }

  static bool noWorkingFolder() {
    return QDir(talvenTempFolder()).entryList({QStringLiteral("tlvd_*")}, QDir::AllEntries).isEmpty();
  }

  ContextRecorder recorder;
  EditProjectContext context;
  std::unique_ptr<EditProject> project;
  fs::path scratch;
};

}  // namespace

// Both codecs: a stored archive the archive tools accept, entries in their
// order, the delivery manifest and a spatial.json without fades or file names
// whose path track carries its baked keyframes; the project itself unchanged.
TEST_F(DeliveryExport, PackagesCarryTheDeliveryForm) {
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  ASSERT_TRUE(testenv::toolInstalled("zipinfo"));
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  threeTracks();
  lastFedTrackCount = 3;  // the engine holds what the project holds
  for (const std::string codec : {"pcm24", "opus"}) {
    SCOPED_TRACE(codec);
    const fs::path archive = scratch / (codec + ".tlvd");
    LogCapture log;
    ASSERT_TRUE(runExport(archive, codec));
    EXPECT_TRUE(log.contains("tlvd fertig: " + codec + ".tlvd (3 Slices)"));
    EXPECT_TRUE(log.contains("tlvd geschrieben: " + codec + ".tlvd ("));
    EXPECT_TRUE(log.contains("auf moving gebacken: 21 Punkte"));

    EXPECT_NE(testenv::commandOutput("unzip -t " + shellQuoted(archive)).find("No errors detected"), std::string::npos);
    std::vector<std::string> names;
    std::istringstream listing(testenv::commandOutput("zipinfo " + shellQuoted(archive)));
    for (std::string line; std::getline(listing, line);) {
      if (line.empty() || line[0] != '-') continue;
      std::istringstream fields(line);
      std::string perms, version, os, size, kind, method, date, time, name;
      fields >> perms >> version >> os >> size >> kind >> method >> date >> time >> name;
      EXPECT_EQ(method, "stor") << line;
      names.push_back(name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"manifest.json", "index.json", "spatial.json", "envelope.bin", "data.bin"}));

    EXPECT_EQ(jq(archive, "manifest.json", ".audio.codec"), "\"" + codec + "\"\n");
    EXPECT_EQ(jq(archive, "manifest.json", ".audio | has(\"bitrate_kbps\")"), codec == "opus" ? "true\n" : "false\n");
    if (codec == "opus") {
      EXPECT_EQ(jq(archive, "manifest.json", ".audio.bitrate_kbps"), "96\n");
    }
    EXPECT_EQ(jq(archive, "manifest.json", ".delivery == {\"mode\": \"packed\", \"slice_sec\": 4}"), "true\n");
    EXPECT_EQ(jq(archive, "manifest.json", ".envelope == {\"columns\": 400, \"fields\": 7}"), "true\n");
    EXPECT_EQ(jq(archive, "manifest.json", ".loudness.ref"), "\"stereo\"\n");
    EXPECT_EQ(jq(archive, "manifest.json", ".loudness.mixes | keys"),
              "[\"7.1.4\",\"9.1.6\",\"binaural\",\"monosum\",\"stereo\"]\n");

    EXPECT_EQ(jq(archive, "spatial.json", "[.tracks[] | [.fade_in, .fade_out]]"), "[[0,0],[0,0],[0,0]]\n");
    EXPECT_EQ(jq(archive, "spatial.json", "[.tracks[] | has(\"filename\") or has(\"original_name\")] | any"),
              "false\n");
    EXPECT_EQ(jq(archive, "spatial.json", "[.tracks[] | select(.name == \"moving\") | .motion_by]"),
              "[\"automation\"]\n");
    const std::string movingId = project->tracks()[2].id;
    EXPECT_EQ(jq(archive, "spatial.json",
                 "[.movements[] | select(.track_id == \"" + movingId + "\") | .keyframes[] | .position.x] | "
                 "[length, first, last]"),
              "[21,-1,1]\n");

    EXPECT_FALSE(project->currentFileURL().has_value());
    EXPECT_TRUE(project->dirty());
    EXPECT_TRUE(noWorkingFolder());
  }
}

// While a job writes its package, the project's own saves keep the full form:
// a save and an autosave made while the job is held at its slices (by its
// progress callback) restore the path track with its path and the switched-off
// pattern track with its own pattern, and the job still delivers the path
// baked. A detached project (batch export) delivers its path track baked too.
TEST_F(DeliveryExport, SavesDuringTheJobKeepTheProjectForm) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  project->clearSession(false);  // File ▸ New: the session folder is this run's, so autosave writes it
  threeTracks();
  EditTracks tracks = project->tracks();
  tracks[0].motionBy = "pattern";
  tracks[0].patternOn = false;
  tracks[0].patternID = "figure8";
  tracks[0].patternParams.radius = 2.5f;
  project->setTracks(tracks);
  const std::string movingId = tracks[2].id;
  const fs::path saved = scratch / "during.tlv";
  const auto expectProjectForm = [&](const std::string& spatial) {
    const std::string quotedSpatial = shellQuoted(spatial);
    EXPECT_EQ(testenv::commandOutput("jq -c '[.tracks[] | select(.name == \"moving\") | [.motion_by, (.path.nodes | "
                                     "length)]]' " + quotedSpatial),
              "[[\"path\",2]]\n");
    EXPECT_EQ(testenv::commandOutput("jq -c '[.tracks[] | select(.name == \"tone\") | [.motion_on, .motion.pattern, "
                                     ".motion.params.radius]]' " + quotedSpatial),
              "[[false,\"figure8\",2.5]]\n");
  };

  std::atomic<bool> held{false}, release{false};
  const fs::path archive = scratch / "during.tlvd";
  std::atomic<int> result{-1};
  std::thread job([&] {
    TLVDeliveryConfig config;
    config.codec = "pcm24";
    result = exportDelivery(*project, QString::fromStdString(archive.string()), config, [&](double) {
      held = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }) ? 1 : 0;
  });
  ASSERT_TRUE(testenv::processEventsUntil([&held] { return held.load(); }, 600000));
  project->markDirty();
  project->autosave();
  EXPECT_FALSE(project->dirty());
  expectProjectForm((fs::path(project->projectDir().toStdString()) / "spatial.json").string());
  ASSERT_TRUE(project->savePackage(QString::fromStdString(saved.string())));
  release = true;
  testenv::processEventsUntil([&result] { return result.load() >= 0; }, 600000);
  job.join();
  ASSERT_EQ(result.load(), 1);

  const fs::path unpacked = scratch / "during";
  fs::remove_all(unpacked);
  testenv::commandOutput("unzip -q " + shellQuoted(saved) + " -d " + shellQuoted(unpacked));
  expectProjectForm((unpacked / "spatial.json").string());
  EditProject reopened(makeDetachedEditContext());
  ASSERT_TRUE(reopened.openPackageSync(QString::fromStdString(saved.string())));
  EXPECT_EQ(reopened.context().livePaths->map().count(movingId), 1u);
  EXPECT_EQ(reopened.tracks()[0].patternParams.radius, 2.5f);
  EXPECT_EQ(jq(archive, "spatial.json", "[.tracks[] | select(.name == \"moving\") | [.motion_by, has(\"path\")]]"),
            "[[\"automation\",false]]\n");

  // The detached project as read from the package: its own store holds the
  // path, and its export bakes it.
  const fs::path batch = scratch / "batch.tlvd";
  ASSERT_TRUE(runExport(batch, "pcm24", {}, &reopened));
  EXPECT_EQ(jq(batch, "spatial.json", "[.tracks[] | select(.name == \"moving\") | [.motion_by, has(\"path\")]]"),
            "[[\"automation\",false]]\n");
  EXPECT_EQ(jq(batch, "spatial.json",
               "[.movements[] | select(.track_id == \"" + movingId + "\") | .keyframes[] | .position.x] | "
               "[length, first, last]"),
            "[21,-1,1]\n");
}

// The progress: nothing before the first slice is written, 0.85 at the last
// slice, the loudness measurement's share above it, and 1.0 at the end;
// nothing once packing has begun (the archive does not exist yet at any call).
TEST_F(DeliveryExport, ProgressSplitsBetweenSlicesAndLoudness) {
  threeTracks();
  const fs::path archive = scratch / "progress.tlvd";
  std::vector<double> seen;
  bool archiveSeen = false;
  ASSERT_TRUE(runExport(archive, "pcm24", [&](double f) {
    seen.push_back(f);
    archiveSeen = archiveSeen || fs::exists(archive);
  }));
  EXPECT_FALSE(archiveSeen);
  const std::vector<double> slices(seen.begin(), std::find(seen.begin(), seen.end(), 0.85) + 1);
  EXPECT_EQ(slices, (std::vector<double>{0.85 * (1.0 / 3), 0.85 * (2.0 / 3), 0.85}));
  ASSERT_GT(seen.size(), slices.size());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);
}

// A project whose every track holds only silence gives a package whose slices
// are all empty; a saved project (nothing to bake) stays saved.
TEST_F(DeliveryExport, SilentTracksGiveEmptySlices) {
  project->setTracks({soxTrack(*project, "quiet", silence, 0), soxTrack(*project, "still", silence, 1)});
  const QString saved = QString::fromStdString((scratch / "saved.tlv").string());
  ASSERT_TRUE(project->savePackage(saved));
  const fs::path archive = scratch / "silent.tlvd";
  ASSERT_TRUE(runExport(archive, "pcm24"));
  EXPECT_EQ(jq(archive, "index.json", "[.list[].len] | (length > 0) and all(. == 0)"), "true\n");
  EXPECT_FALSE(project->dirty());
  EXPECT_EQ(project->currentFileURL(), saved);
}

namespace {

std::vector<float> monoSamples(const fs::path& file) {
  auto reader = AudioFileReader::open(file.string());
  EXPECT_TRUE(reader);
  if (!reader) return {};
  std::vector<float> samples(static_cast<size_t>(reader->length()));
  float* planes[] = {samples.data()};
  EXPECT_EQ(reader->read(planes, reader->length()), reader->length());
  return samples;
}

}  // namespace

// The PCM24 package, streamed into the voice mixer, sounds like the project's
// tracks played from memory at the same places, outside the edge fades.
TEST_F(DeliveryExport, PCM24PackageStreamsLikeTheProjectFromMemory) {
  using namespace streamtest;
  std::vector<EditTrack> tracks{soxTrack(*project, "tone", toneWithGaps, 1),
                                soxTrack(*project, "silence", silence, -1),
                                soxTrack(*project, "steady", "synth 10 sine 220 vol 0.2 pad 3 0 trim 0 10", 0)};
  project->setTracks(tracks);
  const fs::path archive = scratch / "roundtrip.tlvd";
  ASSERT_TRUE(runExport(archive, "pcm24"));

  StreamRig rig;
  rig.stream.start(archive.string(), 0);
  ASSERT_TRUE(rig.stream.running);
  rig.mixer.reallocVoices();

  TALVENVoiceMixer memory;
  std::vector<std::shared_ptr<std::vector<float>>> keep;
  std::vector<TLVTrackSplit> splits;
  for (const EditTrack& t : tracks) {
    const fs::path file = fs::path(project->projectDir().toStdString()) / "tracks" / t.filename;
    keep.push_back(std::make_shared<std::vector<float>>(monoSamples(file)));
    splits.push_back({t.id, t.filename, 10, detectSegments(file.string(), TLVSplitSettings{})});
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.samples = keep.back()->data();
    sound.playback.frameCount = static_cast<int64_t>(keep.back()->size());
    sound.x = t.x;
    sound.y = t.y;
    sound.z = t.z;
    sound.keepAlive = keep.back();
    ASSERT_TRUE(memory.addObject(t.id, std::move(sound)));
  }
  memory.maxFrames = 10 * 48000;
  memory.isPlaying = true;
  memory.transportRamp = 1.0f;
  memory.reallocVoices();

  const std::vector<Stretch> stretches{{0, 9 * 48000}};
  const RenderPlanes streamed = play(rig.mixer, &rig.stream, stretches);
  const RenderPlanes fromMemory = play(memory, nullptr, stretches);
  rig.stream.stop();
  QCoreApplication::processEvents();
  EXPECT_GT(energy(fromMemory), 1000.0);
  EXPECT_LT(residualDB(streamed, fromMemory, edgeMask(splits, stretches)), -138.0);
}

// Failures leave no working folder, the export flag clear, and no new
// destination (an existing one stays as it was), each with its log line.
TEST_F(DeliveryExport, FailuresLeaveNothingBehind) {
  struct Case {
    std::string name;
    std::function<void(DeliveryExport&)> setUp;
    std::function<TLVExportProgress()> progress;
    std::string line;  // empty: none is logged
    bool existing = true;  // a destination file is there before
  };
  const std::string old = "an earlier package";
  auto cancelAbove = [](double fraction) -> std::function<TLVExportProgress()> {
    return [fraction] {
      return TLVExportProgress([fraction](double f) {
        if (f > fraction) jobCancelRequested = true;
      });
    };
  };
  auto none = [] { return TLVExportProgress(); };
  const std::vector<Case> cases{
      {"engine holds 5 of 6 tracks",
       [](DeliveryExport& t) {
         t.threeTracks();
         std::vector<EditTrack> six = t.project->tracks();
         for (int i = 0; i < 3; ++i) six.push_back(soxTrack(*t.project, "more" + std::to_string(i), silence, 0));
         t.project->setTracks(six);
         lastFedTrackCount = 5;
       },
       none, "Export abgebrochen: Engine hat 5 Tracks, Projekt 6. Projekt einmal abspielen oder neu laden."},
      {"a value no file holds: nothing written",
       [](DeliveryExport& t) {
         EditTrack broken = soxTrack(*t.project, "broken", silence, 0);
         broken.x = std::numeric_limits<float>::quiet_NaN();  // the project files refuse it
         t.project->setTracks({broken});
       },
       none, "tlvd-Export: a number is not finite"},
      {"no tracks", [](DeliveryExport&) {}, none, "tlvd: Splitter lieferte keine Segmente"},
      {"cancelled during the slices", [](DeliveryExport& t) { t.threeTracks(); }, cancelAbove(0.0),
       "tlvd-Delivery: abgebrochen"},
      {"cancelled during the loudness", [](DeliveryExport& t) { t.threeTracks(); }, cancelAbove(0.85), ""},
      {"destination not writable", [](DeliveryExport& t) { t.threeTracks(); }, none, "tlvd-Packen fehlgeschlagen",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.setUp(*this);
    fs::path destination = scratch / "out.tlvd";
    if (c.existing)
      std::ofstream(destination, std::ios::binary) << old;
    else
      destination = scratch / "plain-file" / "out.tlvd";  // a folder that is a file
    if (!c.existing) std::ofstream(scratch / "plain-file") << "x";

    LogCapture log;
    EXPECT_FALSE(runExport(destination, "pcm24", c.progress()));
    if (!c.line.empty()) {
      EXPECT_TRUE(log.contains(c.line));
    }
    EXPECT_FALSE(log.contains("tlvd fertig"));
    EXPECT_TRUE(noWorkingFolder());
    EXPECT_FALSE(jobCancelRequested.load());
    if (c.existing)
      EXPECT_EQ(readFile(destination), old);
    else
      EXPECT_FALSE(fs::exists(destination));
  }
}

// The unpacked package's project folder: its root when spatial.json lies
// there, else the first entry that holds one, else the root.
TEST(DeliveryProjectFolder, FindsTheFolderHoldingSpatialJson) {
  struct Case {
    std::string name;
    std::vector<std::string> files;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"at the root", {"spatial.json", "b/spatial.json"}, ""},
      {"in one subfolder", {"b/spatial.json", "a/manifest.json"}, "b"},
      {"first of two", {"d/spatial.json", "c/spatial.json"}, "c"},
      {"nowhere", {"a/manifest.json"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = fs::path(testenv::scratchFolder("project-folder")) / "proj";
    fs::remove_all(root);
    for (const std::string& file : c.files) {
      fs::create_directories((root / file).parent_path());
      std::ofstream(root / file) << "{}";
    }
    EXPECT_EQ(deliveryProjectFolder(root), c.expected.empty() ? root : root / c.expected);
  }
}

}  // namespace delivery_export_test
