/*
 * Checks how an EditTrack becomes a JSON object of the spatial project and how such an object
 * becomes a track again. Most tests start from a small baseline, spatialObject() for writing or
 * minimal() for reading, change one thing and compare the result. Writing takes a delivery flag
 * and an optional path object, and both change which motion keys appear. Reading takes the track
 * object, a map from track id to that track's keyframes, and a callback that is asked whether a
 * path can be used. The keyframe map holds pointers into parsed JSON, so that JSON has to outlive
 * the read.
 */
#include "project/project_spatial.h"
#include "made_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace project_spatial_test {

using nlohmann::json;

namespace {

// Has static lifetime, so the default argument of readTrack can refer to it in each call without
// building a new map.
const std::map<std::string, const json*> noMovements;

// An empty result means the track was dropped. The tests use * on it directly only where the
// object is built to be readable. The default callback is empty, so an object with a "path" key is
// passed together with a real one.
std::optional<EditTrack> readTrack(const json& object, const std::map<std::string, const json*>& movements = noMovements,
                                   const SpatialPathTaker& takePath = {}) {
  return readSpatialTrack(object, movements, takePath);
}

// The least a track object needs to be read.
json minimal(const char* type = "spatial_object") {
  // The folder in "filename" is there on purpose: reading keeps only the last component, so this
  // object reads back with the "a.wav" that spatialObject() uses.
  return {{"id", "trk_1"}, {"filename", "tracks/a.wav"}, {"name", "A"}, {"type", type}};
}

// Works on its own copy. update() replaces whole top-level values, so a nested object in more
// takes the place of the old one and is not merged into it.
json with(json object, const json& more) {
  object.update(more);
  return object;
}

// Apart from the folder in the file name, these values match minimal(), which lets
// ReadingFallbacks compare a bare read with this track. Fields not set here stay at the defaults
// of EditTrack.
EditTrack spatialObject() {
  EditTrack t;
  t.id = "trk_1";
  t.name = "A";
  t.filename = "a.wav";
  t.type = "spatial_object";
  return t;
}

}  // namespace

