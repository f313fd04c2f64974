/*
 * Checks how an EditProject is written to manifest.json and spatial.json, read back from them, and
 * how its tracks folder is pruned. The fixture removes the session folder before each test; fill
 * then builds a project of five tracks, writeJSONs writes it, and readBack applies the files to a
 * project step by step. Each project works through the context of a ContextRecorder, which gives
 * it an engine, player tables and a path store. Where a test uses two projects, each has its own
 * recorder and they meet in the folder on disk. The failure tests compare the files' bytes before
 * and after the attempt, so they also show what a failed write leaves behind.
 */
#include "core/localized_text.h"
#include "core/manifest.h"
#include "core/package_project_form.h"
#include "core/player_state.h"
#include "core/spatial.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/project_spatial.h"
#include "support/file_text.h"
#include "recording_context.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/test_env.h"
#include "made_record.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace project_files_test {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The text of a project file without its "created" line, which holds the writing time.
std::string withoutCreated(std::string text) {
  const size_t at = text.find("\"created\"");
  // Erases up to the line break but not the break itself, so the other lines compare byte for
  // byte. Text without the key is returned unchanged.
  if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
  return text;
}

// The restore's reading steps in their order (the lifecycle's restore adds the
// rest around them).
bool readBack(EditProject& p) {
  // Both documents are read before the first restore step, so if either is missing or malformed no
  // step runs.
  const std::optional<json> manifest = p.readJSONFile(QStringLiteral("manifest.json"));
  const std::optional<json> spatial = p.readJSONFile(QStringLiteral("spatial.json"));
  if (!manifest || !spatial) return false;
  // The manifest's fields are decoded once, with the spatial document at hand, and feed the steps
  // below; environment, controls and tracks are taken from the spatial document itself.
  const TALVENProjectManifest read = p.readManifest(*manifest, *spatial);
  p.restoreMasterGain(read);
  p.restoreIdentity(read);
  p.restoreEnvironment(*spatial);
  p.restoreFrameRate(read);
  p.restoreControls(*spatial);
  p.restoreTempo(read);
  // A document without a version does not stop the reading: MarkersAndRoomReadBack restores from
  // one that holds only a track list.
  talvenCheckSpatialVersion(*spatial);
  p.restoreDetails(read);
  p.restoreSmpteStart(read);
  p.restoreScale(read);
  p.restoreFocus(read);
  p.restoreMeta(read);
  p.restoreMarkers(read);
  p.restoreWorld(read);
  std::optional<EditTracks> tracks = p.readSpatialTracks(*spatial);
  // Without a usable track list the result is false, although the steps above have already changed
  // the project; its tracks stay as they were because setTracks is not reached.
  if (!tracks) return false;
  p.setTracks(std::move(*tracks));
  return true;
}

// Sets only the time and value of each point; asRead aligns the point ids before tracks are
// compared.
Lane lane(std::initializer_list<std::pair<double, float>> points) {
  Lane l;
  for (const auto& [time, value] : points) l.push_back({.time = time, .value = value});
  return l;
}

class ProjectFiles : public ::testing::Test {
 protected:
  // Files and links left by an earlier test would otherwise be pruned, counted or read by the next
  // one.
  void SetUp() override { QDir(editSessionFolder()).removeRecursively(); }

  fs::path folder() const { return editSessionFolder().toStdString(); }
  fs::path tracks() const { return folder() / "tracks"; }

