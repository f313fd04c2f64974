/*
 * Computes where a figure puts its point at a phase, in two stages: evaluate finds the id's row in
 * a table sorted at compile time and calls its formula, then transform stretches, tilts and
 * offsets the result. position joins the two and turns dir 0 into a run there and back; the public
 * functions at the end forward to these three. Nothing is kept between calls, so the result
 * depends on the arguments alone. The using-declarations make sin, cos and the rest the float
 * versions, and since hash magnifies the smallest rounding difference into another point, the
 * order of operations is part of the result.
 */
#include "project/pattern_figures.h"

#include "project/pattern_lookup.h"
#include "project/pattern_math.h"

#include <algorithm>
#include <cmath>

namespace {

using P = TALVENPosition;

using patternmath::abs, patternmath::cos, patternmath::exp, patternmath::floor, patternmath::sin, patternmath::sqrt;

// Triangle wave: −1 at p = 0, +1 at p = 0.5, −1 again at p = 1.
float tri(float p) { return abs(4 * (p - floor(p + 0.5f))) - 1; }
// Floor rather than truncation, so negative input wraps upward: −0.25 gives 0.75. hash relies on
// this, as its sine can be negative.
float fract(float v) { return v - floor(v); }
// A pseudo-random value in [0, 1) from a number; only its 32-bit evaluation
// gives the same points on every machine.
float hash(float v) { return fract(sin(v) * 43758.547f); }

// Where a figure turns the phase into a whole number, a phase that is not a
// number counts as 0, so that no undefined conversion can happen.
float finitePhase(float p) { return std::isfinite(p) ? p : 0.0f; }

// A whole number given as a float, reduced to 0 … 3 without converting a
// value that might not fit an int.
int quarter(float whole) {
  // fmod is exact and keeps the sign of its dividend, so a negative remainder has 4 added: −1
  // becomes 3. A whole 4, which phase 1 produces, gives 0 and so starts the cycle again.
  const float r = std::fmod(whole, 4.0f);
  return static_cast<int>(r < 0 ? r + 4 : r);
}

// Walks the square (−1, −1) → (1, −1) → (1, 1) → (−1, 1) once per cycle. Each
// side runs on the fraction of its quarter, which for phases below 1 equals
// q − k exactly; at phase 1 the walk is back at its start.
struct Walk {
  // Both run from −1 to 1 for phases in [0, 1]; each figure scales them by the radius and picks
  // the two axes they lie on.
  float u, w;
};
Walk squareWalk(float phase) {
  // Phase 0.3 gives q = 1.2, so whole is 1 and f about 0.2: the walk is on its second side, near
  // (1, −0.6).
  const float q = 4 * finitePhase(phase);
  const float whole = std::trunc(q);
  const float f = q - whole;
  switch (quarter(whole)) {
    case 0: return {2 * f - 1, -1};
    case 1: return {1, 2 * f - 1};
    case 2: return {1 - 2 * f, 1};
    default: return {-1, 1 - 2 * f};
  }
}

// What a figure reads: the phase, its angle A = p·turn·dir and the parameters.
struct F {
  // evaluate fills this by position, so the member order matters. A formula that reads p but
  // neither A nor dir runs the same way whatever dir is: circle reverses at dir −1, zigzag does
  // not.
  float p, A, r, h, dir, a, b;
};

// "orbit of m": m·cos A and m·sin A at the height.
P orbit(const F& f, float m) { return {m * cos(f.A), f.h, m * sin(f.A)}; }

// The hypo family rolls a circle inside another: g = max(a, 2.5), k = g − 1,
// with c the length of the pen arm.
P hypoFamily(const F& f, float c, float y) {
  // The lower limit of 2.5 keeps the divisor g well away from zero. With a = 3, k is 2, and at
  // angle 0 the point lies at r·(2 + c)/3: exactly r for c = 1, but 1.2·r for the 1.6 of star, so
  // a longer arm reaches past the radius.
  const float g = std::max(f.a, 2.5f);
  const float k = g - 1;
  return {f.r * (k * cos(f.A) + c * cos(k * f.A)) / g, y, f.r * (k * sin(f.A) - c * sin(k * f.A)) / g};
}

using Figure = P (*)(const F&);
// The lambdas capture nothing, so each converts to a plain function pointer; that lets the whole
// table be built and sorted at compile time.
struct FigureRow {
  std::string_view id;
  Figure at;
};

// The float nearest π is a different number, so putting it here would change the bits of every
// figure that uses this constant, and of the tilts in transform.
constexpr float pi = patternHalfTurn;

// One row per base id. Products and sums run left to right as written, each
// rounded to float; s = 2p − 1 for the passes.
constexpr FigureRow kFigures[] = {
    // Basics
    {"line", [](const F& f) { return P{f.r * sin(f.A), f.h, 0}; }},
    {"depth", [](const F& f) { return P{0, f.h, f.r * sin(f.A)}; }},
    {"elevation", [](const F& f) { return P{0, f.r * sin(f.A), 0}; }},
    {"diagonal", [](const F& f) { return P{f.r * sin(f.A), f.h, f.r * sin(f.A)}; }},
    {"zigzag", [](const F& f) { return P{f.r * tri(f.p), f.h, 0}; }},
    {"bounce", [](const F& f) { return P{f.r * (2 * abs(sin(f.A)) - 1), f.h, 0}; }},
    {"step", [](const F& f) { return P{f.r * (floor(4 * f.p) / 1.5f - 1), f.h, 0}; }},
    {"holdjump", [](const F& f) { return P{f.p < 0.5f ? -f.r : f.r, f.h, 0}; }},
    {"sway", [](const F& f) { return P{f.r * sin(f.A) * abs(sin(f.A)), f.h, 0}; }},
    {"pulse", [](const F& f) { return P{0, f.h, f.r * (2 * abs(sin(f.A)) - 1)}; }},
    {"slalom", [](const F& f) { return P{f.r * sin(2 * f.A), f.h, f.r * (2 * f.p - 1)}; }},
    {"stagger", [](const F& f) { const float n = floor(4 * f.p); return P{f.r * (n * n / 4.5f - 1), f.h, 0}; }},
    // Orbital
    {"circle", [](const F& f) { return P{f.r * cos(f.A), f.h, f.r * sin(f.A)}; }},
    {"ellipse", [](const F& f) { return P{f.r * cos(f.A), f.h, 0.5f * f.r * sin(f.A)}; }},
    {"vloop", [](const F& f) { return P{f.r * cos(f.A), f.r * sin(f.A), 0}; }},
    {"orbitrise", [](const F& f) { return P{f.r * cos(f.A), 2 * f.p - 1, f.r * sin(f.A)}; }},
    {"tiltorbit", [](const F& f) { return P{f.r * cos(f.A), 0.4f * f.r * sin(f.A), f.r * sin(f.A)}; }},
    {"wobble", [](const F& f) { const float m = 0.7f + 0.3f * sin(3 * f.A);
                                // The radius factor swings between 0.4 and 1, three times per turn
                                // of the angle.
                                return P{f.r * cos(f.A) * m, f.h, f.r * sin(f.A) * m}; }},
    {"halforbit", [](const F& f) { const float B = (0.5f * tri(f.p) + 0.5f) * pi * f.dir;
                                   // tri is remapped from −1 … 1 to 0 … 1, so B sweeps half a turn
                                   // out by p = 0.5 and back again by p = 1. B is not built from
                                   // A, which is why dir is multiplied in here.
                                   return P{f.r * cos(B), f.h, f.r * sin(B)}; }},
    {"retrograde", [](const F& f) { return P{f.r * cos(f.A) + 0.28f * f.r * cos(-3 * f.A), f.h,
                                             f.r * sin(f.A) + 0.28f * f.r * sin(-3 * f.A)}; }},
    {"orbitfall", [](const F& f) { const float g = f.h == 0 ? 1 : abs(f.h);
                                   // Here the height is the size of the fall, from +g to −g. A
                                   // height of 0 counts as 1 so that the figure still falls, and
                                   // the absolute value makes a negative height fall as well
                                   // instead of rising.
                                   return P{f.r * cos(f.A), (1 - 2 * f.p) * g, f.r * sin(f.A)}; }},
    {"eccentric", [](const F& f) { const float m = 0.64f * f.r / (0.6f * cos(f.A) + 1);
                                   // The divisor stays between 0.4 and 1.6, so it cannot reach
                                   // zero. The distance from the centre runs from 0.4·r at angle 0
                                   // to 1.6·r half a turn later.
                                   return P{m * cos(f.A), f.h, m * sin(f.A)}; }},
    {"doubleorbit", [](const F& f) { return P{f.r * cos(f.A) + 0.35f * f.r * cos(2 * f.A), f.h,
                                              f.r * sin(f.A) + 0.35f * f.r * sin(2 * f.A)}; }},
    {"precess", [](const F& f) { const float B = f.A + 0.9f * sin(0.25f * f.A);
                                 return P{f.r * cos(B), f.h, 0.7f * f.r * sin(B)}; }},
    // Harmonic and rose
    {"lissajous", [](const F& f) { return P{f.r * sin(f.a * f.A), f.h, f.r * sin(f.b * f.A)}; }},
    {"lissphase", [](const F& f) { return P{f.r * sin(f.a * f.A + 1.5707963f), f.h, f.r * sin(f.b * f.A)}; }},
    {"liss3d", [](const F& f) { return P{f.r * sin(f.a * f.A), f.r * sin(f.b * f.A), f.r * cos(f.a * f.A)}; }},
    {"harmonograph", [](const F& f) { const float e = 0.35f + 0.65f * (1 - abs(2 * f.p - 1));
                                      // The envelope e opens from 0.35 at p = 0 to 1 at p = 0.5
                                      // and closes to 0.35 again, so the size matches where one
                                      // cycle meets the next.
                                      return P{e * f.r * sin(f.a * f.A), f.h,
                                               e * f.r * sin(f.b * f.A + 0.7853981f)}; }},
    {"rose", [](const F& f) { return orbit(f, f.r * cos(f.a * f.A)); }},
    {"cardioid", [](const F& f) { const float m = f.r * (1 - sin(f.A));
                                  // m runs from 0 to 2·r, and the factor 0.5 brings the farthest
                                  // point back to the radius.
                                  return P{0.5f * m * cos(f.A), f.h, 0.5f * m * sin(f.A)}; }},
    {"limacon", [](const F& f) { return orbit(f, f.r * (0.62f + 0.38f * cos(f.A))); }},
    {"clover", [](const F& f) { return orbit(f, f.r * sin(2 * f.A)); }},
    // Spirograph and hypo family
    {"epicycloid", [](const F& f) { const float k = f.a + 1;
                                    // The divisor a + 2 equals k + 1, the greatest reach of the
                                    // two terms together, so for positive a the figure stays
                                    // within the radius. With a = 3 it starts at 0.6·r: (4 − 1)/5.
                                    return P{f.r * (k * cos(f.A) - cos(k * f.A)) / (f.a + 2), f.h,
                                             f.r * (k * sin(f.A) - sin(k * f.A)) / (f.a + 2)}; }},
    {"torusknot", [](const F& f) { const float m = 0.5f + 0.2f * cos(f.b * f.A);
                                   // The a term turns the point about the vertical axis while the
                                   // b term moves it in and out, between 0.3·r and 0.7·r, and up
                                   // and down.
                                   return P{f.r * m * cos(f.a * f.A), 0.4f * f.r * sin(f.b * f.A),
                                            f.r * m * sin(f.a * f.A)}; }},
    {"hypo", [](const F& f) { return hypoFamily(f, 1, f.h); }},
    {"hypo3d", [](const F& f) { return hypoFamily(f, 1, 0.35f * f.r * sin(f.a * f.A)); }},  // raw a, not g
    {"trochoid", [](const F& f) { return hypoFamily(f, 0.6f, f.h); }},
    {"star", [](const F& f) { return hypoFamily(f, 1.6f, f.h); }},
    // Spirals
    {"archspiral", [](const F& f) { return orbit(f, f.r * f.p); }},
    {"logspiral", [](const F& f) { return orbit(f, f.r * exp(1.7f * f.p - 1.7f)); }},
    {"spiralin", [](const F& f) { return orbit(f, f.r * (1 - f.p)); }},
    {"spiralinout", [](const F& f) { return orbit(f, f.r * abs(2 * f.p - 1)); }},
    {"conical", [](const F& f) { return P{f.r * f.p * cos(f.A), 2 * f.p - 1, f.r * f.p * sin(f.A)}; }},
    {"helix", [](const F& f) { return P{f.r * cos(f.A), 2 * f.p - 1, f.r * sin(f.A)}; }},
    {"dhelix", [](const F& f) { return P{f.r * cos(f.A), 2 * f.p - 1, f.r * sin(f.A)}; }},
    {"vortex", [](const F& f) { const float m = (1 - f.p) * f.r; const float B = (2 * f.p + 1) * f.A;
                                // The turning speeds up, because B grows with the square of the
                                // phase. At dir 1 the first half of the cycle makes one turn and
                                // the second half two, while the radius shrinks to 0. The y range
                                // is 1 to −1 whatever the radius.
                                return P{m * cos(B), 1 - 2 * f.p, m * sin(B)}; }},
    {"fermat", [](const F& f) { return P{sqrt(f.p) * f.r * cos(2 * f.A), f.h, sqrt(f.p) * f.r * sin(2 * f.A)}; }},
    {"coil", [](const F& f) { return P{f.r * cos(4 * f.A), 2 * f.p - 1, f.r * sin(4 * f.A)}; }},
    {"spiralup", [](const F& f) { return P{f.r * f.p * cos(2 * f.A), 2 * f.p - 1, f.r * f.p * sin(2 * f.A)}; }},
    {"hyperspiral", [](const F& f) { const float m = 1 - 1 / (6 * f.p + 1);
                                     // Starts at the centre, reaches 0.75 of the radius by p = 0.5
                                     // (1 − 1/4) and ends at 6/7 of it, so most of the outward
                                     // movement comes early.
                                     return P{m * f.r * cos(2 * f.A), f.h, m * f.r * sin(2 * f.A)}; }},
    // Passes
    {"pass_lr", [](const F& f) { return P{2 * f.r * (2 * f.p - 1), f.h, 0}; }},
    {"pass_rl", [](const F& f) { return P{-2 * f.r * (2 * f.p - 1), f.h, 0}; }},
    {"pass_fb", [](const F& f) { return P{0, f.h, 2 * f.r * (2 * f.p - 1)}; }},
    {"pass_bf", [](const F& f) { return P{0, f.h, -2 * f.r * (2 * f.p - 1)}; }},
    {"pass_diag", [](const F& f) { return P{2 * f.r * (2 * f.p - 1), f.h, 2 * f.r * (2 * f.p - 1)}; }},
    {"pass_cross", [](const F& f) { return P{2 * f.r * (2 * f.p - 1), f.h, -2 * f.r * (2 * f.p - 1)}; }},
    {"pass_over", [](const F& f) { return P{2 * f.r * (2 * f.p - 1), f.r * sin(pi * f.p), 0}; }},
    {"pass_under", [](const F& f) { return P{2 * f.r * (2 * f.p - 1), -f.r * sin(pi * f.p), 0}; }},
    {"pass_arc", [](const F& f) { return P{2 * f.r * (2 * f.p - 1), f.h,
                                           0.4f * f.r - 0.8f * f.r * cos(pi * f.p)}; }},
    {"pass_zoom", [](const F& f) { return P{0, f.h, 0.3f * f.r - 2.5f * f.r * (1 - f.p * f.p)}; }},
    {"pass_strafe", [](const F& f) { return P{2 * f.r * (2 * f.p - 1), f.h, 0.5f * f.r * sin(pi * f.p)}; }},
    {"pass_swoop", [](const F& f) { const float s = 2 * f.p - 1;
                                    // s runs from −1 to 1, so x crosses from −2·r to 2·r while y
                                    // drops from 0.8·r to −0.8·r. Like the other passes it goes
                                    // beyond the radius on purpose of its formula;
                                    // patternKeyframes holds such points to motionBound
                                    // afterwards.
                                    return P{2 * f.r * s, -0.8f * f.r * s, 0.4f * f.r * sin(pi * f.p)}; }},
    // Perimeter
    {"wall_front", [](const F& f) { return P{f.r * tri(f.p), f.h, f.r}; }},
    {"wall_back", [](const F& f) { return P{f.r * tri(f.p), f.h, -f.r}; }},
    {"wall_left", [](const F& f) { return P{-f.r, f.h, f.r * tri(f.p)}; }},
    {"wall_right", [](const F& f) { return P{f.r, f.h, f.r * tri(f.p)}; }},
    {"ceiling", [](const F& f) { return P{f.r * cos(f.A), f.r, f.r * sin(f.A)}; }},
    {"floor_ring", [](const F& f) { return P{f.r * cos(f.A), -f.r, f.r * sin(f.A)}; }},
    {"box_h", [](const F& f) { const Walk s = squareWalk(f.p); return P{f.r * s.u, f.h, f.r * s.w}; }},
    {"box_v", [](const F& f) { const Walk s = squareWalk(f.p); return P{f.r * s.u, f.r * s.w, 0.8f * f.r}; }},
    {"corner_diag", [](const F& f) { return P{f.r * tri(f.p), f.r * tri(f.p), f.r * tri(f.p)}; }},
    {"edge_walk", [](const F& f) { const Walk s = squareWalk(f.p);
                                   // The first two sides run at 0.7·r above the origin and the
                                   // last two at the same distance below, so the height jumps at p
                                   // = 0.5 rather than sliding.
                                   return P{f.r * s.u, f.p < 0.5f ? 0.7f * f.r : -0.7f * f.r, f.r * s.w}; }},
    {"frame_front", [](const F& f) { const Walk s = squareWalk(f.p);
                                     // The walk is laid upright in the plane z = r, with w as the
                                     // height.
                                     return P{0.9f * f.r * s.u, 0.7f * f.r * s.w, f.r}; }},
    {"sweep_walls", [](const F& f) { constexpr float cx[] = {0, 1, 0, -1}, cz[] = {-1, 0, 1, 0};
                                     // The phase is made finite first because wall indexes the two
                                     // arrays below. At p = 0.3, 4p is 1.2: wall 1, the one at x =
                                     // r, with y at about −0.6·r. At p = 1 the wall number wraps
                                     // to 0.
                                     const float p = finitePhase(f.p);
                                     const int wall = quarter(floor(4 * p));
                                     return P{f.r * cx[wall], f.r * (2 * fract(4 * p) - 1), f.r * cz[wall]}; }},
    // Vertical
    {"rise", [](const F& f) { return P{0, f.r * (2 * f.p - 1), 0}; }},
    {"fall", [](const F& f) { return P{0, f.r * (1 - 2 * f.p), 0}; }},
    {"rain", [](const F& f) { const float i = floor(3 * f.p);
                              // i numbers the drop. Within a third of the cycle it stays fixed, so
                              // x and z hold still while y falls from r to −r; the next i hashes
                              // to another place, at most 0.8·r from the axis on x and z. At p =
                              // 0.5 the second drop is halfway, at y = 0.
                              return P{1.6f * f.r * (hash(127.1f * i + 2.3f) - 0.5f), f.r * (1 - 2 * (3 * f.p - i)),
                                       1.6f * f.r * (hash(127.1f * i + 7.1f) - 0.5f)}; }},
    {"risefall", [](const F& f) { return P{0, f.r * sin(f.A), 0}; }},
    {"bob", [](const F& f) { return P{0, f.h + 0.3f * f.r * sin(f.A), 0}; }},
    {"column", [](const F& f) { return P{0.3f * f.r * cos(3 * f.A), f.r * (2 * f.p - 1), 0.3f * f.r * sin(3 * f.A)}; }},
    {"elevator", [](const F& f) { return P{0, f.r * (floor(4 * f.p) / 1.5f - 1), 0}; }},
    {"cascade", [](const F& f) { const float d = 0.5f * floor(4 * f.p); return P{f.r * (d - 0.75f), f.r * (1 - d), 0}; }},
    {"hover", [](const F& f) { return P{0.15f * f.r * sin(0.7f * f.A), f.h + 0.2f * f.r * sin(f.A),
                                        0.15f * f.r * cos(0.5f * f.A)}; }},
    {"plummet", [](const F& f) { return P{0, f.r * (1 - 2 * (f.p * f.p)), 0}; }},
    {"ascend", [](const F& f) { return P{0, f.r * (2 * sqrt(f.p) - 1), 0}; }},
    {"updown_spiral", [](const F& f) { return P{0.6f * f.r * cos(2 * f.A), f.r * sin(f.A),
                                                0.6f * f.r * sin(2 * f.A)}; }},
    // Immersive
    {"dome_sweep", [](const F& f) { return P{0, f.r * sin(pi * f.p), f.r * cos(pi * f.p)}; }},
    {"height_orbit", [](const F& f) { return P{0.8f * f.r * cos(f.A), 0.6f * f.r, 0.8f * f.r * sin(f.A)}; }},
    {"overhead", [](const F& f) { return P{0.25f * f.r * cos(f.A), 0.9f * f.r, 0.25f * f.r * sin(f.A)}; }},
    {"zenith_dive", [](const F& f) { return P{0.2f * f.r * sin(f.A), f.r * (1 - 2 * f.p), 0.2f * f.r * cos(f.A)}; }},
    {"sphere_walk", [](const F& f) { return P{f.r * sin(pi * f.p) * cos(5 * f.A), f.r * cos(pi * f.p),
                                              f.r * sin(pi * f.p) * sin(5 * f.A)}; }},
    {"dome_spiral", [](const F& f) { return P{f.r * cos(pi * f.p / 2) * cos(4 * f.A), f.r * sin(pi * f.p / 2),
                                              f.r * cos(pi * f.p / 2) * sin(4 * f.A)}; }},
    {"front_height", [](const F& f) { return P{0.7f * f.r * sin(f.A), 0.65f * f.r, 0.8f * f.r}; }},
    {"rear_height", [](const F& f) { return P{0.7f * f.r * sin(f.A), 0.65f * f.r, -0.8f * f.r}; }},
    {"layer_shift", [](const F& f) { return P{0.7f * f.r * cos(3 * f.A), 0.7f * f.r * (floor(3 * f.p) - 1),
                                              0.7f * f.r * sin(3 * f.A)}; }},
    {"cocoon", [](const F& f) { return P{0.3f * f.r * cos(2 * f.A), 0.25f * f.r * sin(3 * f.A),
                                         0.3f * f.r * sin(2 * f.A)}; }},
    {"shell", [](const F& f) { const float m = f.r * (0.2f + 0.8f * abs(sin(pi * f.p)));
                               // The size grows from 0.2·r at both ends of the cycle to r in the
                               // middle, so it never collapses to the centre.
                               return P{m * cos(3 * f.A), 0.6f * m * sin(2 * f.A), m * sin(3 * f.A)}; }},
    {"figure8_3d", [](const F& f) { return P{f.r * sin(f.A), 0.5f * f.r * sin(2 * f.A), 0.7f * f.r * sin(2 * f.A)}; }},
    // Physics and chaos, the stateless members
    {"swing", [](const F& f) { return P{f.r * sin(f.A), f.h + 0.25f * f.r * abs(sin(f.A)), 0}; }},
    {"damped", [](const F& f) { return P{exp(-3 * f.p) * f.r * sin(4 * f.A), f.h, 0}; }},
    {"settle", [](const F& f) { const float e = exp(-2.5f * f.p);
                                // The swing and the lift fade together, and the extra factor 1 − p
                                // brings the lift to exactly 0 at p = 1, which the exponential
                                // alone would not.
                                return P{e * f.r * sin(5 * f.A), f.h + 0.5f * e * (1 - f.p) * f.r, 0}; }},
    {"wobbledown", [](const F& f) { const float m = 1 - 0.85f * f.p;
                                    // The radius shrinks evenly from full size to 0.15 of it.
                                    return P{m * f.r * cos(3 * f.A), f.h, m * f.r * sin(3 * f.A)}; }},
    {"chaoliss2", [](const F& f) { return P{f.r * sin(1.732f * f.A), 0.5f * f.r * sin(2.236f * f.A),
                                            f.r * cos(1.414f * f.A)}; }},
    {"driftwave", [](const F& f) { return P{f.r * (0.7f * sin(f.A) + 0.3f * sin(9 * f.A)), f.h,
                                            f.r * (0.7f * cos(f.A) + 0.3f * cos(7 * f.A))}; }},
    {"stutter", [](const F& f) { const float g = floor(8 * f.p) * 127.1f;
                                 // g changes only with the step, so the point holds still for an
                                 // eighth of the cycle and then jumps. The two added constants
                                 // give x and z separate hash inputs.
                                 return P{2 * f.r * (hash(g + 1.7f) - 0.5f), f.h, 2 * f.r * (hash(g + 9.3f) - 0.5f)}; }},
    {"scatter", [](const F& f) { const float G = floor(16 * f.p) * 127.1f;
                                 // Sixteen held points per cycle; y spreads over half the range of
                                 // x and z, at most 0.5·r either way.
                                 return P{2 * f.r * (hash(G + 3.1f) - 0.5f), f.r * (hash(G + 5.9f) - 0.5f),
                                          2 * f.r * (hash(G + 8.2f) - 0.5f)}; }},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(std::size(kFigures) == 106);

// Lookups need this sorted copy, as bisection fails on the reading order above. New rows can
// therefore go into kFigures at any place.
constexpr auto kSortedFigures = patternlookup::sortedById(kFigures);

// Only the raw figure; an id with no row rests at the centre at the track's height instead of
// failing.
TALVENPosition evaluate(std::string_view id, const PatternParams& params, float phase) {
  const FigureRow* row = patternlookup::find(kSortedFigures, id);
  if (row == nullptr) return {0, params.height, 0};
  // The angle is multiplied from left to right, phase by turn and then by dir; regrouping it could
  // change its rounding. dir scales the speed as well as the sense: 2 makes two turns per cycle.
  const F f{phase, phase * patternTurn * params.dir, params.radius, params.height, params.dir, params.a, params.b};
  return row->at(f);
}

// The order matters: the stretch acts along the figure's own axes because it precedes the tilts,
// and the offsets come last so that no tilt swings them around.
TALVENPosition transform(TALVENPosition v, const PatternParams& q) {
  v.x *= q.stretchX;
  v.y *= q.stretchY;
  v.z *= q.stretchZ;
  // Rotations about the room origin, x then y then z, each on the result before.
  if (q.tiltX != 0) {
    // Tilts are in degrees. The new point is built in full from the old y and z before it replaces
    // v. At 90 the point (0, 1, 0) moves to about (0, 0, 1).
    const float t = q.tiltX * pi / 180, c = cos(t), s = sin(t);
    v = {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
  }
  // Positive tilt carries +x towards −z: at 90, (1, 0, 0) moves to about (0, 0, −1).
  if (q.tiltY != 0) {
    const float t = q.tiltY * pi / 180, c = cos(t), s = sin(t);
    v = {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
  }
  // Positive tilt carries +x towards +y, acting on a point the other two tilts may already have
  // moved.
  if (q.tiltZ != 0) {
    const float t = q.tiltZ * pi / 180, c = cos(t), s = sin(t);
    v = {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
  }
  v.x += q.offX;
  v.z += q.offZ;
  return v;
}

// A dir of 0 would hold the angle at 0 and freeze each figure that moves by A alone, so the figure
// is evaluated with dir 1 on a folded phase: 0.25 and 0.75 both become 0.5, and 0.5 becomes 1.
// transform does not read dir, so it can take the original parameters.
TALVENPosition position(std::string_view id, const PatternParams& params, float phase) {
  if (params.dir != 0) return transform(evaluate(id, params, phase), params);
  PatternParams forward = params;
  forward.dir = 1;
  return transform(evaluate(id, forward, 1 - abs(2 * phase - 1)), params);
}

}  // namespace

TALVENPosition evaluatePattern(std::string_view id, const PatternParams& params, float phase) noexcept {
  return evaluate(id, params, phase);
}

TALVENPosition transformPatternPoint(TALVENPosition point, const PatternParams& params) noexcept {
  return transform(point, params);
}

// Aliases are not looked up here, so callers resolve the id first, as patternAt does.
TALVENPosition patternPosition(std::string_view id, const PatternParams& params, float phase) noexcept {
  return position(id, params, phase);
}
