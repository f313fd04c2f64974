#pragma once
// The wobble editor's route rules: the route it edits is the track's first
// "lfo" route, and every action hands on a whole new list holding at most that
// one route. Routes after it, and routes with other sources, are dropped by
// any action. Plain functions; any thread.
#include "project/mod_route.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

using ModRoutes = std::vector<TALVENModRouteDTO>;

// The destinations the editor offers, in the order of its chips.
inline const std::array<std::string, 3> lfoDestinations{"x", "y", "z"};

// The route the switch adds: "lfo" to "x" at 0.4.
TALVENModRouteDTO defaultLfoRoute();

// The first route whose source is "lfo"; none when the editor is off.
std::optional<TALVENModRouteDTO> lfoRoute(std::span<const TALVENModRouteDTO> routes);

// The switch: no route while one is on, else the default route alone.
ModRoutes toggledLfoRoutes(std::span<const TALVENModRouteDTO> routes);
// The edited route alone, sent to the destination (the default route's
// amount when none is edited).
ModRoutes lfoRoutesWithDestination(std::span<const TALVENModRouteDTO> routes, const std::string& destination);
// The edited route alone, with the amount (the default route's destination
// when none is edited).
ModRoutes lfoRoutesWithAmount(std::span<const TALVENModRouteDTO> routes, float amount);