// Keys written only under a condition, and the values derived on writing.
TEST(ProjectSpatial, ConditionalKeys) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*change)(EditTrack&);
    const char* key;
    json value;  // null: the key is not written
  };
  // Clip length is the trim end, or the file's end if none is set, minus the trim start: 10 - 2.5
  // = 7.5 and 8.25 - 2.5 = 5.75. It is rounded to milliseconds, so 1.23456 gives 1.235. Some
  // conditions write false instead of dropping the key, as with "reactive" while motion is off.
  // The last row needs the double 0.7 exactly; a plainly widened 0.7f would not compare equal.
  const Case cases[] = {
      {"reactive needs motion on", [](EditTrack& t) { t.reactive = true; }, "reactive", false},
      {"reactive with motion on", [](EditTrack& t) { t.reactive = t.patternOn = true; }, "reactive", true},
      {"focus 0", [](EditTrack&) {}, "focus_exp", nullptr},
      {"focus set", [](EditTrack& t) { t.focus = 1.5f; }, "focus_exp", 1.5},
      {"focus of a bed", [](EditTrack& t) { t.focus = 1.5f, t.type = "bed"; }, "focus_exp", nullptr},
      {"bed has no position", [](EditTrack& t) { t.type = "bed"; }, "initial_position", nullptr},
      {"stage keeps its width", [](EditTrack& t) { t.type = "stage", t.spread = 0.5f; }, "spread", 0.5},
      {"stage keeps its place", [](EditTrack& t) { t.type = "stage", t.x = -1.5f, t.z = 2; }, "initial_position",
       {{"x", -1.5}, {"y", 0}, {"z", 2}}},
      {"bed has no width", [](EditTrack& t) { t.type = "bed", t.spread = 0.5f; }, "spread", nullptr},
      {"spatial flag of a stage track", [](EditTrack& t) { t.type = "stage"; }, "spatial_enabled", false},
      {"no role", [](EditTrack&) {}, "stemsplit_role", nullptr},
      {"role", [](EditTrack& t) { t.role = "vocals"; }, "stemsplit_role", "vocals"},
      {"no routes", [](EditTrack&) {}, "mod_lfo_hz", nullptr},
      {"routes bring the rate", [](EditTrack& t) { t.modRoutes = {{"lfo", "x", 0.5f}}; }, "mod_lfo_hz", 0.2},
      {"not remixable", [](EditTrack& t) { t.volMin = 0.5f; }, "volume_range", nullptr},
      {"remixable", [](EditTrack& t) { t.remixable = true, t.volMin = 0.25f; }, "volume_range", {0.25, 1.0}},
      {"clip to the file's end", [](EditTrack& t) { t.duration = 10, t.trimStart = 2.5; }, "clip_len", 7.5},
      {"clip to the trim end", [](EditTrack& t) { t.duration = 10, t.trimStart = 2.5, t.trimEnd = 8.25; }, "clip_len",
       5.75},
      {"clip to the millisecond", [](EditTrack& t) { t.duration = 1.23456; }, "clip_len", 1.235},
      {"tempo in seconds", [](EditTrack& t) { t.bpmSource = "seconds"; }, "motion_sync_bpm", false},
      {"tempo of the stage", [](EditTrack&) {}, "motion_sync_bpm", true},
      {"no reactions", [](EditTrack&) {}, "triggers", nullptr},
      {"file under tracks", [](EditTrack&) {}, "filename", "tracks/a.wav"},
      {"float in its shortest text", [](EditTrack& t) { t.volume = 0.7f; }, "initial_volume", 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditTrack t = spatialObject();
    c.change(t);
    const json o = spatialTrackObject(t, false, nullptr);
    // Absence is checked with contains(), so a key that is present but holds null fails as well.
    if (c.value.is_null()) {
      EXPECT_FALSE(o.contains(c.key));
    } else {
      // ASSERT is needed before the lookup, because operator[] on a const json must not be used
      // with a missing key. A failure here ends the whole test, not just this case.
      ASSERT_TRUE(o.contains(c.key));
      EXPECT_EQ(o[c.key], c.value);
    }
  }
  // Without routes the rate is not kept: neither key is written, and it reads back at 0.2 Hz.
  EditTrack still = spatialObject();
  still.modLFOHz = 1.5f;
  const json stillObject = spatialTrackObject(still, false, nullptr);
  EXPECT_FALSE(stillObject.contains("mod_routes") || stillObject.contains("mod_lfo_hz"));
  EXPECT_EQ(readTrack(stillObject)->modLFOHz, 0.2f);
  EditTrack t = spatialObject();
  t.loopSeconds = 2.345;
  // Comparing the text shows that the value is rounded to two decimals before writing: 2.345
  // becomes 2.35, with no tail of binary digits.
  EXPECT_EQ(spatialTrackObject(t, false, nullptr)["motion"]["loop_seconds"].dump(), "2.35");
}

