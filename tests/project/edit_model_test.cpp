/*
 * Checks the edit project as a plain data model: starting values, id forms, settings read at
 * construction, numbering, the bed map and change signals. A test usually builds its project from
 * a ContextRecorder, whose context hands the project dereferenceable player fields, and then reads
 * those fields back to see what the project wrote. The tests of detached projects use
 * makeDetachedEditContext instead and compare snapshots of the real globals, or look for the
 * project's folder after it is destroyed. The text overloads turn values of many types into
 * strings so that one table can compare them all.
 */
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/speaker_labels.h"
#include "engine/player_status.h"
#include "mixer/physics_settings.h"
#include "project/edit_project.h"
#include "project/timecode.h"
#include "recording_context.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMetaProperty>
#include <QFile>
#include <QFileInfo>
#include <regex>
#include <thread>
#include <sstream>

namespace edit_model_test {
namespace {

// Strings are shown in quotes so that they can't be confused with the bare words below: an empty
// string gives two quote marks, an empty container gives empty, and a missing optional gives
// absent.
std::string text(const std::string& s) { return '"' + s + '"'; }
// Needed for literals: without it a const char* would convert to bool sooner than to std::string,
// and text("room") would give true.
std::string text(const char* s) { return text(std::string(s)); }
// Chosen over the number template because a plain function wins when both match exactly; the
// template would print 1 or 0.
std::string text(bool b) { return b ? "true" : "false"; }
template <typename T>
requires std::is_arithmetic_v<T> std::string text(T v) {
  // A default stream writes six significant digits, which is why the float 0.3f gives 0.3 and -3.0
  // gives -3. Differences past the sixth digit don't show in the table.
  std::ostringstream out;
  out << v;
  return out.str();
}
// The text inside is quoted again, so an optional that holds the word absent still differs from
// one that holds nothing.
std::string text(const std::optional<std::string>& s) { return s ? text(*s) : "absent"; }
std::string text(const std::optional<QString>& s) { return s ? text(s->toStdString()) : "absent"; }
template <typename T>
std::string text(const std::vector<T>& list) {
  // Only the size is reported, since the table expects each list to be empty; a failure tells how
  // many entries there are, not what they hold.
  return list.empty() ? "empty" : std::to_string(list.size()) + " entries";
}
template <typename K, typename V>
std::string text(const std::map<K, V>& map) {
  return map.empty() ? "empty" : std::to_string(map.size()) + " entries";
}
std::string text(const PatternParams& p) {
  // The values are given by position, so a change in the order of the members of PatternParams
  // changes what this list means. One differing member is enough for the result to be changed,
  // without telling which.
  return p == PatternParams{0.7f, 0, 1, 3, 2, 0, 0, 0, 0, 0, 1, 1, 1} ? "initial" : "changed";
}

// Both sides are already text, which lets a bool, a float and a map stand in the same table.
struct Field {
  const char* name;
  std::string actual;
  std::string expected;
};

void expectFields(const std::vector<Field>& fields) {
  // EXPECT rather than ASSERT, so one run lists every field that is off, each by its name.
  for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
}

}  // namespace

// The initial values of a new project and of a new track, field by field.
TEST(EditModel, NewProjectAndTrackHoldTheInitialValues) {
  ContextRecorder rec;
  EditProject p(rec.context());
  // The track's id has no row below, because it is different for each object; the next test checks
  // its form.
  const EditTrack t;
  // Expected strings go through text() to get the same quotes, while numbers, flags and the words
  // empty and absent are written bare. lastAutosave has no fixed value, so it is compared with the
  // recorder's clock first and the row holds the outcome, true.
  expectFields({
      {"tracks", text(p.tracks()), "empty"},
      {"selectedID", text(p.selectedID()), "absent"},
      {"lastError", text(p.lastError()), "absent"},
      {"isLoading", text(p.isLoading()), "false"},
      {"loadProgress", text(p.loadProgress()), "0"},
      {"loadPhase", text(p.loadPhase()), text("loading_project")},
      {"stageBPM", text(p.stageBPM()), "120"},
      {"controls", text(p.controls()), "empty"},
      {"title", text(p.title()), text("")},
      {"author", text(p.author()), text("")},
      {"desc", text(p.desc()), text("")},
      {"category", text(p.category()), text("")},
      {"targetLayout", text(p.targetLayout()), text("")},
      {"reverbPreset", text(p.reverbPreset()), text("mediumRoom")},
      {"reverbMix", text(p.reverbMix()), "0.3"},
      {"foldLawDB", text(p.foldLawDB()), "-3"},
      {"downbeatOffset", text(p.downbeatOffset()), text("0.000")},
      {"beatmatchAble", text(p.beatmatchAble()), "false"},
      {"djAble", text(p.djAble()), "false"},
      {"isrc", text(p.isrc()), text("")},
      {"meta", text(p.meta()), "empty"},
      {"coverURL", text(p.coverURL()), text("")},
      {"coverStamp", text(p.coverStamp()), "0"},
      {"smpteStartOffset", text(p.smpteStartOffset()), text("01:00:00:00")},
      {"dbapFocus", text(p.dbapFocus()), "2"},
      {"scaleM", text(p.scaleM()), "5"},
      {"worldShape", text(p.worldShape()), text("")},
      {"worldRadiusM", text(p.worldRadiusM()), "5"},
      {"worldSizeW", text(p.worldSizeW()), "10"},
      {"worldSizeD", text(p.worldSizeD()), "10"},
      {"worldSizeH", text(p.worldSizeH()), "4"},
      {"worldMaterial", text(p.worldMaterial()), text("room")},
      {"listenerX", text(p.listenerX()), "0"},
      {"listenerY", text(p.listenerY()), "0"},
      {"listenerZ", text(p.listenerZ()), "0"},
      {"worldFloorFile", text(p.worldFloorFile()), text("")},
      {"worldFloorRotation", text(p.worldFloorRotation()), "0"},
      {"worldFloorOpacity", text(p.worldFloorOpacity()), "0.6"},
      {"worldPhysics", text(p.worldPhysics()), text("off")},
      {"physDoppler", text(p.physDoppler()), "false"},
      {"physDistance", text(p.physDistance()), "false"},
      {"physDistanceDB", text(p.physDistanceDB()), "6"},
      {"physDelay", text(p.physDelay()), "false"},
      {"physReverbAuto", text(p.physReverbAuto()), "false"},
      {"isStemSplit", text(p.isStemSplit()), "false"},
      {"markerTime", text(p.markerTime()), "0"},
      {"fps", text(p.fps()), "25"},
      {"markers", text(p.markers()), "empty"},
      {"presetLoading", text(p.presetLoading()), "false"},
      {"currentFileURL", text(p.currentFileURL()), "absent"},
      {"projectDir", text(p.projectDir().toStdString()), text(editSessionFolder().toStdString())},
      {"dirty", text(p.dirty()), "false"},
      {"lastAutosave", text(p.lastAutosave() == rec.clock->now()), "true"},

      {"track number", text(t.number), "0"},
      {"track name", text(t.name), text("")},
      {"track originalName", text(t.originalName), text("")},
      {"track filename", text(t.filename), text("")},
      {"track type", text(t.type), text("")},
      {"track x", text(t.x), "0"},
      {"track y", text(t.y), "0"},
      {"track z", text(t.z), "0"},
      {"track volume", text(t.volume), "0.8"},
      {"track duration", text(t.duration), "0"},
      {"track spread", text(t.spread), "0"},
      {"track focus", text(t.focus), "0"},
      {"track anchor", text(t.anchor), text("")},
      {"track interpolation", text(t.interpolation), text("smooth")},
      {"track muted", text(t.muted), "false"},
      {"track solo", text(t.solo), "false"},
      {"track ballMuted", text(t.ballMuted), "false"},
      {"track ballSolo", text(t.ballSolo), "false"},
      {"track enabled", text(t.enabled), "true"},
      {"track dopplerMode", text(t.dopplerMode), text("off")},
      {"track laneDoppler", text(t.laneDoppler), "empty"},
      {"track dopplerIntensity", text(t.dopplerIntensity), "1"},
      {"track automationMode", text(t.automationMode), text("read")},
      {"track laneX", text(t.laneX), "empty"},
      {"track laneY", text(t.laneY), "empty"},
      {"track laneZ", text(t.laneZ), "empty"},
      {"track laneVol", text(t.laneVol), "empty"},
      {"track laneXOn", text(t.laneXOn), "true"},
      {"track laneYOn", text(t.laneYOn), "true"},
      {"track laneZOn", text(t.laneZOn), "true"},
      {"track laneVolOn", text(t.laneVolOn), "true"},
      {"track peaks", text(t.peaks), "empty"},
      {"track patternID", text(t.patternID), text("circle")},
      {"track patternParams", text(t.patternParams), "initial"},
      {"track patternBeats", text(t.patternBeats), "4"},
      {"track patternOn", text(t.patternOn), "false"},
      {"track motionBy", text(t.motionBy), text("pattern")},
      {"track modRoutes", text(t.modRoutes), "empty"},
      {"track role", text(t.role), text("")},
      {"track modLFOHz", text(t.modLFOHz), "0.2"},
      {"track bpmSource", text(t.bpmSource), text("stage")},
      {"track ownBPM", text(t.ownBPM), "120"},
      {"track loopSeconds", text(t.loopSeconds), "4"},
      {"track sourceChannels", text(t.sourceChannels), "1"},
      {"track foldMono", text(t.foldMono), "false"},
      {"track group", text(t.group), text("")},
      {"track startOffset", text(t.startOffset), "0"},
      {"track trimStart", text(t.trimStart), "0"},
      {"track trimEnd", text(t.trimEnd), "0"},
      {"track automationRef", text(t.automationRef), text("absolute")},
      {"track bedLabel", text(t.bedLabel), text("")},
      {"track genreRole", text(t.genreRole), text("")},
      {"track essential", text(t.essential), "false"},
      {"track remixable", text(t.remixable), "false"},
      {"track volMin", text(t.volMin), "0"},
      {"track volMax", text(t.volMax), "1"},
      {"track renderingAlgorithm", text(t.renderingAlgorithm), text("HRTF")},
      {"track reactive", text(t.reactive), "false"},
      {"track fadeIn", text(t.fadeIn), "0"},
      {"track fadeOut", text(t.fadeOut), "0"},
      {"track fadeInCurve", text(t.fadeInCurve), text("linear")},
      {"track fadeOutCurve", text(t.fadeOutCurve), text("linear")},
      {"track color", text(t.color), text("")},
      {"track locked", text(t.locked), "false"},
      {"track emoji", text(t.emoji), text("")},
      {"track defaultTrigger", text(t.defaultTrigger), text("")},
      {"track triggers", text(t.triggers), "empty"},
      {"track react", text(t.react), "empty"},
      {"track actions", text(t.actions), "empty"},
  });
}

// Ids: tracks and lane points "trk_"/"bp_" and 8 lower-case hex digits,
// markers a whole upper-case UUID; each one fresh.
TEST(EditModel, FreshIdsHaveTheirForm) {
  const EditTrack a, b;
  const Breakpoint p;
  const EditMarker m;
  // regex_match must match the whole id, so a ninth digit or a missing prefix fails as well.
  EXPECT_TRUE(std::regex_match(a.id, std::regex("trk_[0-9a-f]{8}"))) << a.id;
  EXPECT_TRUE(std::regex_match(p.id, std::regex("bp_[0-9a-f]{8}"))) << p.id;
  EXPECT_TRUE(std::regex_match(m.id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << m.id;
  EXPECT_NE(a.id, b.id);
}

// "default_fps" read as a whole C-locale number, else 25; the SMPTE start as
// its text; both reach the timecode cache.
TEST(EditModel, FrameRateAndStartFromTheSettings) {
  struct Case {
    const char* fpsText;
    double fps;
  };
  // The last row tells a whole-text parse from a prefix parse: reading only the start of 30fps
  // would give 30, while the expected rate is 25. The empty text and abc hold no number at all and
  // give 25 too.
  for (const Case c : {Case{"29.97", 29.97}, Case{"", 25.0}, Case{"abc", 25.0}, Case{"30fps", 25.0}}) {
    SCOPED_TRACE(c.fpsText);
    TALVENPrefs prefs;
    prefs.setDefaultFPS(QString::fromLatin1(c.fpsText));
    prefs.setSmpteStart(QStringLiteral("00:00:10:00"));
    ContextRecorder rec;
    EditProjectContext context = rec.context();
    // Has to be set before the project is built, as the checks below follow construction directly.
    // prefs is declared ahead of p and so outlives it.
    context.prefs = &prefs;
    EditProject p(context);
    // Compared exactly: the text 29.97 has to become the very same double as the literal.
    EXPECT_EQ(p.fps(), c.fps);
    EXPECT_EQ(p.smpteStartOffset(), "00:00:10:00");
    EXPECT_EQ(*context.player.timecodeFPS, c.fps);
    // The start has ten seconds and no frames, so 10.0 is expected at each of the rates in the
    // table.
    EXPECT_DOUBLE_EQ(*context.player.timecodeStartOffset, 10.0);
  }
}

// A session folder that already holds tracks keeps them; construction empties
// the colour and focus tables.
TEST(EditModel, ConstructionKeepsTheSessionFolderAndEmptiesColoursAndFocus) {
  const QString tracks = editSessionFolder() + QStringLiteral("/tracks");
  ASSERT_TRUE(QDir().mkpath(tracks));
  // The file stands for earlier work; it is written and closed before the project exists, so
  // construction meets a folder that is already filled.
  QFile kept(tracks + QStringLiteral("/kick.wav"));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("RIFF");
  kept.close();

  ContextRecorder rec;
  // The entries put in below are what makes the two empty() checks mean something: without them
  // the tables would be empty even if construction never touched them.
  EditProjectContext context = rec.context();
  (*context.player.trackColors)["trk_1"] = "FF0000";
  (*context.player.trackFocus)["trk_1"] = 3;
  EditProject p(context);
  EXPECT_TRUE(p.isSessionFolder());
  EXPECT_TRUE(QFileInfo::exists(tracks + QStringLiteral("/kick.wav")));
  EXPECT_TRUE(context.player.trackColors->empty());
  EXPECT_TRUE(context.player.trackFocus->empty());
  // Takes the whole session folder away, so kick.wav isn't found by whatever uses that folder
  // next.
  QDir(editSessionFolder()).removeRecursively();
}

namespace {

// Every process-wide value a project can write, as one comparable record.
struct ProcessState {
  // Each member copies its global in its initializer, so merely creating a ProcessState takes a
  // snapshot of that moment. A global without a member here goes unnoticed by the comparison.
  std::map<std::string, TALVENPosition> positions = trackPositions;
  std::map<std::string, float> volumes = trackVolumes, spreads = trackSpreads, focus = trackFocus;
  std::map<std::string, std::string> colors = trackColors, dopplerModes = trackDopplerModes, beds = bedMap;
  std::map<std::string, TALVENTrackFade> fades = trackFades;
  std::map<std::string, double> starts = trackClipStarts;
  std::map<std::string, TALVENClipTrim> trims = trackClipTrims;
  std::map<std::string, float> intensities = trackDopplerIntensities;
  std::map<std::string, TALVENTrackType> types = trackTypes;
  std::map<std::string, bool> held = trackMotionHeld;
  std::set<std::string> ballMuted = ballMutedTracks, ballSolo = ballSoloTracks;
  double scale = worldScale.load();
  float focusAll = globalFocus.load(), foldLaw = foldLawDB;
  std::string conflict = bedLabelConflict;
  bool dragging = dragRecording, workStarted = projectWorkStarted;
  double snapMarker = snapMarkerTime, fps = timecodeFPS, start = timecodeStartOffset;
  bool room = worldEnabled.load(), doppler = physicsDopplerOn.load(), delay = physicsDelayOn.load();
  float rolloff = distanceRolloff.load();
  std::string shape = roomShape;
  double w = roomWidthM, d = roomDepthM, h = roomHeightM, r = roomRadiusM;
  std::optional<std::string> reverb = reverbPresetOverride;
  float reverbBlend = reverbBlendOverride;
  bool sceneBlend = useSceneReverbBlend;
  // Compares all members in turn, the maps by their full contents.
  friend bool operator==(const ProcessState&, const ProcessState&) = default;
};

}  // namespace

// A detached project works in a folder of its own that goes with it, and
// nothing it does reaches process-wide state, even while the engine is prepared.
TEST(EditModel, DetachedProjectLeavesProcessWideStateAlone) {
  // The three seeded entries show a clearing or a rebuild that reaches the globals: on empty
  // tables, emptying them would change nothing.
  trackColors["trk_keep"] = "00FF00";
  trackFocus["trk_keep"] = 2;
  bedMap["trk_keep"] = "L";
  playerPrepared = true;
  // Taken after the seeding, so the seeded entries belong to the state that must survive.
  const ProcessState before;
  QString folder;
  {
    // The inner block ends the project's life before the second snapshot, so what its destructor
    // does is covered too.
    EditProjectContext context = makeDetachedEditContext();
    // A manual clock in place of the context's own makes the waiting timers countable.
    const auto clock = std::make_shared<ManualEditClock>();
    context.clock = clock;
    EditProject p(context);
    EXPECT_EQ(clock->pending(), 0u);  // no autosave timer
    // Copied out because the folder is looked for again once the project is gone.
    folder = p.projectDir();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/tracks")).isDir());
    EXPECT_TRUE(folder.startsWith(QDir::tempPath())) << folder.toStdString();
    EXPECT_FALSE(p.isSessionFolder());
    // A bed with a volume point gives the calls below something to route and push. Its name L
    // would also put an entry in the bed map.
    EditTrack bed;
    bed.type = "bed";
    bed.name = "L";
    bed.laneVol = {Breakpoint{.time = 1, .value = 0.5f}};
    p.setTracks({bed});
    // From here on each value differs from the initial one, for instance 50 frames instead of 25
    // and a scale of 12 instead of 5, so a write that got through to the globals would show.
    p.setSmpteStartOffset("00:10:00:00");
    p.setFps(50);
    p.setWorldShape("box");
    p.setWorldPhysics("realistic");
    p.setPhysReverbAuto(true);
    p.setDbapFocus(3);
    p.setScaleM(12);
    p.rebuildBedMap();
    p.markDirtyAndPush();
    p.pushLive();
  }
  playerPrepared = false;
  // ProcessState{} is the second snapshot. The result is a bare yes or no; to find the member that
  // differs, compare them one at a time.
  EXPECT_TRUE(before == ProcessState{});
  EXPECT_FALSE(QFileInfo::exists(folder));
  // The seeds are removed so that later tests in the same process don't meet them.
  trackColors.clear();
  trackFocus.clear();
  bedMap.clear();
}

// Batch work makes and uses a detached project on a thread of its own.
TEST(EditModel, DetachedProjectRunsOnAWorkerThread) {
  QString folder;
  bool worked = false;
  // The project is created, used and destroyed inside the lambda, so its whole life is on the
  // worker thread.
  std::thread worker([&] {
    EditProject p(makeDetachedEditContext());
    folder = p.projectDir();
    p.setWorldShape("sphere");
    p.setWorldPhysics("music");
    p.setTracks({EditTrack{}});
    p.renumberObjects();
    // The dirty flag has to come from the world setters: the next test shows that setTracks and
    // renumberObjects leave it unset.
    worked = p.dirty() && QFileInfo(folder).isDir();
  });
  // The join must come before the checks: it ends the worker's writes to folder and worked, and
  // the project has been destroyed by then.
  worker.join();
  EXPECT_TRUE(worked);
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// Spatial objects are numbered in list order, every other track gets 0.
TEST(EditModel, RenumberingCountsSpatialObjectsOnly) {
  ContextRecorder rec;
  EditProject p(rec.context());
  EditTracks tracks(4);
  const char* types[] = {"bed", "spatial_object", "stage", "spatial_object"};
  for (size_t i = 0; i < 4; ++i) {
    tracks[i].type = types[i];
    // A leftover 9 shows that the zeros are really written; with the initial 0 a skipped track
    // would look right.
    tracks[i].number = 9;
  }
  p.setTracks(tracks);
  p.renumberObjects();
  std::vector<int64_t> numbers;
  for (const EditTrack& t : p.tracks()) numbers.push_back(t.number);
  // The bed and the stage track get 0 and don't use up a number, so the objects at positions 1 and
  // 3 become 1 and 2.
  EXPECT_EQ(numbers, (std::vector<int64_t>{0, 1, 0, 2}));
  // Neither setTracks nor the renumbering counts as an edit.
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(p.trackIndex(tracks[2].id), 2u);
  // An unknown id gives no index, which can't be mistaken for index 0.
  EXPECT_EQ(p.trackIndex("trk_none"), std::nullopt);
}

// The bed map from scratch: a bed's label or the canonical label of its name
// (also when empty), another track's anchor when it has one; then the beds are routed.
TEST(EditModel, BedMapFromBedLabelsNamesAndAnchors) {
  ContextRecorder rec;
  EditProjectContext context = rec.context();
  (*context.player.bedMap)["trk_gone"] = "C";
  EditProject p(context);
  struct Row {
    const char* type;
    const char* name;
    const char* bedLabel;
    const char* anchor;
  };
  // One row for each case: a name with a speaker meaning, a name without one, a label that wins
  // over the name x, an anchored stage track, and an object with no anchor.
  const Row rows[] = {{"bed", "Left", "", ""},
                      {"bed", "Pad", "", ""},
                      {"bed", "x", "Ltf", ""},
                      {"stage", "Vox", "", "C"},
                      {"spatial_object", "Obj", "", ""}};
  EditTracks tracks;
  for (const Row& r : rows) {
    // The reference is good only until the next emplace_back, which may move the tracks; it is
    // used within this one round.
    EditTrack& t = tracks.emplace_back();
    t.type = r.type;
    t.name = r.name;
    t.bedLabel = r.bedLabel;
    t.anchor = r.anchor;
  }
  p.setTracks(tracks);
  p.rebuildBedMap();
  // Pad keeps an entry with an empty label, while Obj has none at all. The entry seeded for
  // trk_gone is missing too, because the map is rebuilt and not added to.
  const std::map<std::string, std::string> expected{
      {tracks[0].id, canonicalSpeakerLabel("Left")}, {tracks[1].id, ""}, {tracks[2].id, "Ltf"}, {tracks[3].id, "C"}};
  EXPECT_EQ(*context.player.bedMap, expected);
  // The count runs from the recorder's creation, so construction and setTracks must not have
  // routed anything themselves.
  EXPECT_EQ(rec.bedRoutings, 1);
}

// Published fields are properties with a change signal, emitted on every
// assignment; writing through the property runs the field's observer too.
TEST(EditModel, PublishedFieldsNotifyOnEveryAssignment) {
  ContextRecorder rec;
  EditProjectContext context = rec.context();
  EditProject p(context);
  const QMetaObject* meta = p.metaObject();
  // propertyOffset leaves out what is inherited from QObject. Publishing or removing a field means
  // changing this number.
  EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 49);
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    EXPECT_TRUE(meta->property(i).hasNotifySignal()) << meta->property(i).name();

  int titles = 0, rates = 0;
  QObject::connect(&p, &EditProject::titleChanged, [&] { ++titles; });
  QObject::connect(&p, &EditProject::fpsChanged, [&] { ++rates; });
  // The title is already empty, so both calls assign the value it has; two signals show that the
  // setter doesn't skip equal values.
  p.setTitle("");
  p.setTitle("");
  EXPECT_EQ(titles, 2);
  // setProperty returns true only for a declared property of a fitting type; an undeclared name
  // would become a dynamic property and return false.
  ASSERT_TRUE(p.setProperty("fps", 50.0));
  EXPECT_EQ(rates, 1);
  EXPECT_EQ(*context.player.timecodeFPS, 50.0);
  // QVariant has no constructor for std::string, so the value is wrapped with fromValue to match
  // the type of the property.
  ASSERT_TRUE(p.setProperty("worldShape", QVariant::fromValue(std::string("box"))));
  EXPECT_EQ(p.worldShape(), "box");
  EXPECT_TRUE(p.dirty());
}

}  // namespace edit_model_test