  // A project with every field away from its initial value: the three track
  // types, lanes, markers, metadata, reactions, routes and controls.
  void fill(EditProject& p, const std::string& shape) {
    // The lengths agree with the durations set below: at 48 kHz, 48000 frames last 1 s, 24000 last
    // 0.5 s and 96000 last 2 s. The upper-case extension has to survive the round trip as well.
    testenv::writeFloatWav(tracks() / "a.wav", {std::vector<float>(48000, 0.1f)});
    testenv::writeFloatWav(tracks() / "b.wav", {std::vector<float>(24000, 0.1f), std::vector<float>(24000, -0.1f)});
    testenv::writeFloatWav(tracks() / "c.WAV", {std::vector<float>(96000, 0.1f)});

    EditTrack moving;
    moving.name = "Moving";
    moving.originalName = "moving take";
    moving.filename = "a.wav";
    moving.type = "spatial_object";
    moving.duration = 1.0;
    // This track moves by its lanes; it has all five of them, each with points at 0, 0.5 and 1 s,
    // which covers its whole length.
    moving.patternOn = true;
    moving.motionBy = "automation";
    moving.interpolation = "linear";
    moving.laneX = lane({{0, 0.5f}, {0.5, -0.25f}, {1, 1}});
    moving.laneY = lane({{0, 0}, {0.5, 0.1f}, {1, 0.2f}});
    moving.laneZ = lane({{0, -1}, {0.5, 0}, {1, 1}});
    moving.laneVol = lane({{0, 0.8f}, {0.5, 0.4f}, {1, 0.6f}});
    moving.dopplerMode = "free";
    moving.laneDoppler = lane({{0, 0}, {0.5, 1.5f}, {1, -2}});
    // Reading turns colours into upper case, as TrackTablesAndProbing shows with "#abcdef", so a
    // lower-case value here would not compare equal after the round trip.
    moving.color = "#12AB34";
    moving.modRoutes = {{"lfo", "y", 0.3f}};
    moving.modLFOHz = 0.5f;
    moving.group = "walkers";
    moving.genreRole = "lead";
    moving.essential = moving.locked = moving.solo = moving.ballSolo = true;
    moving.emoji = "🚶";
    moving.anchor = "C";
    moving.automationRef = "relative";
    moving.renderingAlgorithm = "equalPowerPanning";
    moving.ownBPM = 100;
    moving.fadeOut = 0.25;
    moving.fadeInCurve = "scurve";
    moving.dopplerIntensity = 3;
    moving.foldMono = true;
    moving.role = "voice";

    EditTrack reacting;
    reacting.name = "Reacting";
    reacting.filename = "b.wav";
    reacting.type = "spatial_object";
    reacting.duration = 0.5;
    // Matches the two channels of b.wav. The reader takes the count from the file, and RoundTrip
    // checks it separately.
    reacting.sourceChannels = 2;
    reacting.x = 0.3f, reacting.y = 0.1f, reacting.z = -0.7f;
    reacting.patternOn = true;
    reacting.motionBy = "pattern";
    reacting.patternID = "rose";
    reacting.patternParams.radius = 0.9f;
    reacting.loopSeconds = 3.25;
    reacting.bpmSource = "seconds";
    reacting.reactive = true;
    reacting.defaultTrigger = "env.noise";
    // The trigger listens to "app.pulse", the id of the control added below, and its key "pulse"
    // is also the key of the actions.
    reacting.triggers = {{"pulse", TlvTriggerDef{.src = "app.pulse", .min = 0.5f, .cooldown = 100}}};
    reacting.react = {TlvReactRule{"", "radius", -0.5f, "lin"}};
    reacting.actions = {{"pulse",
                         {{made<ActionStep>([](ActionStep& s) { s.to = {1, 0, 0}; })},
                          {made<ActionStep>([](ActionStep& s) { s.cmd = "reset"; })}}}};
    reacting.remixable = true;
    reacting.volMin = 0.2f;
    reacting.focus = 3;
    reacting.spread = 0.4f;
    reacting.trimStart = 0.1;
    reacting.startOffset = 2;

    EditTrack bed;
    bed.name = "Bed L";
    bed.filename = "c.WAV";
    bed.type = "bed";
    bed.duration = 2.0;
    bed.bedLabel = "L";
    // A volume lane alone, without position lanes, is enough to give this bed a movement:
    // LogLinesAndOrder counts two, for this track and Moving.
    bed.laneVol = lane({{0.25, 0.5f}, {1.5, 1}});
    bed.fadeIn = 0.5;
    bed.fadeOutCurve = "log";

    testenv::writeFloatWav(tracks() / "d.wav", {std::vector<float>(48000, 0.1f)});
    EditTrack walking;
    walking.name = "Walking";
    walking.filename = "d.wav";
    walking.type = "spatial_object";
    walking.duration = 1.0;
    walking.patternOn = true;
    walking.motionBy = "path";
    TALVENPath path;
    path.name = "Loop";
    path.loop = true;
    path.nodes.resize(2);
    // The path runs from x 0.5 to z -0.25. OtherReadersAcceptTheFiles repeats these end points as
    // lanes for the delivery form, so the two have to change together.
    path.nodes[0].x = 0.5f;
    path.nodes[1].z = -0.25f;
    path.nodes[1].way = "arc";
    path.nodes[1].travel = 2;
    // A path lives in the context's store under the track's id and not in the track. Copying the
    // track into the project keeps that id, so the lookup still finds the path.
    p.context().livePaths->setPath(walking.id, path);

    EditTrack stage;
    stage.name = "Stage";
    stage.filename = "gone.m4a";  // no such file: restored with no length and one channel
    stage.type = "stage";
    stage.muted = true;
    stage.trimEnd = 4;

    // Tests pick tracks by position: 1 is the stereo one, 3 the one with a path and 4 the one
    // whose file does not exist. A new track belongs at the end, and the counts in
    // LogLinesAndOrder follow it.
    p.setTracks({moving, reacting, bed, walking, stage});
    p.setTitle("Night Walk");
    p.setAuthor("Ann");
    p.setDesc("A walk");
    p.setCategory("ambient");
    p.setTargetLayout("7.1.4");
    p.setIsrc("DEA123456789");
    p.setCoverURL("https://example.org/c.jpg");
    p.setDownbeatOffset("0.250");
    p.setBeatmatchAble(true);
    p.setDjAble(true);
    p.setFps(30);
    p.setSmpteStartOffset("00:59:58:00");
    p.setScaleM(3.5);
    p.setDbapFocus(1.5f);
    p.setStageBPM(124);
    p.setReverbPreset("largeHall");
    p.setReverbMix(0.45f);
    p.setFoldLawDB(-4.5f);
    p.setMeta({{"composer", "A; B"}, {"track", "7"}, {"x_mood", "dark"}});
    p.setMarkers({{.time = 1.5, .name = "verse"}, {.time = 3, .name = "chorus"}});
    p.setControls({made<TlvControl>([](TlvControl& c) { c.id = "app.pulse", c.label = "Pulse", c.kind = "pad"; })});
    // The volume is set on the engine, yet it is saved with the project and comes back as the
    // manifest's mixerVolume.
    p.context().engine.setMixerVolume(0.5f);
    p.setWorldShape(shape);
    // Width, depth, height and radius are all set whatever the shape, so RoundTrip can tell which
    // of them a shape writes.
    p.setWorldSizeW(12);
    p.setWorldSizeD(8);
    p.setWorldSizeH(5);
    p.setWorldRadiusM(7);
    p.setListenerX(1);
    p.setListenerZ(-2);
    p.setWorldMaterial("wood");
    p.setWorldPhysics("music");
    p.setWorldFloorFile("floor.png");
    p.setWorldFloorRotation(90);
    p.setWorldFloorOpacity(0.75);
  }
};

