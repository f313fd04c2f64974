#pragma once
// A role distribution preset: for each stem role id, where a stem of that role
// goes in the room, how it moves, its level against the role's catalogue level
// and its modulation routes. Plain values and a pure lookup; any thread. The
// thirteen genre presets are built in; further presets are read from JSON files
// in the user's presets folder, which the program never writes into.
#include "project/mod_route.h"

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TALVENPlacement {
  std::string zone = "center";    // a placement zone name
  std::string motion = "static";  // "static", "reactive", "orbit", "drift"
  float speed = 0.05f;            // motion speed
  float gainDB = 0;               // added to the role's catalogue level
  std::vector<TALVENModRouteDTO> mod;
  friend bool operator==(const TALVENPlacement&, const TALVENPlacement&) = default;
};

struct TALVENDistPreset {
  std::string id;    // unique; built-in ids begin with "genre."
  std::string name;  // display name, shown as it is
  std::string kind;  // "genre" for the built-ins
  std::map<std::string, TALVENPlacement> roles;  // by role id
  friend bool operator==(const TALVENDistPreset&, const TALVENDistPreset&) = default;

  // The preset's own placement for the role; else a static placement in the
  // role's catalogue zone ("center" outside the catalogue) at 0 dB, no routes.
  // The catalogue's level is not copied: whoever places the track adds it.
  TALVENPlacement resolvePlacement(const std::string& role) const;

  // The thirteen genre presets in list order, built once on first use (safe
  // from any thread).
  static const std::vector<TALVENDistPreset>& builtIns();
  // <studio folder>/presets, created with its parents first; a failure to
  // create it is ignored (the folder then lists as empty).
  static QString presetsFolder();
  // The built-ins, then the user presets in the order the folder lists them:
  // read anew on every call; only files named "*.json" (letter case counts);
  // files that cannot be read or decoded are skipped without a word, and so is
  // a user preset that reuses a built-in id. Main thread.
  static std::vector<TALVENDistPreset> all();
};

// One preset from the bytes of a user file: "id", "name", "kind" and "roles"
// are required; inside a placement every key may be missing (zone "center",
// motion "static", speed 0.05, gainDB 0, no routes), and a speed or level
// beyond the float range counts as missing; every route needs "src", "dst" and
// "amt". A wrong type anywhere, or text that is not JSON, gives none.
std::optional<TALVENDistPreset> decodeDistPreset(std::string_view bytes);