// Under the delivery form the motion keys change; a path track hands over its baked lanes.
TEST(ProjectSpatial, DeliveryForm) {
  // Only the presence of "path" is checked below, so the content of this object does not matter.
  const json path{{"tlvpath", 1}, {"name", "p"}};
  struct Case {
    const char* motionBy;
    bool patternOn;
    bool delivery;
    const char* writtenBy;
    bool motion;
    bool hasPath;
  };
  // Outside delivery the "motion" object is written even with the pattern off, and the path goes
  // along. In delivery the path is left out, and "motion" stays only when the pattern is on and
  // also drives the track. A track driven by a path is then declared as "automation".
  const Case cases[] = {
      {"pattern", true, false, "pattern", true, true},      {"automation", false, false, "automation", true, true},
      {"pattern", true, true, "pattern", true, false},      {"pattern", false, true, "pattern", false, false},
      {"path", true, true, "automation", false, false},     {"automation", true, true, "automation", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.motionBy) + (c.delivery ? " delivered" : ""));
    EditTrack t = spatialObject();
    t.motionBy = c.motionBy;
    t.patternOn = c.patternOn;
    // The path is passed in each case, so where it is missing from the output, the delivery flag
    // is the reason.
    const json o = spatialTrackObject(t, c.delivery, &path);
    EXPECT_EQ(o["motion_by"], c.writtenBy);
    EXPECT_EQ(o.contains("motion"), c.motion);
    EXPECT_EQ(o.contains("path"), c.hasPath);
  }

  EditTrack t = spatialObject();
  t.motionBy = "path";
  t.patternOn = true;
  // The x lane has points at 0 and 2 seconds, the other two only at 0, so the baked keyframes must
  // cover times at which some lanes have no point of their own.
  t.laneX = {{.time = 0, .value = 1}, {.time = 2, .value = -1}};
  t.laneY = t.laneZ = {{.time = 0, .value = 0}};
  // Without delivery the lanes of a path track are not handed out, and the result is empty.
  EXPECT_TRUE(spatialKeyframes(t, false).empty());
  // Delivery gives one keyframe for each of the two times. At 2 seconds x is -1, while y and z,
  // whose only point lies at 0, still give 0.
  const std::vector<EditKeyframe> baked = spatialKeyframes(t, true);
  ASSERT_EQ(baked.size(), 2u);
  EXPECT_EQ(baked[1].position, (TALVENPosition{-1, 0, 0}));
}

// The hand-written movements follow the layout of the rest of the file: keys
// sorted, two spaces per level, floats in their shortest text.
TEST(ProjectSpatial, DocumentText) {
  ProjectSpatialDocument document;
  document.members = {{"version", "1.5"}, {"bpm", 120.0}, {"tracks", json::array({{{"id", "trk_1"}}})}};
  // The second keyframe has neither position nor volume, which must leave those keys out instead
  // of writing null. The interpolation is given once per movement but is repeated in each
  // keyframe.
  document.movements = {{"trk_1", "linear", {{0.5, TALVENPosition{0.1f, 0, -1}, 0.8f, std::nullopt},
                                              {1, std::nullopt, std::nullopt, -2.0f}}}};
  // Compared as text, so indentation, key order and number form all count. "movements" is not
  // among the members and must be placed between "bpm" and "tracks". Whole numbers keep their
  // ".0", and 0.1f appears as 0.1.
  EXPECT_EQ(*spatialDocumentText(document), R"({
  "bpm": 120.0,
  "movements": [
    {
      "keyframes": [
        {
          "interpolation": "linear",
          "position": {
            "x": 0.1,
            "y": 0.0,
            "z": -1.0
          },
          "time": 0.5,
          "volume": 0.8
        },
        {
          "interpolation": "linear",
          "pitch_shift": -2.0,
          "time": 1.0
        }
      ],
      "track_id": "trk_1"
    }
  ],
  "tracks": [
    {
      "id": "trk_1"
    }
  ],
  "version": "1.5"
})");
  // With no movements the key is still written, as an empty array.
  document.movements.clear();
  // Sorts behind "version", so an added member has to land after the movements and the known keys.
  document.members["zz"] = json::object();
  EXPECT_EQ(json::parse(*spatialDocumentText(document)),
            (json{{"bpm", 120.0}, {"movements", json::array()}, {"tracks", document.members["tracks"]},
                  {"version", "1.5"}, {"zz", json::object()}}));

  std::string error;
  // JSON has no way to write NaN, so a time that is not a number must give no text and set the
  // error, not a broken document.
  document.movements = {{"trk_1", "smooth", {{std::nan(""), std::nullopt, 0.5f, std::nullopt}}}};
  EXPECT_FALSE(spatialDocumentText(document, &error));
  EXPECT_FALSE(error.empty());
  // Removes the NaN keyframe, so that only the title can make the next call fail.
  document.movements.clear();
  // A lone 0xFF byte is not valid UTF-8 and cannot go into a JSON string. The call must report
  // this with an empty result and not let an exception out. The error text is left from the call
  // before, so it is not checked again.
  document.members["title"] = "\xff";
  EXPECT_FALSE(spatialDocumentText(document, &error));
}

