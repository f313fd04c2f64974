/*
 * Looks up a motion generator by its id and runs it for one step. Each row of kStateful pairs an
 * id with a lambda that changes the caller's PatternState and returns an offset; lookups go
 * through a copy sorted by id. Nothing is kept here between calls: position, velocity, phase, beat
 * and seed live in the caller's state, so the same state and arguments give the same path. A
 * figure goes on smoothly only if it gets its own state back at each step.
 */
#include "project/stateful_pattern.h"

#include "project/pattern_lookup.h"
#include "project/pattern_math.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using P = TALVENPosition;

using patternmath::abs, patternmath::cos, patternmath::exp, patternmath::sin;

// Limits v to [lo, hi] without the precondition of std::clamp, so that a
// negative scale cannot make the call undefined.
float limit(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
// Each axis is limited by itself, so the bound is a cube, not a sphere. A negative bound puts all
// axes at that bound: with -1, max gives at least 1 and min then gives -1.
P limit(P v, float bound) { return {limit(v.x, -bound, bound), limit(v.y, -bound, bound), limit(v.z, -bound, bound)}; }

// Maps a draw of 0 … 0.9999 to -1 … 0.9998; +1 itself is not reached.
float signedDraw(uint64_t& seed) { return 2 * patternRandomDraw(seed) - 1; }

// What a step reads besides the state: R the scale, dt the step, t the phase
// after it has been advanced (oscillators only).
struct Step {
  int64_t beat;
  float dt, R;
};

// A new jump (or walk velocity) is drawn once per beat, x then y then z.
bool newBeat(PatternState& s, const Step& k) {
  // Tests for a different beat, not a later one, so a jump back in time draws again too. A fresh
  // state holds -1, so beat 0 draws at once.
  if (s.lastBeat == k.beat) return false;
  s.lastBeat = k.beat;
  return true;
}

// Gives the phase after the step: a fresh state with dt 0.02 returns 0.02, not 0.
float advancePhase(PatternState& s, const Step& k) { return s.phase += k.dt; }

// The attractors integrate in their own units from (0.1, 0, 0) when the point
// is exactly the origin, where they would rest; the output is the point scaled
// by the attractor's factor, limited to ±1 and multiplied by R.
P attractorStart(const P& pos) { return pos == P{} ? P{0.1f, 0, 0} : pos; }
// Stores the unscaled point, because the next step must go on from it; only the returned offset is
// scaled and limited. With factor 0.04 and R = 1, an x of 20 gives 0.8 and an x of 30 gives 1.2,
// cut to 1.
P attractorOutput(PatternState& s, const P& next, float factor, float R) {
  s.pos = next;
  const P scaled = limit(P{factor * next.x, factor * next.y, factor * next.z}, 1);
  return {scaled.x * R, scaled.y * R, scaled.z * R};
}

using Stepper = P (*)(PatternState&, const Step&);
// The step is a plain function pointer: the lambdas capture nothing and convert to it, which lets
// the table be constexpr.
struct StatefulRow {
  std::string_view id;
  Stepper step;
};

// One row per generator, in catalogue order. Products and sums run left to
// right as written; random draws are taken in the order x, y, z.
constexpr StatefulRow kStateful[] = {
    {"pendulum", [](PatternState& s, const Step& k) { const float t = advancePhase(s, k);
                                                      return P{k.R * sin(2 * t), 0, 0}; }},
    {"dpendulum", [](PatternState& s, const Step& k) { const float t = advancePhase(s, k);
                                                       // The swing dies away with the running phase: at t =
                                                       // 10, exp(-3) leaves about 5 % of R. Only a reset of
                                                       // the phase brings it back.
                                                       return P{k.R * sin(3 * t) * exp(-0.3f * t), 0, 0}; }},
    {"gbounce", [](PatternState& s, const Step& k) {
       s.vel.y += k.dt * -9.8f * 0.1f;  // 0.98 room units per second squared
       // Uses the velocity just updated, not the one from before the step.
       float y = s.pos.y + s.vel.y * k.dt;
       if (y < -k.R) {
         y = -k.R;
         // abs turns the ball upwards whatever the sign was, and 80 % of the speed is left: it
         // lands at -1 and leaves at 0.8.
         s.vel.y = 0.8f * abs(s.vel.y);
       }
       s.pos = limit(P{s.pos.x, y, s.pos.z}, k.R);
       return s.pos; }},
    {"spring", [](PatternState& s, const Step& k) {
       // Acceleration is -20 · position - 2 · velocity on each axis, a pull to the origin with
       // damping. From x = 1 at rest with dt 0.01, vel.x becomes -0.2 and pos.x 0.998. A state at
       // rest in the origin stays there.
       s.vel = {s.vel.x + (-20 * s.pos.x - 2 * s.vel.x) * k.dt, s.vel.y + (-20 * s.pos.y - 2 * s.vel.y) * k.dt,
                s.vel.z + (-20 * s.pos.z - 2 * s.vel.z) * k.dt};
       s.pos = limit(P{s.pos.x + s.vel.x * k.dt, s.pos.y + s.vel.y * k.dt, s.pos.z + s.vel.z * k.dt}, k.R);
       return s.pos; }},
    {"brownian", [](PatternState& s, const Step& k) {
       if (newBeat(s, k)) {
         // Each declarator is complete before the next begins, which fixes the draw order; another
         // order would give another path from the same seed. y gets half the range.
         const float x = signedDraw(s.seed) * k.R, y = signedDraw(s.seed) * 0.5f * k.R, z = signedDraw(s.seed) * k.R;
         s.pos = {x, y, z};
       }
       return s.pos; }},
    {"drift", [](PatternState& s, const Step& k) {
       // The stored point is not limited, only the returned offset is. y is never changed here.
       s.pos.x += signedDraw(s.seed) * k.dt * k.R * 0.3f;
       s.pos.z += signedDraw(s.seed) * k.dt * k.R * 0.3f;
       return limit(s.pos, k.R); }},
    {"flutter", [](PatternState& s, const Step& k) { const float t = advancePhase(s, k);
                                                     const float u = signedDraw(s.seed);
                                                     return P{0.3f * k.R * sin(5 * t) + 0.1f * u, 0.2f * k.R * cos(7 * t),
                                                              0.3f * k.R * sin(3 * t)}; }},
    {"breathe", [](PatternState& s, const Step& k) { const float t = advancePhase(s, k);
                                                     // Moves on z alone, between 0 and -R: sin(t) = 1
                                                     // gives -R, sin(t) = -1 gives 0.
                                                     return P{0, 0, -k.R * (0.5f * sin(t) + 0.5f)}; }},
    {"lorenz", [](PatternState& s, const Step& k) {
       // The bindings are a copy of the old point, so all three sums below read values from before
       // the step.
       const auto [x, y, z] = attractorStart(s.pos);
       // Half the step, so this figure runs at half speed. From (0.1, 0, 0) with dt 0.02, h is
       // 0.01 and the next point is (0.09, 0.028, 0).
       const float h = 0.5f * k.dt;
       const P next{x + 10 * (y - x) * h, y + ((28 - z) * x - y) * h, z + (x * y - 2.6666667f * z) * h};
       return attractorOutput(s, next, 0.04f, k.R); }},
    {"rossler", [](PatternState& s, const Step& k) {
       const auto [x, y, z] = attractorStart(s.pos);
       const P next{x + (-y - z) * k.dt, y + (x + 0.2f * y) * k.dt, z + ((x - 5.7f) * z + 0.2f) * k.dt};
       return attractorOutput(s, next, 0.1f, k.R); }},
    {"aizawa", [](PatternState& s, const Step& k) {
       const auto [x, y, z] = attractorStart(s.pos);
       const P next{x + (x * (z - 0.7f) - 3.5f * y) * k.dt, y + (y * (z - 0.7f) + 3.5f * x) * k.dt,
                    z + (0.6f + 0.95f * z - z * z * z / 3 - (x * x + y * y) * (1 + 0.25f * z) + 0.1f * z * (x * x * x)) *
                            k.dt};
       return attractorOutput(s, next, 0.5f, k.R); }},
    {"rndwalk", [](PatternState& s, const Step& k) {
       if (newBeat(s, k)) {
         const float x = signedDraw(s.seed) * k.R, y = signedDraw(s.seed) * 0.5f * k.R, z = signedDraw(s.seed) * k.R;
         // The draw is a velocity that holds until the beat changes: a value of 0.5 moves x by 0.5
         // units per second.
         s.vel = {x, y, z};
       }
       s.pos = {s.pos.x + s.vel.x * k.dt, s.pos.y + s.vel.y * k.dt, s.pos.z + s.vel.z * k.dt};
       return limit(s.pos, k.R); }},
    {"perlinflow", [](PatternState& s, const Step& k) { const float t = advancePhase(s, k);
                                                        return P{k.R * sin(0.7f * t) * cos(0.3f * t), 0.4f * k.R * sin(0.4f * t),
                                                                 k.R * cos(0.5f * t) * sin(0.2f * t)}; }},
    {"jitterorbit", [](PatternState& s, const Step& k) {
       const float t = advancePhase(s, k);
       // Three draws at every step, not once per beat, taken in separate declarators to keep their
       // order.
       const float u1 = signedDraw(s.seed), u2 = signedDraw(s.seed), u3 = signedDraw(s.seed);
       return P{k.R * cos(2 * t) + 0.15f * k.R * u1, 0.3f * 0.15f * k.R * u2, k.R * sin(2 * t) + 0.15f * k.R * u3}; }},
    {"glitchjump", [](PatternState& s, const Step& k) {
       if (newBeat(s, k)) {
         const float x = signedDraw(s.seed) * k.R, y = signedDraw(s.seed) * k.R, z = signedDraw(s.seed) * k.R;
         s.pos = {x, y, z};
       }
       return s.pos; }},
    {"chaoliss", [](PatternState& s, const Step& k) { const float t = advancePhase(s, k);
                                                      // The rates 1, 1.4142 and 1.732 share no short
                                                      // common period, so the curve takes long to repeat.
                                                      return P{k.R * sin(t), 0.5f * k.R * sin(1.4142f * t),
                                                               k.R * sin(1.732f * t)}; }},
};

// The ids in row order, built at compile time. The views point at string literals, so the span
// handed out stays valid for the whole run.
constexpr auto kIds = [] {
  std::array<std::string_view, std::size(kStateful)> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = kStateful[i].id;
  return ids;
}();
constexpr auto kSortedStateful = patternlookup::sortedById(kStateful);

}  // namespace

std::span<const std::string_view> statefulPatternIds() noexcept { return kIds; }

bool isStatefulPattern(std::string_view id) noexcept { return patternlookup::find(kSortedStateful, id) != nullptr; }

// The whole 64-bit value becomes the next seed, but the result uses only its last four decimal
// digits: 123456 gives 0.3456. A seed of 0 stays 0 under shifts and XOR and would give 0 for ever,
// so a state must start with another value.
float patternRandomDraw(uint64_t& seed) noexcept {
  uint64_t x = seed;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  seed = x;
  return static_cast<float>(x % 10000) / 10000.0f;
}

// The state does not record which id it belongs to: called with another id, the new generator
// starts from the position, velocity and phase the former one left.
TALVENPosition stepStatefulPattern(std::string_view id, PatternState& state, int64_t beatIndex, float dt,
                                   float scale) noexcept {
  const StatefulRow* row = patternlookup::find(kSortedStateful, id);
  if (row == nullptr) return state.pos;
  return row->step(state, Step{beatIndex, dt, scale});
}