// What a track written and read back may differ in: its number, peaks, probed
// length and channels, and the ids of its lane points.
EditTrack asRead(EditTrack original, const EditTrack& read) {
  // Takes these values over from the track that was read, so comparing the result with that track
  // covers the remaining fields and cannot notice a difference in these. What matters among them
  // needs a check of its own.
  original.number = read.number;
  original.peaks = read.peaks;
  original.duration = read.duration;
  original.sourceChannels = read.sourceChannels;
  for (Lane EditTrack::*l : {&EditTrack::laneX, &EditTrack::laneY, &EditTrack::laneZ, &EditTrack::laneVol,
                             &EditTrack::laneDoppler}) {
    // Lanes of different length are left alone: the indexing below stays in range, and the
    // caller's comparison then reports the difference.
    if ((original.*l).size() != (read.*l).size()) continue;
    for (size_t i = 0; i < (original.*l).size(); ++i) (original.*l)[i].id = (read.*l)[i].id;
  }
  return original;
}

}  // namespace

// Written and read back, a project keeps its fields (each room shape), and
// writing it again gives the same bytes apart from the writing time.
TEST_F(ProjectFiles, RoundTrip) {
  for (const char* shape : {"box", "rect", "sphere", "dome", ""}) {
    SCOPED_TRACE(std::string("shape ") + shape);
    // SetUp runs once for the whole test, so each shape has to clear the files of the shape before
    // it.
    QDir(editSessionFolder()).removeRecursively();
    ContextRecorder rec1, rec2;
    EditProject original(rec1.context());
    fill(original, shape);
    QString error;
    ASSERT_TRUE(original.writeJSONs(&error)) << error.toStdString();
    // The bytes are kept now because the second project overwrites both files at the end of the
    // loop.
    const std::string manifestBytes = readFile(folder() / "manifest.json");
    const std::string spatialBytes = readFile(folder() / "spatial.json");

    EditProject back(rec2.context());
    // Taken before reading: these are the room values the second project starts with, and the ones
    // it must still have wherever the shape writes nothing.
    const TALVENProjectWorld untouched = back.manifestFields().world;
    ASSERT_TRUE(readBack(back));

    TALVENProjectManifest expected = original.manifestFields();
    TALVENProjectManifest actual = back.manifestFields();
    // The manifest stores the volume as a gain in dB, about -6.02 for 0.5, so the way there and
    // back may round. It is compared with a tolerance, then made equal so that the exact
    // comparison below covers the other fields.
    EXPECT_NEAR(actual.mixerVolume, 0.5f, 1e-6f);
    actual.mixerVolume = expected.mixerVolume;
    // Room values a shape does not write keep the reading project's own.
    const std::string s = shape;
    TALVENProjectWorld& w = expected.world;
    if (s.empty()) {
      // With no shape, no room value is taken from the files, so the whole expected room is the
      // reading project's own.
      w = untouched;
    } else if (s == "box" || s == "rect") {
      // Box and rect write width, depth and height; the radius of 7 from fill must not arrive.
      w.radiusM = untouched.radiusM;
    } else if (s == "sphere") {
      // A sphere writes its radius and none of the three sizes.
      w.sizeW = untouched.sizeW, w.sizeD = untouched.sizeD, w.sizeH = untouched.sizeH;
    } else {
      // A dome writes its radius and its height, so only width and depth stay at the reading
      // project's values.
      w.sizeW = untouched.sizeW, w.sizeD = untouched.sizeD;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(back.reverbPreset(), "largeHall");
    EXPECT_EQ(back.reverbMix(), 0.45f);
    EXPECT_EQ(back.foldLawDB(), -4.5f);
    // Reading must also hand the fold law to the player's state, besides storing it in the
    // project.
    EXPECT_EQ(*back.context().player.foldLawDB, -4.5f);
    EXPECT_EQ(back.controls(), original.controls());
    ASSERT_EQ(back.markers().size(), 2u);
    EXPECT_NE(back.markers()[0].id, original.markers()[0].id);  // ids are made anew

    ASSERT_EQ(back.tracks().size(), original.tracks().size());
    for (size_t i = 0; i < back.tracks().size(); ++i) {
      SCOPED_TRACE(original.tracks()[i].name);
      EXPECT_EQ(back.tracks()[i], asRead(original.tracks()[i], back.tracks()[i]));
    }
    // asRead copies the channel count and the duration from the track that was read, so the loop
    // above cannot see a wrong one; these two lines check them.
    EXPECT_EQ(back.tracks()[1].sourceChannels, 2);
    EXPECT_EQ(back.tracks()[4].duration, 0.0);
    // The path comes back into the reading project's store, its nodes with fresh ids.
    const std::string walking = original.tracks()[3].id;
    // The original's id is looked up in the second project's store: track ids survive the files,
    // while marker and node ids do not.
    ASSERT_TRUE(back.context().livePaths->map().contains(walking));
    TALVENPath path = back.context().livePaths->map().at(walking);
    const TALVENPath& written = original.context().livePaths->map().at(walking);
    EXPECT_NE(path.nodes[0].id, written.nodes[0].id);
    path.id = written.id;
    // Stops at the shorter list, so a lost or added node shows up in the comparison below and not
    // as an access past the end.
    for (size_t i = 0; i < path.nodes.size() && i < written.nodes.size(); ++i) path.nodes[i].id = written.nodes[i].id;
    EXPECT_EQ(path, written);

    // The second project writes over the files it was read from. Spatial.json has to match
    // completely, and in the manifest even the gain that went through dB has to give the same
    // text.
    ASSERT_TRUE(back.writeJSONs(&error)) << error.toStdString();
    EXPECT_EQ(withoutCreated(readFile(folder() / "manifest.json")), withoutCreated(manifestBytes));
    EXPECT_EQ(readFile(folder() / "spatial.json"), spatialBytes);
  }
}

// Independent readers agree with the files: jq, date and core's strict decoders.
TEST_F(ProjectFiles, OtherReadersAcceptTheFiles) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  ContextRecorder rec;
  EditProject p(rec.context());
  fill(p, "box");
  // A file of this name in the project folder is what makes the manifest name "cover.png" as its
  // cover image, checked below.
  writeText(folder() / "cover.png", "picture");
  // The ordinary form has to come first, because the delivery round changes the project's tracks
  // and does not put them back.
  for (const bool delivery : {false, true}) {
    SCOPED_TRACE(delivery ? "delivery" : "ordinary");
    if (delivery) {
      // The export bakes each path into position lanes before it has the project written.
      EditTracks baked = p.tracks();
      // The lanes start at the path's first node, (0.5, 0, 0), and end at its second, (0, 0,
      // -0.25).
      baked[3].laneX = lane({{0, 0.5f}, {1, 0}});
      baked[3].laneY = lane({{0, 0}, {1, 0}});
      baked[3].laneZ = lane({{0, 0}, {1, -0.25f}});
      p.setTracks(std::move(baked));
    }
    ASSERT_TRUE(p.writeJSONs());
    // The delivery form goes only into an export's working copy, which this stands for.
    if (delivery) writeText(folder() / "spatial.json", p.spatialText(SpatialForm::delivery).value());
    for (const char* name : {"manifest.json", "spatial.json"}) {
      SCOPED_TRACE(name);
      const std::string path = (folder() / name).string();
      // With -S jq sorts the keys of each object. Output equal to the unsorted one means the file
      // already has its keys in sorted order.
      EXPECT_EQ(testenv::commandOutput("jq -S . '" + path + "'"), testenv::commandOutput("jq . '" + path + "'"));
    }
    const std::string manifest = (folder() / "manifest.json").string();
    const std::string spatial = (folder() / "spatial.json").string();
    // With -e the exit status is 0 only if the last result is neither false nor null, so a single
    // wrong field makes the whole check fail.
    EXPECT_EQ(testenv::run("jq -e '.tlv_version == \"1.5\" and .generator == \"TALVEN Studio\" and "
                           ".audio.sample_rate == 48000 and .delivery == {\"mode\": \"packed\"} and "
                           ".compatibility.min_tlv_version == \"1.5\" and .audio.codec == \"mixed\" and "
                           ".package.cover_image == \"cover.png\"' '" +
                           manifest + "' >/dev/null"),
              0);
    // A track holds the bare name, such as "a.wav"; the folder prefix is added on writing and
    // taken off again on reading.
    EXPECT_EQ(testenv::run("jq -e '[.tracks[].filename | startswith(\"tracks/\")] | all' '" + spatial + "' >/dev/null"),
              0);
    // The path travels as a path object, or (delivered) baked into keyframes of a track moving by automation.
    const std::string walking = p.tracks()[3].id;
    // In the delivery form the track in memory still says "path", but the file must say
    // "automation" and drop the path. index gives null when no movement carries the track's id.
    const std::string pathCheck = delivery ? "(.tracks[3] | has(\"path\") | not) and .tracks[3].motion_by == \"automation\" "
                                             "and ([.movements[].track_id] | index(\"" + walking + "\")) != null"
                                           : ".tracks[3].path.tlvpath == 1 and .tracks[3].motion_by == \"path\"";
    EXPECT_EQ(testenv::run("jq -e '" + pathCheck + "' '" + spatial + "' >/dev/null"), 0);
    const std::string created = testenv::commandOutput("jq -r .created '" + manifest + "'");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(rec.clock->now().time_since_epoch());
    // commandOutput keeps the final line break, as the expected text shows, so the last character
    // of created is cut off before it goes into the next command.
    EXPECT_EQ(testenv::commandOutput("date -u -d \"" + created.substr(0, created.size() - 1) + "\" +%s"),
              std::to_string(seconds.count()) + "\n");
    // The strict decoders report a bad document by throwing, so returning at all is the pass.
    EXPECT_NO_THROW(decodeManifest(readFile(manifest)));
    EXPECT_NO_THROW(decodeSpatial(readFile(spatial)));
  }
}