// Only a usable last path component names the track's file; anything else drops the track.
TEST(ProjectSpatial, FileNames) {
  struct Case {
    std::string filename;
    std::optional<std::string> file;
  };
  // Only the last component counts, so ".." in the middle of a path does no harm, and a leading
  // dot is fine as long as the name is not just "." or "..". The explicit length 7 keeps the zero
  // byte inside the string; without it the name would end after "a".
  const Case cases[] = {
      {"tracks/a.wav", "a.wav"},  {"a.wav", "a.wav"}, {"x/y/../b.m4a", "b.m4a"}, {"tracks/.hidden", ".hidden"},
      {"tracks/", std::nullopt},  {"", std::nullopt}, {"..", std::nullopt},      {"tracks/..", std::nullopt},
      {"tracks/.", std::nullopt}, {std::string("a\0b.wav", 7), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filename);
    EXPECT_EQ(spatialTrackFileName(c.filename), c.file);
    const std::optional<EditTrack> t = readTrack(with(minimal(), {{"filename", c.filename}}));
    // The reader has to agree with spatialTrackFileName: no usable name, no track.
    EXPECT_EQ(t.has_value(), c.file.has_value());
  }
  // Each of the four keys is tested twice, first missing and then as a number. Either way there is
  // no track, since these keys have no fallback.
  for (const char* required : {"id", "filename", "name", "type"}) {
    SCOPED_TRACE(required);
    json o = minimal();
    o.erase(required);
    EXPECT_FALSE(readTrack(o));
    o[required] = 5;
    EXPECT_FALSE(readTrack(o));
  }
}

// What reading gives for absent, mistyped and unfitting values.
TEST(ProjectSpatial, ReadingFallbacks) {
  const std::optional<EditTrack> bare = readTrack(minimal());
  ASSERT_TRUE(bare);
  EditTrack expected = spatialObject();
  // Taken from the result, so the comparison below leaves the id out.
  expected.id = bare->id;
  // Without "original_name" the track's name is used.
  expected.originalName = "A";
  expected.motionBy = "automation";  // neither "motion_by" nor "motion" nor a path
  // Compares the whole record, so each absent key must give the same value a fresh EditTrack has,
  // apart from the fields adjusted above.
  EXPECT_EQ(*bare, expected);

  // A value of the wrong type falls back on its own and does not drop the track. 1 and 0 are not
  // taken as booleans, and they are chosen against the fallbacks of "muted" and "enabled", so
  // converting them would show. 1e39 is a valid double but beyond the range of a float, which ends
  // near 3.4e38.
  const json object = with(minimal(), {{"initial_volume", true},
                                       {"spread", "0.5"},
                                       {"muted", 1},
                                       {"enabled", 0},
                                       {"focus_exp", 1e39},
                                       {"color", "#a1b2c3"},
                                       {"initial_position", {{"x", 2}, {"z", "3"}}},
                                       {"base_bpm", nullptr},
                                       {"volume_range", {0.5, 0.75, 1}},
                                       {"remixable", true},
                                       {"original_name", 3}});
  const EditTrack t = *readTrack(object);
  EXPECT_EQ(t.volume, 0.8f);
  EXPECT_EQ(t.spread, 0.0f);
  EXPECT_FALSE(t.muted);
  EXPECT_TRUE(t.enabled);
  EXPECT_EQ(t.focus, 0.0f);
  // Colors are brought to upper case on reading.
  EXPECT_EQ(t.color, "#A1B2C3");
  // Coordinates fall back one by one: x keeps its 2, while the missing y and the text in z become
  // 0.
  EXPECT_EQ((TALVENPosition{t.x, t.y, t.z}), (TALVENPosition{2, 0, 0}));
  EXPECT_EQ(t.ownBPM, 120.0);
  EXPECT_FALSE(t.remixable);  // three entries: ignored
  EXPECT_EQ(t.originalName, "A");

  struct RangeCase {
    const char* json;
    bool remixable;
    float volMin, volMax;
  };
  // An array of two entries turns remixable on by itself, and an explicit false turns it off but
  // keeps the limits. Entries that are not numbers fall back to 0 and 1, and "yes" is ignored
  // because it is not a boolean. An array of any other length leaves the track not remixable, even
  // when the key says true.
  for (const RangeCase& c : {RangeCase{R"({"volume_range": [0.25, 0.5]})", true, 0.25f, 0.5f},
                             RangeCase{R"({"volume_range": [0.25, 0.5], "remixable": false})", false, 0.25f, 0.5f},
                             RangeCase{R"({"volume_range": ["a", null], "remixable": "yes"})", true, 0, 1},
                             RangeCase{R"({"volume_range": [0.25], "remixable": true})", false, 0, 1}}) {
    SCOPED_TRACE(c.json);
    const EditTrack r = *readTrack(with(minimal(), json::parse(c.json)));
    EXPECT_EQ(r.remixable, c.remixable);
    EXPECT_EQ(r.volMin, c.volMin);
    EXPECT_EQ(r.volMax, c.volMax);
  }

  const EditTrack routed = *readTrack(with(minimal(), json::parse(R"({"mod_routes": [{"src": "lfo", "dst": "x",
      "amt": 0.5}, {"src": "lfo"}, 7, {"src": "lfo", "dst": "gain"}]})")));
  // Bad routes are dropped one at a time: the one without "dst" and the 7 go, the others keep
  // their order. A missing "amt" reads as 0.
  EXPECT_EQ(routed.modRoutes, (std::vector<TALVENModRouteDTO>{{"lfo", "x", 0.5f}, {"lfo", "gain", 0}}));
}

