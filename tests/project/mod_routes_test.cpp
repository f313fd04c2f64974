// Modulation routes: the per-track phase and the sums per destination.
#include "project/mod_routes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mod_routes_test {
namespace {

// The phase is the hash modulo 1000, divided by 1000, so it lies from 0 to 0.999 in steps of
// 0.001. The comparisons are exact, so a change to the start value, the multiplier or the final
// division fails here.
TEST(ModRoutes, HashPhaseOfKnownTexts) {
  EXPECT_EQ(hashPhase(""), 0.603f);
  EXPECT_EQ(hashPhase("abc"), 0.709f);
  // An independent FNV-1a walk over the bytes of a non-ASCII id, from the same start value.
  const std::string id = "trk_ä1";
  // The last three digits of this start value, 603, are the phase that results when no byte is
  // mixed in.
  uint64_t h = 1469598103934665603ULL;
  // The bytes are read as unsigned because the two bytes of ä lie above 127; sign-extended, they
  // would flip the upper bits of h as well. The product wraps modulo 2 to the 64th, which unsigned
  // arithmetic defines.
  for (unsigned char c : id) h = (h ^ c) * 1099511628211ULL;
  EXPECT_EQ(hashPhase(id), static_cast<float>(h % 1000) / 1000.0f);
}

struct RouteCase {
  const char* name;
  std::vector<TALVENModRouteDTO> routes;
  double time_s;
  float phase;
  TLVModOffsets expected;
  bool hasLFO;
};

// The non-zero sums are taken at time 0 with a phase of 0.25, where the sine is 1 and the amounts
// come through whole: 0.25 and 0.25 on width give 0.5.
TEST(ModRoutes, SumsPerDestination) {
  const std::vector<RouteCase> cases = {
      {"other sources add nothing", {{"onset", "x", 0.3f}}, 0.1, 0.25f, {}, false},
      {"opposite amounts cancel", {{"lfo", "x", 0.2f}, {"lfo", "x", -0.2f}}, 0.3, 0.1f, {}, true},
      {"destinations are compared exactly", {{"lfo", "X", 0.5f}}, 0, 0.25f, {}, true},
      {"sin 0 at time 0 and phase 0", {{"lfo", "y", 0.7f}}, 0, 0, {}, true},
      {"a quarter phase gives the whole amount",
       {{"lfo", "x", 0.4f}, {"lfo", "z", -0.3f}, {"lfo", "gain", 0.1f}, {"lfo", "divergence", 0.2f}},
       0,
       0.25f,
       {.x = 0.4f, .z = -0.3f, .gain = 0.1f, .divergence = 0.2f},
       true},
      {"same destination adds up", {{"lfo", "width", 0.25f}, {"lfo", "width", 0.25f}, {"lfo", "size", 1}}, 0,
       0.25f, {.width = 0.5f, .size = 1}, true},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TLVModOffsets o = evaluateModRoutes(c.routes, c.time_s, 0.5f, c.phase);
    const float e = 1e-6f;
    EXPECT_NEAR(o.x, c.expected.x, e);
    EXPECT_NEAR(o.y, c.expected.y, e);
    EXPECT_NEAR(o.z, c.expected.z, e);
    EXPECT_NEAR(o.width, c.expected.width, e);
    EXPECT_NEAR(o.size, c.expected.size, e);
    EXPECT_NEAR(o.gain, c.expected.gain, e);
    EXPECT_NEAR(o.divergence, c.expected.divergence, e);
    // This looks at the source and not at the sum: the unknown destination "X" moves nothing, yet
    // its route still counts.
    EXPECT_EQ(hasLFORoute(c.routes), c.hasLFO);
  }
  EXPECT_FALSE(hasLFORoute({}));
}

}  // namespace

}  // namespace mod_routes_test
