// The thirteen genre presets. A role a preset leaves out resolves through the
// role catalogue (its zone at 0 dB).
#include "project/dist_preset_library.h"

// Each cell names only what differs from a placement's defaults (no routes
// among them), the way the table reads.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Placement = TALVENPlacement;

// The values fill the preset in the order its fields are declared (id, name, kind, roles), so
// reordering those fields would put text in the wrong place without an error. The map is taken by
// value and moved on.
TALVENDistPreset genre(const char* id, const char* name, std::map<std::string, TALVENPlacement> roles) {
  return {id, name, "genre", std::move(roles)};
}

// The L/R/M/S bed most presets share: mid ahead, left and right at the front
// corners, the sides wide.
std::map<std::string, TALVENPlacement> plainBed(float sideGainDB) {
  // The gain reaches the two side roles only: plainBed(2) puts both sides at 2 dB while mid, left
  // and right stay at 0. Designated initialisers must keep the field order of TALVENPlacement,
  // here zone before gainDB.
  return {{"lrms.mid", {.zone = "front-center"}},
          {"lrms.l", {.zone = "front-left"}},
          {"lrms.r", {.zone = "front-right"}},
          {"lrms.side.l", {.zone = "wide-l", .gainDB = sideGainDB}},
          {"lrms.side.r", {.zone = "wide-r", .gainDB = sideGainDB}}};
}

// Lays a preset's stem placements over a bed. Both maps are copies owned by the call, so they can
// be emptied freely.
std::map<std::string, TALVENPlacement> with(std::map<std::string, TALVENPlacement> bed,
                                            std::map<std::string, TALVENPlacement> stems) {
  // merge moves over only the keys the target lacks, so a role present in both keeps its stem
  // entry. Merging the other way round would let the bed win.
  stems.merge(bed);
  return stems;
}