// How "motion_on", "motion_by", "motion", "path" and the x lane decide the track's motion.
TEST(ProjectSpatial, MotionRules) {
  // Two complete positions, so the x lane gets two points.
  const json twoX = json::parse(R"([{"time": 0, "position": {"x": 0, "y": 0, "z": 0}},
                                    {"time": 1, "position": {"x": 1, "y": 0, "z": 0}}])");
  // Holds a pointer to twoX, which must stay alive while the cases run.
  const std::map<std::string, const json*> moving{{"trk_1", &twoX}};
  struct Case {
    const char* what;
    const char* keys;
    bool lanes;
    bool pathParses;
    bool patternOn;
    const char* motionBy;
  };
  // An explicit "motion_on" or "motion_by" is kept, even against an x lane. Without them a path
  // that parses comes first, then an x lane, then a motion object. A path leaves patternOn false,
  // while a lane or a motion object sets it. A path that does not parse counts as absent, so the
  // motion object decides. The 1 in "motion_on" is no boolean and is ignored.
  const Case cases[] = {
      {"nothing", "{}", false, false, false, "automation"},
      {"a motion object", R"({"motion": {}})", false, false, true, "pattern"},
      {"a motion object and an x lane", R"({"motion": {}})", true, false, true, "automation"},
      {"a path", R"({"path": {}})", false, true, false, "path"},
      {"a path that does not parse", R"({"path": {}, "motion": {}})", false, false, true, "pattern"},
      {"motion off, kept", R"({"motion_on": false, "motion_by": "pattern", "motion": {}})", true, false, false,
       "pattern"},
      {"an x lane alone", "{}", true, false, true, "automation"},
      {"motion_on mistyped", R"({"motion_on": 1, "motion_by": "path"})", false, false, false, "path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int taken = 0;
    const auto takePath = [&](const std::string& trackId, const json&) {
      EXPECT_EQ(trackId, "trk_1");
      ++taken;
      // Stands in for parsing the path: the return value tells the reader whether to treat the
      // track as driven by it.
      return c.pathParses;
    };
    const EditTrack t = *readTrack(with(minimal(), json::parse(c.keys)), c.lanes ? moving : noMovements, takePath);
    EXPECT_EQ(t.patternOn, c.patternOn);
    EXPECT_EQ(t.motionBy, c.motionBy);
    // The callback runs exactly once when there is a path and never otherwise. The search includes
    // the colon, so "path" as the value of "motion_by" is not counted.
    EXPECT_EQ(taken, std::string(c.keys).find("\"path\":") != std::string::npos ? 1 : 0);
  }

  const EditTrack m = *readTrack(with(minimal(), json::parse(R"({"motion": {"pattern": "spiral", "beats": 8,
      "bpm_source": "own", "loop_seconds": "2", "params": {"radius": 0.5, "tilt_z": 30, "dir": "x"}}})")));
  EXPECT_EQ(m.patternID, "spiral");
  EXPECT_EQ(m.patternBeats, 8);
  EXPECT_EQ(m.bpmSource, "own");
  // "2" is text, not a number, so the fallback of 4 seconds applies.
  EXPECT_EQ(m.loopSeconds, 4.0);
  PatternParams params;
  params.radius = 0.5f;
  params.tiltZ = 30;
  // Only radius and tilt_z may differ from default parameters; "dir" must not change the result.
  EXPECT_EQ(m.patternParams, params);
}