TEST_F(ProjectFiles, LogLinesAndOrder) {
  ContextRecorder rec;
  EditProject p(rec.context());
  fill(p, "");
  // Capturing starts after fill, so the list holds only what writeJSONs logs.
  LogCapture log(TALVENLogLevel::info);
  ASSERT_TRUE(p.writeJSONs());
  const std::string dir = editSessionFolder().toStdString();
  // Read from the disk after writing, so the byte counts in the log are checked against the real
  // files.
  const auto size = [&](const char* name) { return std::to_string(fs::file_size(folder() / name)); };
  // The order of the lines is the order of the work: orphans are pruned first, both documents are
  // then built, and the manifest is written before spatial.json.
  EXPECT_EQ(log.startingWith("📝"),
            (std::vector<std::string>{"📝 writeJSONs START → " + dir, "📝 after pruneOrphans",
                                      "📝 after build (5 tracks, 2 movements)",
                                      "📝 → " + dir + "/manifest.json (" + size("manifest.json") + " bytes)",
                                      "📝 → " + dir + "/spatial.json (" + size("spatial.json") + " bytes)",
                                      "📝 writeJSONs DONE (5 tracks)"}));
}

// An empty title is written as the localised "untitled" and reads back as that text.
TEST_F(ProjectFiles, UntitledProject) {
  // Answers only the key "untitled" with a text and gives other keys back unchanged. It stays in
  // place for both writing and reading.
  languageLookup.fill([](const QString& key) { return key == QStringLiteral("untitled") ? QStringLiteral("Ohne Titel") : key; });
  ContextRecorder rec1, rec2;
  EditProject p(rec1.context());
  ASSERT_TRUE(p.writeJSONs());
  EditProject back(rec2.context());
  ASSERT_TRUE(readBack(back));
  // Cleared before the title is compared, so the text must have been stored on reading and cannot
  // come from a lookup made now.
  languageLookup.clear();
  EXPECT_EQ(back.title(), "Ohne Titel");
  EXPECT_TRUE(back.tracks().empty());
}

