// The AIW project files: the documents read back, every object's keys sorted
// as jq sees them, the motion candidate's strict limits and the failures that
// only log.
#include "import/aiw_project.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace aiw_project_test {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Clears what an earlier run left, so the exists checks and the bytes read back belong to this
// run. The returned path does not exist yet, which also lets the blocked case put a plain file in
// its place.
std::string freshFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder("aiw/" + name);
  fs::remove_all(path);
  return path;  // writeAIWProject makes it
}

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string.
std::string text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file as JSON after jq found it valid with the keys of every object in order.
json judged(const std::string& path) {
  // With -e, jq fails on broken JSON and also on a document that is just null or false. The path
  // stands in single quotes, so it must hold none itself.
  EXPECT_EQ(testenv::run("jq -e . '" + path + "' > /dev/null"), 0) << path;
  // The order has to be checked on the file itself: nlohmann::json sorts keys as it parses, so the
  // parsed value would hide a wrong order.
  EXPECT_EQ(testenv::commandOutput("jq '[.. | objects | keys_unsorted == keys] | all' '" + path + "'"), "true\n")
      << path;
  // Parsing without exceptions turns broken text into a discarded value, so a comparison with the
  // expected document fails instead of throwing.
  return json::parse(text(path), nullptr, false);
}

// Only the values the tests vary are parameters. Of the fixed ones, -18.5 and 1234.5 are exact in
// binary but 0.1 is not, so width also shows how a float is written.
TLVStemFeatures features(float activity, float onsetRate, float relLoud, float durationSec = 1) {
  TLVStemFeatures f;
  f.activity = activity;
  f.onsetRate = onsetRate;
  f.relLoud = relLoud;
  f.durationSec = durationSec;
  f.rmsDB = -18.5f;
  f.centroidHz = 1234.5f;
  f.width = 0.1f;
  return f;
}

TEST(AIWProject, DocumentsOfTheRows) {
  LogCapture log(TALVENLogLevel::info);
  // Neither level below the fresh folder exists, so the writer has to make the parents too.
  const std::string dir = freshFolder("rows") + "/deep/er";
  // One row for each shape: no features and no trajectory, a single key, and two keys. The last is
  // also excluded, yet it is expected in all three documents. The fifth value of a key, -3 in the
  // first key of Fly, appears in none of them.
  const std::vector<TLVADMClass> rows = {
      {.name = "L", .url = "/t/L.wav", .x = -0.5f, .y = 0, .z = 0.866f, .kind = "bed", .category = "Bed"},
      {.name = "Still", .x = 0.3f, .trajectory = {{0, 0.3f, 0, 0, 0}}, .kind = "object", .category = "Object",
       .features = features(0.3f, 2.0f, 0.5f, 12.25f)},
      {.name = "Fly",
       .trajectory = {{0, 0, 0, 1, -3}, {2.5, 1, 0.5f, -1, 0}},
       .kind = "object",
       .category = "Vocals",
       .features = features(0.9f, 0, 1, 30.5f),
       .excluded = true},
  };
  writeAIWProject(rows, dir, "concert.wav");
  // The sizes come from the files on disk, so each logged byte count must match what was really
  // written, in this order.
  EXPECT_EQ(log.startingWith("📝 AIW"),
            (std::vector<std::string>{"📝 AIW → manifest.json (" + std::to_string(fs::file_size(dir + "/manifest.json")) +
                                          " bytes)",
                                      "📝 AIW → spatial.json (" + std::to_string(fs::file_size(dir + "/spatial.json")) +
                                          " bytes)",
                                      "📝 AIW → aiw_meta.json (" +
                                          std::to_string(fs::file_size(dir + "/aiw_meta.json")) + " bytes)"}));

  // The duration 30.5 is the larger of 12.25 and 30.5; the row without features adds none.
  EXPECT_EQ(judged(dir + "/manifest.json"),
            json::parse(R"j({"tlv_version": "1.0", "generator": "TALVEN Studio (AIW)",
                            "package": {"title": "concert.wav", "duration": 30.5, "fps": 25},
                            "audio": {"codec": "wav", "sample_rate": 48000, "channels_per_track": 1,
                                      "total_tracks": 3}})j"));
  // Still has one key and gets no movement; that takes more than one. Fly keeps the row's own
  // position 0, 0, 0 although its first key is at z 1.
  EXPECT_EQ(judged(dir + "/spatial.json"), json::parse(R"j({"version": "1.5", "bpm": 120.0,
      "tracks": [
        {"name": "L", "type": "spatial_object", "category": "Bed", "initial_position": {"x": -0.5, "y": 0, "z": 0.866}},
        {"name": "Still", "type": "spatial_object", "category": "Object", "initial_position": {"x": 0.3, "y": 0, "z": 0}},
        {"name": "Fly", "type": "spatial_object", "category": "Vocals", "initial_position": {"x": 0, "y": 0, "z": 0}}],
      "movements": [{"name": "Fly", "keyframes": [
        {"time": 0, "position": {"x": 0, "y": 0, "z": 1}},
        {"time": 2.5, "position": {"x": 1, "y": 0.5, "z": -1}}]}]})j"));
  const json meta = judged(dir + "/aiw_meta.json");
  // Still is a candidate with activity 0.3, onset rate 2.0 and relative loudness 0.5. Fly misses
  // with 0.9, 0 and 1.
  EXPECT_EQ(meta, json::parse(R"j({"version": "1.0", "objects": [
      {"name": "L", "kind": "bed", "category": "Bed", "has_motion": false, "keyframes": 0,
       "position": {"x": -0.5, "y": 0, "z": 0.866}},
      {"name": "Still", "kind": "object", "category": "Object", "has_motion": false, "keyframes": 1,
       "position": {"x": 0.3, "y": 0, "z": 0},
       "analysis": {"activity": 0.3, "rms_db": -18.5, "centroid_hz": 1234.5, "onset_rate": 2.0, "width": 0.1,
                    "motion_candidate": true}},
      {"name": "Fly", "kind": "object", "category": "Vocals", "has_motion": true, "keyframes": 2,
       "position": {"x": 0, "y": 0, "z": 0},
       "analysis": {"activity": 0.9, "rms_db": -18.5, "centroid_hz": 1234.5, "onset_rate": 0, "width": 0.1,
                    "motion_candidate": false}}]})j"));
  // 32-bit values are written as their shortest text, not as the double they widen to.
  EXPECT_NE(text(dir + "/aiw_meta.json").find("\"activity\": 0.3,"), std::string::npos);
  // Checked as text because parsed numbers compare by value: 120 and 120.0 would be equal above.
  EXPECT_NE(text(dir + "/spatial.json").find("\"bpm\": 120.0,"), std::string::npos);
}