// Keyframes become lane points with fresh ids, sorted by time; a partial position adds no position points.
TEST(ProjectSpatial, KeyframesToLanes) {
  // Out of time order on purpose. The third and fourth keyframes have no numeric time and the last
  // entry is no object, so these three add nothing. The second lacks z, which costs it only its
  // position; its volume and pitch still count.
  const json keyframes = json::parse(R"([
      {"time": 2, "interpolation": "linear", "position": {"x": 1, "y": 2, "z": 3}, "volume": 0.5},
      {"time": 1, "interpolation": "smooth", "position": {"x": 1, "y": 2}, "volume": 0.25, "pitch_shift": -1},
      {"position": {"x": 9, "y": 9, "z": 9}, "interpolation": "step"},
      {"time": "3", "volume": 1},
      {"time": 0.5, "pitch_shift": 2, "interpolation": 4},
      7])");
  const json movements = json::parse(R"({"movements": [{"track_id": "trk_1", "keyframes": "none"},
                                                       {"track_id": 3}, {"keyframes": []}]})");
  // Entries without a text id are skipped. An id whose keyframes are no array stays in the map
  // with a null pointer.
  auto byTrack = spatialMovements(movements);
  ASSERT_EQ(byTrack.size(), 1u);
  EXPECT_EQ(byTrack.at("trk_1"), nullptr);
  byTrack["trk_1"] = &keyframes;  // a later movement with the same id wins

  // Motion is switched off here, yet the lanes are still filled.
  const EditTrack t = *readTrack(with(minimal(), {{"motion_on", false}}), byTrack);
  // Leaves out the ids, which are made anew on each read and so cannot be compared with fixed
  // values.
  const auto points = [](const Lane& lane) {
    std::vector<std::pair<double, float>> out;
    for (const Breakpoint& b : lane) out.emplace_back(b.time, b.value);
    return out;
  };
  using Points = std::vector<std::pair<double, float>>;
  EXPECT_EQ(points(t.laneX), (Points{{2, 1}}));
  EXPECT_EQ(points(t.laneZ), (Points{{2, 3}}));
  // The file has the point at 2 first; the lane has it last.
  EXPECT_EQ(points(t.laneVol), (Points{{1, 0.25f}, {2, 0.5f}}));
  // "pitch_shift" goes to the Doppler lane.
  EXPECT_EQ(points(t.laneDoppler), (Points{{0.5, 2}, {1, -1}}));
  // Last in file order, not in time: the keyframe at 2 seconds says "linear" but stands before the
  // "smooth" one at 1 second. "step" has no time and 4 is no text, so neither counts.
  EXPECT_EQ(t.interpolation, "smooth");  // the last keyframe with a time and a text
  EXPECT_NE(t.laneVol[0].id, t.laneVol[1].id);
  EXPECT_TRUE(t.laneVol[0].id.starts_with("bp_"));
}