// Markers come back sorted by time with fresh ids; the room is pushed once, after all its values.
TEST_F(ProjectFiles, MarkersAndRoomReadBack) {
  // The third marker has no name and is dropped, the other two are in the wrong order, and the
  // room gives a width but no depth or height.
  writeText(folder() / "manifest.json", R"({"markers": [{"time": 3, "name": "b"}, {"time": 1, "name": "a"},
      {"time": 2}], "world": {"shape": "box", "physics": "legacy", "size_m": {"w": 3}}, "master_gain_db": -120})");
  writeText(folder() / "spatial.json", R"({"tracks": []})");
  ContextRecorder rec;
  EditProject p(rec.context());
  // Starts away from 0, so the silent volume expected at the end can only come from the file.
  p.context().engine.setMixerVolume(1.5f);
  // The project may have pushed its room before reading, so only the pushes after this point
  // count.
  const size_t pushes = rec.physics.size();
  ASSERT_TRUE(readBack(p));
  ASSERT_EQ(p.markers().size(), 2u);
  EXPECT_EQ(p.markers()[0].name, "a");
  EXPECT_EQ(p.markers()[1].name, "b");
  // 36 characters is the length of a UUID written with its hyphens.
  EXPECT_EQ(p.markers()[0].id.size(), 36u);
  EXPECT_NE(p.markers()[0].id, p.markers()[1].id);
  // The file's value "legacy" is read as "off".
  EXPECT_EQ(p.worldPhysics(), "off");
  EXPECT_EQ(p.worldSizeW(), 3);
  // The file gives no depth, so the project's initial 10 stays.
  EXPECT_EQ(p.worldSizeD(), 10);
  ASSERT_EQ(rec.physics.size(), pushes + 1);
  EXPECT_EQ(rec.physics.back().shape, "box");
  EXPECT_EQ(rec.physics.back().widthM, 3);
  // By the plain formula -120 dB would be 10^(-120/20) = 0.000001; the reader must give exactly 0
  // there.
  EXPECT_EQ(p.context().player.mixerVolume->load(), 0.0f);
  EXPECT_FALSE(p.presetLoading());
}

