#pragma once
// Stem roles and where they go in the room: the built-in role catalogue (nine
// roles keyed by their dotted id) and the named placement zones. Room units:
// x −1 left … 1 right, y up (0 ear level), z 1 front … −1 back. Read-only
// tables; any thread.
#include <map>
#include <optional>
#include <string>
#include <string_view>

// How a role's audio would be split into bands. Carried with every role; nothing
// in the system interprets it yet.
struct TALVENBandRecipe {
  std::string kind;       // "flying-high", "air-copy" or "none"
  float crossoverHz = 0;  // 0 for "none"
  friend bool operator==(const TALVENBandRecipe&, const TALVENBandRecipe&) = default;
};

struct TALVENRole {
  std::string id;        // "stem.drums", "lrms.side.l", …
  std::string display;   // display name
  std::string category;  // "Drums", "Bass", "Vocals", "Other", "Sub", "Air", "Bed"
  std::string group;     // "drums", "bass", "vocal", "atmo"
  std::string zone;      // a placement zone name
  float gainDB = 0;      // level offset of the role
  TALVENBandRecipe band;
  friend bool operator==(const TALVENRole&, const TALVENRole&) = default;

  // The catalogue by id, built on first use (safe from several threads at once).
  static const std::map<std::string, TALVENRole, std::less<>>& catalogue();
  // The catalogue role with exactly this id; none for any other text.
  static std::optional<TALVENRole> byID(std::string_view id);
};

// A zone's place in the room and its width hint (0 … 1).
struct TALVENZonePosition {
  float x = 0, y = 0, z = 0;
  float spread = 0;
  friend bool operator==(const TALVENZonePosition&, const TALVENZonePosition&) = default;
};

// The zone whose name equals the text exactly (case-sensitive); the room centre
// with no spread for any other text, "center" included.
TALVENZonePosition placementZonePosition(std::string_view zone);