// A track written and read back keeps its fields, for each type.
TEST(ProjectSpatial, TrackRoundTrip) {
  // Values are chosen away from the fallbacks, because a field at its default would compare equal
  // even if it were never written.
  EditTrack full = spatialObject();
  full.originalName = "Voice";
  full.x = 0.25f, full.y = -0.5f, full.z = 1;
  full.volume = 0.6f;
  full.spread = 0.3f;
  full.focus = 2.5f;
  full.anchor = "C";
  full.muted = full.solo = full.ballMuted = full.ballSolo = true;
  full.enabled = false;
  full.dopplerMode = "real";
  full.dopplerIntensity = 2;
  full.patternID = "lissajous";
  full.patternParams.a = 5;
  full.patternParams.stretchY = 0.5f;
  full.patternBeats = 8;
  // Needed for reactive further down, which is written as false while motion is off.
  full.patternOn = true;
  full.motionBy = "pattern";
  full.modRoutes = {{"lfo", "x", 0.5f}, {"env", "gain", -0.25f}};
  full.role = "drums";
  full.modLFOHz = 1.5f;
  full.bpmSource = "own";
  full.ownBPM = 96;
  full.loopSeconds = 2.5;
  full.foldMono = true;
  full.group = "kit";
  full.startOffset = 1.5, full.trimStart = 0.25, full.trimEnd = 3;
  full.automationRef = "relative";
  full.bedLabel = "L";
  full.genreRole = "rhythm";
  full.essential = full.remixable = true;
  full.volMin = 0.1f, full.volMax = 0.9f;
  full.renderingAlgorithm = "sphericalHead";
  full.reactive = true;
  full.fadeIn = 0.5, full.fadeOut = 1;
  full.fadeInCurve = "exp", full.fadeOutCurve = "scurve";
  // Already upper case, since reading would change lower-case digits and break the comparison.
  full.color = "#FFAA00";
  full.locked = true;
  full.emoji = "🥁";
  full.defaultTrigger = "sensor.shake";
  full.triggers = {{"hit", TlvTriggerDef{.src = "app.hit", .every = 2}}};
  full.react = {TlvReactRule{"", "gain", 0.5f, "lin"}};
  full.actions = {{"hit", {{made<ActionStep>([](ActionStep& s) { s.cmd = "gain", s.amount = 0.5; })}}}};

  EditTrack bed = full;
  bed.type = "bed";
  EditTrack stage = full;
  stage.type = "stage";
  // Taken by value: after writing, original is turned step by step into what should come back.
  for (EditTrack original : {full, bed, stage}) {
    SCOPED_TRACE(original.type);
    const json o = spatialTrackObject(original, false, nullptr);
    EditTrack back = *readTrack(o);
    if (original.type == "bed") {
      // A bed sits at its speaker: none of the placement is written.
      original.x = original.y = original.z = 0;
      original.spread = 0;
      original.focus = 0;
      original.foldMono = false;
    }
    if (original.type != "spatial_object") {
      // Not written for other types: their fallbacks come back.
      original.dopplerMode = "off";
      original.dopplerIntensity = 1;
      original.role.clear();
      original.modRoutes.clear();
      original.modLFOHz = 0.2f;
    }
    EXPECT_EQ(back, original);
    // A reaction only survives with motion on.
    original.patternOn = false;
    // reactive is still set in original, so the false comes from the conversion and not from the
    // input.
    EXPECT_FALSE(readTrack(spatialTrackObject(original, false, nullptr))->reactive);
  }
}

}  // namespace project_spatial_test
