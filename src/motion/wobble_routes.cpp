#include "motion/wobble_routes.h"

#include <algorithm>

TALVENModRouteDTO defaultLfoRoute() { return {.src = "lfo", .dst = "x", .amt = 0.4f}; }

std::optional<TALVENModRouteDTO> lfoRoute(std::span<const TALVENModRouteDTO> routes) {
  const auto found = std::ranges::find(routes, std::string("lfo"), &TALVENModRouteDTO::src);
  if (found == routes.end()) return std::nullopt;
  return *found;
}

ModRoutes toggledLfoRoutes(std::span<const TALVENModRouteDTO> routes) {
  if (lfoRoute(routes)) return {};
  return {defaultLfoRoute()};
}

ModRoutes lfoRoutesWithDestination(std::span<const TALVENModRouteDTO> routes, const std::string& destination) {
  TALVENModRouteDTO route = lfoRoute(routes).value_or(defaultLfoRoute());
  route.dst = destination;
  return {route};
}

ModRoutes lfoRoutesWithAmount(std::span<const TALVENModRouteDTO> routes, float amount) {
  TALVENModRouteDTO route = lfoRoute(routes).value_or(defaultLfoRoute());
  route.amt = amount;
  return {route};
}
