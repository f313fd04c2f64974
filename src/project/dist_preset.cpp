/*
 * Looks a role up in the preset's own map, then in the role catalogue, so an unknown role still
 * resolves.
 */
#include "project/dist_preset.h"

#include "project/role_catalogue.h"

TALVENPlacement TALVENDistPreset::resolvePlacement(const std::string& role) const {
  if (const auto own = roles.find(role); own != roles.end()) return own->second;
  TALVENPlacement fallback;
  if (const std::optional<TALVENRole> catalogued = TALVENRole::byID(role)) fallback.zone = catalogued->zone;
  return fallback;
}