TEST(AIWProject, EmptyListGivesEmptyArrays) {
  const std::string dir = freshFolder("empty");
  writeAIWProject({}, dir, "none.wav");
  const json manifest = judged(dir + "/manifest.json");
  EXPECT_EQ(manifest["audio"]["total_tracks"], 0);
  EXPECT_EQ(manifest["package"]["duration"], 0);
  const json spatial = judged(dir + "/spatial.json");
  // An empty list must still be written as [], not as null or a missing key.
  EXPECT_EQ(spatial["tracks"], json::array());
  EXPECT_EQ(spatial["movements"], json::array());
  EXPECT_EQ(judged(dir + "/aiw_meta.json")["objects"], json::array());
}

// Strict limits; a value that is not a number is no candidate.
TEST(AIWProject, MotionCandidateLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float activity, onsetRate, relLoud;
    bool candidate;
  };
  // The first case passes, and each later one moves a single value onto a limit or to NaN. The
  // limits have to be compared as floats: 1.2f widens to about 1.20000005 and 0.7f to about
  // 0.69999999, so against the doubles 1.2 and 0.7 both cases would wrongly pass.
  const Case cases[] = {
      {0.3f, 2.0f, 0.5f, true}, {0.02f, 2.0f, 0.5f, false}, {0.55f, 2.0f, 0.5f, false},
      {0.3f, 1.2f, 0.5f, false}, {0.3f, 2.0f, 0.7f, false}, {nan, 2.0f, 0.5f, false},
      {0.3f, nan, 0.5f, false}, {0.3f, 2.0f, nan, false},
  };
  for (const Case& c : cases) {
    const json entry = aiwObjectEntry({.name = "x", .kind = "object", .features = features(c.activity, c.onsetRate, c.relLoud)});
    EXPECT_EQ(entry["analysis"]["motion_candidate"], c.candidate) << c.activity << " " << c.onsetRate << " " << c.relLoud;
  }
  // Without features the whole analysis key is absent, not filled with zeros.
  EXPECT_FALSE(aiwObjectEntry({.name = "x"}).contains("analysis"));
}

// A value that cannot be written keeps its file out; an unwritable folder only logs.
TEST(AIWProject, FailuresOnlyLog) {
  LogCapture log(TALVENLogLevel::info);
  const std::string dir = freshFolder("nan");
  // JSON has no NaN. Activity is written only to aiw_meta.json, so the other two documents of the
  // same call are still expected.
  TLVADMClass row{.name = "Bad", .kind = "object", .features = features(std::nanf(""), 2, 0.5f)};
  writeAIWProject({row}, dir, "bad.wav");
  EXPECT_TRUE(fs::exists(dir + "/manifest.json"));
  EXPECT_TRUE(fs::exists(dir + "/spatial.json"));
  EXPECT_FALSE(fs::exists(dir + "/aiw_meta.json"));
  const auto lines = log.startingWith("📝 AIW");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "📝 AIW JSON FAIL: aiw_meta.json");

  // A plain file where a parent folder should be: nothing can be made below it.
  const std::string blocked = freshFolder("blocked");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // writer runs.
  std::ofstream(blocked) << "a file";
  log.finish();
  LogCapture blockedLog(TALVENLogLevel::info);
  writeAIWProject({}, blocked + "/aiw", "x.wav");
  // The arrow in the prefix leaves out the JSON FAIL lines.
  const auto infos = blockedLog.startingWith("📝 AIW → ");
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_TRUE(infos[0].starts_with("📝 AIW → manifest.json ("));
  EXPECT_TRUE(infos[2].starts_with("📝 AIW → aiw_meta.json ("));
  // The file in the way must be neither replaced nor changed.
  EXPECT_EQ(text(blocked), "a file");
}

}  // namespace

}  // namespace aiw_project_test