// Reading tracks fills the project's track tables (a detached or test context's
// own), never the process-wide ones; a file outside the tracks folder is not probed.
TEST_F(ProjectFiles, TrackTablesAndProbing) {
  // The link's target is a real, readable WAV file. A duration of 0 for it therefore shows that it
  // was not probed, and not that probing failed.
  const fs::path outside = fs::path(testenv::scratchFolder("project-files-outside")) / "real.wav";
  testenv::writeFloatWav(outside.string(), {std::vector<float>(4800, 0.1f)});
  fs::create_directories(tracks());
  fs::remove(tracks() / "link.wav");
  fs::create_symlink(outside, tracks() / "link.wav");
  testenv::writeFloatWav((tracks() / "ok.wav").string(), {std::vector<float>(12000, 0.1f)});
  // Six entries of which three come back: the object without fields, the number 3 and trk_d, whose
  // name ends in "..", are dropped without failing the rest.
  writeText(folder() / "spatial.json", R"({"tracks": [
      {"id": "trk_a", "filename": "tracks/ok.wav", "name": "A", "type": "spatial_object", "focus_exp": 2.5,
       "color": "#abcdef", "fade_in": 1, "fade_out_curve": "exp", "start_offset": 4, "trim_start": 0.5},
      {"id": "trk_b", "filename": "tracks/link.wav", "name": "B", "type": "bed"},
      {"id": "trk_c", "filename": "tracks/../spatial.json", "name": "C", "type": "bed"},
      {"id": "trk_d", "filename": "../..", "name": "D", "type": "bed"},
      {}, 3]})");
  ContextRecorder rec;
  EditProject p(rec.context());
  // These are copies of the process-wide tables, compared at the end to show that reading left
  // them alone.
  const auto focus = ::trackFocus;
  const auto fades = ::trackFades;
  const auto colors = ::trackColors;
  const std::optional<json> spatial = p.readJSONFile(QStringLiteral("spatial.json"));
  ASSERT_TRUE(spatial);
  const EditTracks read = p.readSpatialTracks(*spatial).value();
  ASSERT_EQ(read.size(), 3u);
  // 12000 frames at 48 kHz are 0.25 s.
  EXPECT_EQ(read[0].duration, 0.25);
  EXPECT_EQ(read[1].duration, 0.0);  // a link leading out of the tracks folder
  EXPECT_EQ(read[1].sourceChannels, 1);
  // Only the last part of the name is kept, so this entry means tracks/spatial.json and cannot
  // reach the spatial.json that lies beside the tracks folder.
  EXPECT_EQ(read[2].filename, "spatial.json");
  EXPECT_EQ(read[2].duration, 0.0);  // no such file under tracks

  const EditPlayerState& tables = p.context().player;
  EXPECT_EQ(tables.trackFocus->at("trk_a"), 2.5f);
  // Colours are stored in upper case; a track without one gets no entry in the table.
  EXPECT_EQ(tables.trackColors->at("trk_a"), "#ABCDEF");
  EXPECT_FALSE(tables.trackColors->contains("trk_b"));
  // Only the fade-in's length and the fade-out's curve are in the file; the other two parts take 0
  // and "linear".
  EXPECT_EQ(tables.trackFades->at("trk_a"), (TALVENTrackFade{1, 0, "linear", "exp"}));
  EXPECT_EQ(tables.trackClipStarts->at("trk_a"), 4);
  EXPECT_EQ(tables.trackClipTrims->at("trk_a"), (TALVENClipTrim{0.5, 0}));
  EXPECT_EQ(::trackFocus, focus);
  EXPECT_EQ(::trackFades, fades);
  EXPECT_EQ(::trackColors, colors);
}

