#pragma once
// A role distribution preset: for each stem role id, where a stem of that role
// goes in the room, how it moves, its level against the role's catalogue level
// and its modulation routes. Plain values and a pure lookup; any thread.
#include "project/mod_route.h"

#include <map>
#include <string>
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
};
