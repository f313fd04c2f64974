// The genre presets cell by cell, how a role resolves under them, and the user
// presets folder.
#include "project/dist_preset_library.h"
#include "project/edit_project.h"
#include "call_log.h"
#include "recording_context.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <sstream>

namespace dist_preset_test {
namespace {

// The genre table as the preset documentation writes it: per preset and role,
// the zone, then what differs from motion "static", speed 0.05, 0 dB and no
// routes ("src→dst amount"); "–" where the preset has no entry.
const char* const stemRoles[] = {"stem.vocals", "stem.drums", "stem.bass", "stem.other", "stem.sub", "stem.vocals.air"};
// The position in this list ties a role to its cell in Row::bed. ResolveUnderBuiltIns also builds
// its tracks in this order, so indices 3 and 4 there are the two side tracks.
const char* const bedRoles[] = {"lrms.mid", "lrms.l", "lrms.r", "lrms.side.l", "lrms.side.r"};

// The cells carry no role of their own: stems[r] belongs to stemRoles[r] and bed[r] to
// bedRoles[r], so a reordered role list needs its columns moved in every row.
struct Row {
  const char* id;
  const char* name;
  std::array<const char*, 6> stems;
  std::array<const char*, 5> bed;
};

// Rows stand in the order of builtInDistPresets(), because BuiltInsCellByCell pairs the two by
// index.
const Row table[] = {
    {"genre.pop", "Pop",
     {"front-center", "grounded, reactive, onset→y +0.15", "–", "wide", "–", "dome, orbit, speed 0.03"},
     {"front-center", "front-left", "front-right", "wide-l", "wide-r"}},
    {"genre.rock", "Rock", {"front-center", "grounded, reactive, onset→y +0.25", "–", "back-wide", "–", "–"},
     {"front-center", "front-left", "front-right", "wide-l, +1 dB", "wide-r, +1 dB"}},
    {"genre.hardrock", "Hard Rock",
     {"front-center", "grounded, reactive, +1 dB, onset→y +0.3", "center, +1 dB", "wide", "–", "–"},
     {"–", "front-left", "front-right", "wide-l, +2 dB", "wide-r, +2 dB"}},
    {"genre.metal", "Heavy Metal",
     {"front-center", "grounded, +1 dB", "center, +1 dB", "front-center, +1 dB", "sub, +1 dB", "–"},
     {"front-center", "front-left", "front-right", "front-left, -3 dB", "front-right, -3 dB"}},
    {"genre.60s", "60s / Beat", {"front-left", "front-right", "center", "wide-r", "–", "–"},
     {"front-center", "wide-l", "wide-r", "front-left, -3 dB", "front-right, -3 dB"}},
    {"genre.70s", "70s", {"front-center", "grounded", "–", "front-center, -1 dB", "–", "–"},
     {"front-center, +2 dB", "front-left", "front-right", "front-left, -2 dB", "front-right, -2 dB"}},
    {"genre.80s", "80s",
     {"front-center", "grounded, reactive, onset→y +0.2", "–", "dome", "–", "height-r, orbit, speed 0.04"},
     {"front-center", "wide-l", "wide-r", "height-l, drift, speed 0.03, +3 dB, lfo→z +0.12",
      "height-r, drift, speed 0.03, +3 dB, lfo→z -0.12"}},
    {"genre.90s", "90s", {"front-center", "grounded, +1 dB", "center, +1 dB", "wide", "–", "–"},
     {"front-center, +1 dB", "front-left", "front-right", "wide-l, -1 dB", "wide-r, -1 dB"}},
    {"genre.country", "Country", {"front-center", "grounded, -1 dB", "–", "wide", "–", "–"},
     {"front-center", "front-left", "front-right", "wide-l", "wide-r"}},
    {"genre.psychedelic", "Psychedelic",
     {"front-center, drift, speed 0.04, lfo→x +0.2", "–", "–", "wide, drift, lfo→x +0.4", "–",
      "dome, orbit, speed 0.06"},
     {"front-center, drift, speed 0.03, lfo→x +0.15", "front-left, drift, speed 0.04, lfo→x +0.2",
      "front-right, drift, speed 0.04, lfo→x -0.2", "wide-l, lfo→z +0.3", "wide-r, lfo→z -0.3"}},
    {"genre.atmosphere", "Atmosphere / Ambient",
     {"dome, drift, speed 0.02", "wide, drift, speed 0.015", "–", "back-wide, drift, speed 0.02, lfo→x +0.25", "–",
      "dome, orbit, speed 0.02"},
     {"dome, +3 dB", "wide-l, +2 dB", "wide-r, +2 dB", "height-l, drift, speed 0.02, +3 dB, lfo→z +0.15",
      "height-r, drift, speed 0.02, +3 dB, lfo→z -0.15"}},
    {"genre.chill", "Chill & Relax",
     {"front-center", "grounded, -1 dB", "–", "wide, -1 dB", "–", "dome, orbit, speed 0.012"},
     {"front-center", "front-left, -1 dB", "front-right, -1 dB", "wide-l, -2 dB", "wide-r, -2 dB"}},
    {"genre.rnb", "R&B / Soul", {"front-center", "grounded", "center, +1 dB", "wide", "–", "dome, orbit, speed 0.02"},
     {"front-center", "front-left", "front-right", "wide-l", "wide-r"}},
};

// Callers pass text that still has its surroundings, such as "+1 dB" with the unit or " +0.15"
// with the leading blank.
float number(const std::string& text) { return static_cast<float>(testenv::numberIn(text)); }

// One cell of the table as a placement; none for "–".
std::optional<TALVENPlacement> cell(const std::string& text) {
  // No placement means the role stays out of the expected map, so a preset that does carry an
  // entry for it fails the size check.
  if (text == "–") return std::nullopt;
  // A cell names only what differs, so the rest comes from the defaults of TALVENPlacement.
  // "wide-l, +1 dB" sets the zone and gainDB 1 and leaves motion, speed and routes untouched.
  TALVENPlacement p;
  std::istringstream parts(text);
  std::string part;
  // The zone is always the first field; a cell without a comma is a zone alone and the loop below
  // never runs.
  std::getline(parts, p.zone, ',');
  while (std::getline(parts, part, ',')) {
    // The blank after the comma has to go first, or "speed " would not match at the start and a
    // route's source would begin with a blank.
    part.erase(0, part.find_first_not_of(' '));
    if (part.starts_with("speed ")) {
      p.speed = number(part.substr(6));
    } else if (part.ends_with(" dB")) {
      // The number parser gets the whole part, sign and unit included.
      p.gainDB = number(part);
    } else if (const size_t arrow = part.find("→"); arrow != std::string::npos) {
      // The arrow takes three bytes in UTF-8, hence the 3. In "onset→y +0.15" the arrow is at 5
      // and the blank at 9, so the source is "onset", the target is the one byte at 8, "y", and
      // the amount is read from " +0.15".
      const size_t blank = part.find(' ');
      p.mod.push_back({part.substr(0, arrow), part.substr(arrow + 3, blank - arrow - 3), number(part.substr(blank))});
    } else {
      // Whatever matches no other form is taken as the motion, so a misspelt part in the table
      // shows up as a motion mismatch.
      p.motion = part;
    }
  }
  return p;
}

std::string userFolder() { return distPresetsFolder().toStdString(); }

// The assertion ends only this helper, not the calling test. An existing file of the same name is
// replaced.
void writeUser(const std::string& name, const std::string& text) {
  QFile file(QString::fromStdString(userFolder() + "/" + name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

// Keeps order and duplicates, since UserFolder checks both.
std::vector<std::string> ids(const std::vector<TALVENDistPreset>& presets) {
  std::vector<std::string> out;
  for (const TALVENDistPreset& p : presets) out.push_back(p.id);
  return out;
}

}  // namespace

TEST(RolePresets, BuiltInsCellByCell) {
  const std::vector<TALVENDistPreset>& presets = builtInDistPresets();
  // Repeated calls must return the same object, not an equal copy.
  EXPECT_EQ(&presets, &builtInDistPresets());
  // Fatal on a mismatch, because the loop indexes the table by preset position.
  ASSERT_EQ(presets.size(), std::size(table));
  for (size_t i = 0; i < presets.size(); ++i) {
    const TALVENDistPreset& p = presets[i];
    const Row& row = table[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(p.id, row.id);
    EXPECT_EQ(p.name, row.name);
    EXPECT_EQ(p.kind, "genre");
    std::map<std::string, TALVENPlacement> want;
    for (size_t r = 0; r < 6; ++r)
      if (auto c = cell(row.stems[r])) want[stemRoles[r]] = *c;
    for (size_t r = 0; r < 5; ++r)
      if (auto c = cell(row.bed[r])) want[bedRoles[r]] = *c;
    // Each wanted role must be there with an equal placement; together with the size check after
    // the loop this also rules out extra roles, while a failure still names its role.
    for (const auto& [role, placement] : want) {
      SCOPED_TRACE(role);
      ASSERT_TRUE(p.roles.contains(role));
      EXPECT_EQ(p.roles.at(role), placement);
    }
    EXPECT_EQ(p.roles.size(), want.size());
  }
}

TEST(RolePresets, ResolveUnderBuiltIns) {
  // Returns a copy of the preset, and throws on an unknown id so that a typing error cannot pass
  // as an empty preset.
  const auto genre = [](const std::string& id) {
    for (const TALVENDistPreset& p : builtInDistPresets())
      if (p.id == id) return p;
    throw std::runtime_error(id);
  };
  struct Case {
    const char* preset;
    const char* role;
    const char* zone;
    float gainDB;
  };
  // Four of these have no entry in their preset: stem.bass and stem.kazoo under rock, lrms.mid
  // under hard rock and stem.sub under pop. They show that the fallback depends on the role, as
  // lrms.mid gets front-center and the others center.
  const Case cases[] = {{"genre.rock", "stem.bass", "center", 0},
                        {"genre.rock", "lrms.l", "front-left", 0},
                        {"genre.rock", "lrms.side.l", "wide-l", 1},
                        {"genre.rock", "stem.kazoo", "center", 0},
                        {"genre.hardrock", "lrms.mid", "front-center", 0},
                        {"genre.pop", "stem.sub", "center", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.role);
    const TALVENPlacement p = genre(c.preset).resolvePlacement(c.role);
    EXPECT_EQ(p.zone, c.zone);
    EXPECT_EQ(p.gainDB, c.gainDB);
    EXPECT_EQ(p.motion, "static");
    EXPECT_EQ(p.speed, 0.05f);
  }

  // The side tracks under "genre.80s": +3 dB on the bed's −9 dB, and their routes.
  std::vector<EditTrack> tracks;
  for (const char* role : bedRoles) {
    EditTrack t;
    t.id = t.name = role;
    t.type = "spatial_object";
    t.role = role;
    tracks.push_back(t);
  }
  RecordedProject f(tracks);
  f.p().applyLiftPreset(genre("genre.80s"));
  // The gains add in decibels before conversion: -9 + 3 = -6 dB, which is a factor of about 0.501.
  // The cap at 1 does not bite here.
  const float sideVolume = std::min(std::pow(10.0f, (-9.0f + 3.0f) / 20.0f), 1.0f);
  EXPECT_FLOAT_EQ(f.at(3).volume, sideVolume);
  EXPECT_FLOAT_EQ(f.at(4).volume, sideVolume);
  // The two sides carry the same route with opposite signs, so a mix-up of left and right would
  // show.
  EXPECT_EQ(f.at(3).modRoutes, (std::vector<TALVENModRouteDTO>{{"lfo", "z", 0.12f}}));
  EXPECT_EQ(f.at(4).modRoutes, (std::vector<TALVENModRouteDTO>{{"lfo", "z", -0.12f}}));
  // This track started without a height; the value comes from applying the preset, whose zone for
  // the left side is height-l.
  EXPECT_EQ(f.at(3).y, 0.9f);
}

TEST(RolePresets, UserFolder) {
  EXPECT_TRUE(userFolder().ends_with("/TALVEN Studio/presets"));
  EXPECT_TRUE(QDir(QString::fromStdString(userFolder())).exists());
  // This preset is complete, yet the list expected below lacks it: the upper-case extension keeps
  // it out.
  writeUser("capitals.JSON", R"({"id": "user.caps", "name": "C", "kind": "k", "roles": {}})");
  // Takes the id of a built-in, which must win: the id is listed once and the first name stays
  // "Pop".
  writeUser("pop.json", R"({"id": "genre.pop", "name": "Mine", "kind": "genre", "roles": {}})");
  // An empty placement is valid and yields all defaults, and the unknown key "extra" does not
  // cause rejection.
  writeUser("defaults.json", R"({"id": "user.defaults", "name": "D", "kind": "user", "roles": {"stem.bass": {}},
                                 "extra": 1})");
  // Repeats an id from another user file; unlike a clash with a built-in, both stay listed.
  writeUser("twin.json", R"({"id": "user.defaults", "name": "D2", "kind": "user", "roles": {}})");
  // The value 1e39 is valid JSON but exceeds the largest float, about 3.4e38.
  writeUser("routes.json", R"({"id": "user.routes", "name": "R", "kind": "user", "roles": {"stem.other":
      {"zone": "dome", "motion": "drift", "speed": 0.5, "gainDB": -2, "mod": [{"src": "lfo", "dst": "x", "amt": 0.1}]},
      "stem.sub": {"speed": 1e39}}})");
  // Each text has one defect: no kind, a route without its amount, a string or a boolean where a
  // number belongs, a list for roles, or no JSON at all. Hashing the text gives each its own file
  // name.
  for (const char* broken : {R"({"id": "user.nokind", "name": "N", "roles": {}})",
                             R"({"id": "user.route", "name": "N", "kind": "k", "roles": {"a": {"mod": [{"src": "lfo", "dst": "x"}]}}})",
                             R"({"id": "user.type", "name": "N", "kind": "k", "roles": {"a": {"gainDB": "3"}}})",
                             R"({"id": "user.flag", "name": "N", "kind": "k", "roles": {"a": {"speed": true}}})",
                             R"({"id": "user.list", "name": "N", "kind": "k", "roles": []})", "not json"})
    writeUser(std::string("broken-") + std::to_string(std::hash<std::string>{}(broken)) + ".json", broken);
  // A folder whose name ends like a preset file must not produce an entry.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(userFolder() + "/folder.json")));

  const std::vector<TALVENDistPreset> all = allDistPresets();
  const std::vector<std::string> listed = ids(all);
  // Fatal, because the iterator arithmetic below needs at least the 13 built-ins.
  ASSERT_GE(all.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 13), ids(builtInDistPresets()));
  std::vector<std::string> users(listed.begin() + 13, listed.end());
  // Sorted so that the check does not depend on the order in which the user files are listed.
  std::sort(users.begin(), users.end());
  EXPECT_EQ(users, (std::vector<std::string>{"user.defaults", "user.defaults", "user.routes"}));
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "genre.pop"), 1);
  EXPECT_EQ(all.front().name, "Pop");

  // Two presets share the id user.defaults, so the name decides which one is meant.
  const auto user = [&](const std::string& id) {
    return *std::find_if(all.begin(), all.end(), [&](const TALVENDistPreset& p) { return p.id == id && p.name != "D2"; });
  };
  EXPECT_EQ(user("user.defaults").roles.at("stem.bass"), TALVENPlacement{});
  EXPECT_EQ(user("user.routes").roles.at("stem.other"),
            (TALVENPlacement{"dome", "drift", 0.5f, -2, {{"lfo", "x", 0.1f}}}));
  EXPECT_EQ(user("user.routes").roles.at("stem.sub").speed, 0.05f);  // beyond float range: as if missing

  // Read anew on every call.
  writeUser("late.json", R"({"id": "user.late", "name": "L", "kind": "user", "roles": {}})");
  EXPECT_EQ(allDistPresets().size(), all.size() + 1);
}

}  // namespace dist_preset_test