// Without a "tracks" list there is nothing to restore; an empty list is a project without tracks.
TEST_F(ProjectFiles, TracksListRequired) {
  ContextRecorder rec;
  EditProject p(rec.context());
  // The list missing, an object or a text in its place, and an empty list. Only the last may give
  // a value.
  const std::pair<json, bool> cases[] = {{json::object(), false},
                                         {json{{"tracks", json::object()}}, false},
                                         {json{{"tracks", "a.wav"}}, false},
                                         {json{{"tracks", json::array()}}, true}};
  for (const auto& [spatial, read] : cases) {
    SCOPED_TRACE(spatial.dump());
    const std::optional<EditTracks> tracks = p.readSpatialTracks(spatial);
    // The caller has to tell "no list" from "no tracks", so an empty optional and an empty list
    // are checked apart.
    ASSERT_EQ(tracks.has_value(), read);
    if (tracks) {
      EXPECT_TRUE(tracks->empty());
    }
  }
}

// A document is read only if it is well-formed, has an object at its top and does not nest too
// deeply; otherwise the result is empty and nothing is thrown.
TEST_F(ProjectFiles, ReadJSONFile) {
  ContextRecorder rec;
  EditProject p(rec.context());
  // Well-formed, with 300 arrays inside one another. The object around them makes sure that it is
  // the depth that is refused and not an array at the top.
  const std::string deep = "{\"k\": " + std::string(300, '[') + std::string(300, ']') + "}";
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    bool read;
  };
  const Case cases[] = {{"missing.json", "", false},      {"broken.json", "{\"a\": ", false},
                        {"list.json", "[1, 2]", false},   {"deep.json", deep, false},
                        {"good.json", "{\"a\": 1}", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) writeText(folder() / c.name, c.bytes);
    EXPECT_EQ(p.readJSONFile(QString::fromLatin1(c.name)).has_value(), c.read);
  }
  // A folder can have the name of a document; reading it must fail like a missing file.
  fs::create_directories(folder() / "folder.json");
  EXPECT_FALSE(p.readJSONFile(QStringLiteral("folder.json")));
}

// Orphans go only in the session folder, and never through a link.
TEST_F(ProjectFiles, PruneOrphans) {
  const fs::path outside = testenv::scratchFolder("project-files-prune");
  writeText(outside / "keep.txt", "mine");
  writeText(outside / "dir" / "inner.txt", "mine too");
  fs::create_directories(tracks());
  writeText(tracks() / "a.wav", "named");
  // The orphans are of each kind: a plain file, a hidden one, a folder with contents, and links to
  // a file and to a folder outside.
  writeText(tracks() / "orphan.wav", "x");
  writeText(tracks() / ".hidden", "x");
  writeText(tracks() / "sub" / "deep.wav", "x");
  fs::create_symlink(outside / "keep.txt", tracks() / "file-link");
  fs::create_symlink(outside / "dir", tracks() / "dir-link");

  ContextRecorder rec;
  EditProject p(rec.context());
  EditTrack t;
  t.filename = "a.wav";
  t.type = "bed";
  p.setTracks({t});
  p.pruneOrphans();
  // The iterator also lists hidden entries and links, so this shows that the links themselves are
  // gone, while the two checks after it show that their targets are not.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tracks())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"a.wav"});
  EXPECT_EQ(readFile(outside / "keep.txt"), "mine");
  EXPECT_EQ(readFile(outside / "dir" / "inner.txt"), "mine too");

  // A tracks folder that is itself a link is left alone.
  fs::remove_all(tracks());
  // Seen through this link, keep.txt would be a file that no track names, and so an orphan.
  fs::create_symlink(outside, tracks());
  p.pruneOrphans();
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  // Removes the link only, not the folder it points to.
  fs::remove(tracks());

  // A folder of the user's choice is never pruned.
  EditProjectContext own = rec.context();
  // A detached project has a folder of its own, which projectDir names; the file put there is an
  // orphan by name and still has to stay.
  own.attached = false;
  EditProject elsewhere(own);
  const fs::path theirs = fs::path(elsewhere.projectDir().toStdString()) / "tracks" / "theirs.wav";
  writeText(theirs, "x");
  elsewhere.pruneOrphans();
  EXPECT_TRUE(fs::exists(theirs));
}