// Presets that fit a shared bed go through with(); those with a bed of their own spell out every
// lrms role. Where a shared bed needs one more change, a lambda called on the spot edits the map
// before genre() takes it.
std::vector<TALVENDistPreset> makeBuiltIns() {
  const Placement drumsReactive = {.zone = "grounded", .motion = "reactive"};
  // Works on a copy of the base, so one preset's amount and gain can't leak into the next.
  // onsetDrums(0.3f, 1) gives grounded, reactive, 1 dB and one onset route to y of 0.3, with the
  // speed left at its default 0.05.
  const auto onsetDrums = [&](float amt, float gainDB = 0) {
    Placement p = drumsReactive;
    p.gainDB = gainDB;
    // The outer braces are the route list, the inner ones its single route.
    p.mod = {{"onset", "y", amt}};
    return p;
  };
  const auto airOrbit = [](const char* zone, float speed) { return Placement{.zone = zone, .motion = "orbit", .speed = speed}; };
  // Always adds 3 dB. The callers pass the left and right side opposite signs, such as 0.12 and
  // -0.12, so the same lfo source pushes the two in opposite z directions.
  const auto heightDrift = [](const char* zone, float speed, float lfoZ) {
    return Placement{.zone = zone, .motion = "drift", .speed = speed, .gainDB = 3, .mod = {{"lfo", "z", lfoZ}}};
  };
  // An entry replaces the catalogue's answer as a whole: one that names only a gain would land in
  // "center", not in the role's catalogue zone. That is why entries that just change a level still
  // name their zone.
  return {
      genre("genre.pop", "Pop",
            with(plainBed(0), {{"stem.vocals", {.zone = "front-center"}},
                               {"stem.drums", onsetDrums(0.15f)},
                               {"stem.other", {.zone = "wide"}},
                               {"stem.vocals.air", airOrbit("dome", 0.03f)}})),
      genre("genre.rock", "Rock",
            with(plainBed(1), {{"stem.vocals", {.zone = "front-center"}},
                               {"stem.drums", onsetDrums(0.25f)},
                               {"stem.other", {.zone = "back-wide"}}})),
      genre("genre.hardrock", "Hard Rock", [&] {
        std::map<std::string, TALVENPlacement> roles =
            with(plainBed(2), {{"stem.vocals", {.zone = "front-center"}},
                               {"stem.drums", onsetDrums(0.3f, 1)},
                               {"stem.bass", {.zone = "center", .gainDB = 1}},
                               {"stem.other", {.zone = "wide"}}});
        // Erasing the entry doesn't mute the role. resolvePlacement then finds no placement of the
        // preset's own and falls back to the catalogue zone at 0 dB instead of "front-center".
        roles.erase("lrms.mid");
        return roles;
      }()),
      genre("genre.metal", "Heavy Metal",
            {{"stem.vocals", {.zone = "front-center"}},
             {"stem.drums", {.zone = "grounded", .gainDB = 1}},
             {"stem.bass", {.zone = "center", .gainDB = 1}},
             {"stem.other", {.zone = "front-center", .gainDB = 1}},
             {"stem.sub", {.zone = "sub", .gainDB = 1}},
             {"lrms.mid", {.zone = "front-center"}},
             {"lrms.l", {.zone = "front-left"}},
             {"lrms.r", {.zone = "front-right"}},
             {"lrms.side.l", {.zone = "front-left", .gainDB = -3}},
             {"lrms.side.r", {.zone = "front-right", .gainDB = -3}}}),
      genre("genre.60s", "60s / Beat",
            {{"stem.vocals", {.zone = "front-left"}},
             {"stem.drums", {.zone = "front-right"}},
             {"stem.bass", {.zone = "center"}},
             {"stem.other", {.zone = "wide-r"}},
             {"lrms.mid", {.zone = "front-center"}},
             {"lrms.l", {.zone = "wide-l"}},
             {"lrms.r", {.zone = "wide-r"}},
             {"lrms.side.l", {.zone = "front-left", .gainDB = -3}},
             {"lrms.side.r", {.zone = "front-right", .gainDB = -3}}}),
      genre("genre.70s", "70s",
            {{"stem.vocals", {.zone = "front-center"}},
             {"stem.drums", {.zone = "grounded"}},
             {"stem.other", {.zone = "front-center", .gainDB = -1}},
             {"lrms.mid", {.zone = "front-center", .gainDB = 2}},
             {"lrms.l", {.zone = "front-left"}},
             {"lrms.r", {.zone = "front-right"}},
             {"lrms.side.l", {.zone = "front-left", .gainDB = -2}},
             {"lrms.side.r", {.zone = "front-right", .gainDB = -2}}}),
      genre("genre.80s", "80s",
            {{"stem.vocals", {.zone = "front-center"}},
             {"stem.drums", onsetDrums(0.2f)},
             {"stem.other", {.zone = "dome"}},
             {"stem.vocals.air", airOrbit("height-r", 0.04f)},
             {"lrms.mid", {.zone = "front-center"}},
             {"lrms.l", {.zone = "wide-l"}},
             {"lrms.r", {.zone = "wide-r"}},
             {"lrms.side.l", heightDrift("height-l", 0.03f, 0.12f)},
             {"lrms.side.r", heightDrift("height-r", 0.03f, -0.12f)}}),
      genre("genre.90s", "90s", [&] {
        std::map<std::string, TALVENPlacement> roles =
            with(plainBed(-1), {{"stem.vocals", {.zone = "front-center"}},
                                {"stem.drums", {.zone = "grounded", .gainDB = 1}},
                                {"stem.bass", {.zone = "center", .gainDB = 1}},
                                {"stem.other", {.zone = "wide"}}});
        // plainBed has already put this key in, so only the gain changes, from 0 to 1, and the
        // zone stays "front-center". With a mistyped id, operator[] would quietly add a new
        // placement in "center".
        roles["lrms.mid"].gainDB = 1;
        return roles;
      }()),
      genre("genre.country", "Country",
            with(plainBed(0), {{"stem.vocals", {.zone = "front-center"}},
                               {"stem.drums", {.zone = "grounded", .gainDB = -1}},
                               {"stem.other", {.zone = "wide"}}})),
      genre("genre.psychedelic", "Psychedelic",
            {{"stem.vocals", {.zone = "front-center", .motion = "drift", .speed = 0.04f, .mod = {{"lfo", "x", 0.2f}}}},
             {"stem.other", {.zone = "wide", .motion = "drift", .mod = {{"lfo", "x", 0.4f}}}},
             {"stem.vocals.air", airOrbit("dome", 0.06f)},
             {"lrms.mid", {.zone = "front-center", .motion = "drift", .speed = 0.03f, .mod = {{"lfo", "x", 0.15f}}}},
             {"lrms.l", {.zone = "front-left", .motion = "drift", .speed = 0.04f, .mod = {{"lfo", "x", 0.2f}}}},
             {"lrms.r", {.zone = "front-right", .motion = "drift", .speed = 0.04f, .mod = {{"lfo", "x", -0.2f}}}},
             {"lrms.side.l", {.zone = "wide-l", .mod = {{"lfo", "z", 0.3f}}}},
             {"lrms.side.r", {.zone = "wide-r", .mod = {{"lfo", "z", -0.3f}}}}}),
      genre("genre.atmosphere", "Atmosphere / Ambient",
            {{"stem.vocals", {.zone = "dome", .motion = "drift", .speed = 0.02f}},
             {"stem.drums", {.zone = "wide", .motion = "drift", .speed = 0.015f}},
             {"stem.other", {.zone = "back-wide", .motion = "drift", .speed = 0.02f, .mod = {{"lfo", "x", 0.25f}}}},
             {"stem.vocals.air", airOrbit("dome", 0.02f)},
             {"lrms.mid", {.zone = "dome", .gainDB = 3}},
             {"lrms.l", {.zone = "wide-l", .gainDB = 2}},
             {"lrms.r", {.zone = "wide-r", .gainDB = 2}},
             {"lrms.side.l", heightDrift("height-l", 0.02f, 0.15f)},
             {"lrms.side.r", heightDrift("height-r", 0.02f, -0.15f)}}),
      genre("genre.chill", "Chill & Relax", [&] {
        std::map<std::string, TALVENPlacement> roles =
            with(plainBed(-2), {{"stem.vocals", {.zone = "front-center"}},
                                {"stem.drums", {.zone = "grounded", .gainDB = -1}},
                                {"stem.other", {.zone = "wide", .gainDB = -1}},
                                {"stem.vocals.air", airOrbit("dome", 0.012f)}});
        // Steps the bed down outwards: mid stays at 0 dB, left and right go to -1, and the sides
        // have -2 from plainBed.
        roles["lrms.l"].gainDB = roles["lrms.r"].gainDB = -1;
        return roles;
      }()),
      genre("genre.rnb", "R&B / Soul",
            with(plainBed(0), {{"stem.vocals", {.zone = "front-center"}},
                               {"stem.drums", {.zone = "grounded"}},
                               {"stem.bass", {.zone = "center", .gainDB = 1}},
                               {"stem.other", {.zone = "wide"}},
                               {"stem.vocals.air", airOrbit("dome", 0.02f)}})),
  };
}

}  // namespace

const std::vector<TALVENDistPreset>& builtInDistPresets() {
  // Built once, on the first call, even when several threads arrive together. Later calls return
  // the same constant list, so references into it hold until static objects are destroyed at exit.
  static const std::vector<TALVENDistPreset> presets = makeBuiltIns();
  return presets;
}