// A document that cannot be written fails without touching the file.
TEST_F(ProjectFiles, UnwritableDocuments) {
  ContextRecorder rec;
  EditProject p(rec.context());
  writeText(folder() / "x.json", "old");
  struct Case {
    const char* what;
    json document;
  };
  // These values can be held in memory but have no JSON text: JSON has no infinity or NaN, and
  // 0xff never occurs in UTF-8.
  const Case cases[] = {{"infinity", json{{"v", std::numeric_limits<double>::infinity()}}},
                        {"NaN inside", json{{"list", {1, std::nan("")}}}},
                        {"not UTF-8", json{{"title", "\xff\xfe"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_FALSE(p.writeJSONFile(c.document, QStringLiteral("x.json"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The old text must still be whole, so the document has to be turned into text before the file
    // is replaced.
    EXPECT_EQ(readFile(folder() / "x.json"), "old");
  }
  EditTrack t;
  // The same refusal through the whole path: one NaN in a track makes writeJSONs fail.
  t.volume = std::numeric_limits<float>::quiet_NaN();
  p.setTracks({t});
  EXPECT_FALSE(p.writeJSONs());
}

// A write that fails part-way through spatial.json leaves its previous version
// whole and the new manifest in place, and is reported.
TEST_F(ProjectFiles, FailedSpatialWriteKeepsThePreviousFile) {
  ContextRecorder rec;
  EditProject p(rec.context());
  fill(p, "box");
  ASSERT_TRUE(p.writeJSONs());
  const std::string oldSpatial = readFile(folder() / "spatial.json");

  EditTracks many = p.tracks();
  // The copies enlarge spatial.json, where the tracks are written, so that the two files differ
  // clearly in size.
  for (int i = 0; i < 300; ++i) many.push_back(p.tracks()[1]);
  p.setTracks(many);
  const std::string newManifest = *talvenProjectJsonText(p.buildManifest());
  // The limit below is twice the manifest's size. With spatial.json above four times that size, it
  // falls between the two with room on both sides.
  ASSERT_GT(spatialDocumentText(p.buildSpatial(SpatialForm::project))->size(), 4 * newManifest.size());

  // A file size limit: the manifest fits, spatial.json does not (as on a full disk).
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  const rlimit limited{static_cast<rlim_t>(2 * newManifest.size()), saved.rlim_max};
  // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write fail with an error that the project can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limited);
  QString error;
  const bool written = p.writeJSONs(&error);
  // The limit holds for the whole process, so it is lifted before the checks, which may print or
  // write files themselves.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_FALSE(error.isEmpty());
  // The manifest is written first and stays new although the second file failed: the pair on disk
  // is not rolled back together.
  EXPECT_EQ(withoutCreated(readFile(folder() / "manifest.json")), withoutCreated(newManifest));
  EXPECT_EQ(readFile(folder() / "spatial.json"), oldSpatial);
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(folder())) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 2u);  // no temporary file left behind
}

// In a folder that takes no files, the manifest fails and spatial.json is not tried.
TEST_F(ProjectFiles, ReadOnlyFolder) {
  ContextRecorder rec;
  EditProject p(rec.context());
  fill(p, "");
  ASSERT_TRUE(p.writeJSONs());
  const std::string oldManifest = readFile(folder() / "manifest.json");
  const std::string oldSpatial = readFile(folder() / "spatial.json");
  // Without a change, a write that went through could leave the same text and pass unnoticed.
  p.setTitle("Changed");
  // Files can still be opened and read in the folder, but none can be created, renamed or removed
  // in it.
  fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  QString error;
  bool written = true;
  {
    const PermissionChecks checks;
    written = p.writeJSONs(&error);
  }
  // The rights come back before the checks: the next SetUp has to be able to delete the folder.
  fs::permissions(folder(), fs::perms::owner_all);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(readFile(folder() / "manifest.json"), oldManifest);
  EXPECT_EQ(readFile(folder() / "spatial.json"), oldSpatial);
}

}  // namespace project_files_test
