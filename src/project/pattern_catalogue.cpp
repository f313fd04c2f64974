/*
 * Holds two constant tables, the pattern ids grouped by category and the ids that are really
 * another pattern with fixed shape values, and answers lookups on them. A caller lists ids from
 * the first table and passes a chosen one through resolvePattern, which swaps in the base pattern
 * and its parameters where the second table has a row. Ids without a row pass through unchanged,
 * so both kinds can be handled alike. Nothing here changes at run time.
 */
#include "project/pattern_catalogue.h"

#include "project/pattern_lookup.h"

namespace {

// Categories and their ids reach callers in the order written here. An id listed here needs a row
// in kAliases only if it is to run as another pattern or with a fixed shape; "epicycloid" has none
// and so keeps the track's own a and b, while "epi3" runs the same base with a fixed at 3.
constexpr TALVENPatternCategory kCatalogue[] = {
    {"Basics", {"line", "depth", "elevation", "diagonal", "zigzag", "bounce", "step", "holdjump", "sway", "pulse",
                "slalom", "stagger"}},
    {"Orbital", {"circle", "ellipse", "vloop", "orbitrise", "tiltorbit", "wobble", "halforbit", "retrograde",
                 "orbitfall", "eccentric", "doubleorbit", "precess"}},
    {"Harmonic", {"liss12", "liss23", "liss34", "liss35", "liss54", "lissphase", "liss3d", "harmonograph", "liss45",
                  "liss57", "liss67", "liss78"}},
    {"Rose", {"rose2", "rose3", "rose4", "rose5", "rose7", "cardioid", "limacon", "clover", "rose8", "rose9",
              "rose11", "rose13"}},
    {"Spirograph", {"epicycloid", "spirograph", "nephroid", "gearmesh", "torusknot", "epi3", "epi4", "epi5", "epi6",
                    "epi7", "epi8", "epi9"}},
    {"Hypo", {"deltoid", "astroid", "hypocycloid", "hypo6", "hypo7", "hypo8", "hypo3d5", "hypo3d7", "troch4",
              "troch6", "star5", "star7"}},
    {"Spirals", {"archspiral", "logspiral", "spiralin", "spiralinout", "conical", "helix", "dhelix", "vortex",
                 "fermat", "coil", "spiralup", "hyperspiral"}},
    {"Passes", {"pass_lr", "pass_rl", "pass_fb", "pass_bf", "pass_diag", "pass_cross", "pass_over", "pass_under",
                "pass_arc", "pass_zoom", "pass_strafe", "pass_swoop"}},
    {"Perimeter", {"wall_front", "wall_back", "wall_left", "wall_right", "ceiling", "floor_ring", "box_h", "box_v",
                   "corner_diag", "edge_walk", "frame_front", "sweep_walls"}},
    {"Vertical", {"rise", "fall", "rain", "risefall", "bob", "column", "elevator", "cascade", "hover", "plummet",
                  "ascend", "updown_spiral"}},
    {"Immersive", {"dome_sweep", "height_orbit", "overhead", "zenith_dive", "sphere_walk", "dome_spiral",
                   "front_height", "rear_height", "layer_shift", "cocoon", "shell", "figure8_3d"}},
    {"Physics", {"pendulum", "dpendulum", "gbounce", "spring", "brownian", "drift", "flutter", "breathe", "swing",
                 "damped", "settle", "wobbledown"}},
    {"Chaos", {"lorenz", "rossler", "aizawa", "rndwalk", "perlinflow", "jitterorbit", "glitchjump", "chaoliss",
               "chaoliss2", "driftwave", "stutter", "scatter"}},
};

struct AliasRow {
  std::string_view id;
  std::string_view base;
  // Unlike b, a has no value meaning "keep": a row that left it out would force the track's a to
  // 0.
  float a = 0;
  float b = 0;  // 0 keeps the track's own b
};

// liss3d and torusknot are aliases of themselves: they always run with their
// own shape, whatever the track's a and b say.
constexpr AliasRow kAliases[] = {
    {"liss12", "lissajous", 1, 2},     {"liss23", "lissajous", 2, 3},  {"liss34", "lissajous", 3, 4},
    {"liss35", "lissajous", 3, 5},     {"liss54", "lissajous", 5, 4},  {"liss45", "lissajous", 4, 5},
    {"liss57", "lissajous", 5, 7},     {"liss67", "lissajous", 6, 7},  {"liss78", "lissajous", 7, 8},
    {"liss3d", "liss3d", 3, 2},
    {"rose2", "rose", 2, 0},           {"rose3", "rose", 3, 0},        {"rose4", "rose", 4, 0},
    {"rose5", "rose", 5, 0},           {"rose7", "rose", 7, 0},        {"rose8", "rose", 8, 0},
    {"rose9", "rose", 9, 0},           {"rose11", "rose", 11, 0},      {"rose13", "rose", 13, 0},
    {"spirograph", "epicycloid", 5, 0}, {"nephroid", "epicycloid", 2, 0}, {"gearmesh", "epicycloid", 7, 0},
    {"epi3", "epicycloid", 3, 0},      {"epi4", "epicycloid", 4, 0},   {"epi5", "epicycloid", 5, 0},
    {"epi6", "epicycloid", 6, 0},      {"epi7", "epicycloid", 7, 0},   {"epi8", "epicycloid", 8, 0},
    {"epi9", "epicycloid", 9, 0},
    {"torusknot", "torusknot", 2, 3},
    {"deltoid", "hypo", 3, 0},         {"astroid", "hypo", 4, 0},      {"hypocycloid", "hypo", 5, 0},
    {"hypo6", "hypo", 6, 0},           {"hypo7", "hypo", 7, 0},        {"hypo8", "hypo", 8, 0},
    {"hypo3d5", "hypo3d", 5, 0},       {"hypo3d7", "hypo3d", 7, 0},
    {"troch4", "trochoid", 4, 0},      {"troch6", "trochoid", 6, 0},
    {"star5", "star", 5, 0},           {"star7", "star", 7, 0},
};
// Adding or removing a row stops the build until this count is changed with it, which catches a
// row lost or doubled by accident.
static_assert(std::size(kAliases) == 42);

// Sorted during compilation, so the rows above can stay grouped by family; lookups go through this
// copy, not through kAliases.
constexpr auto kSortedAliases = patternlookup::sortedById(kAliases);

}  // namespace

// The span views a constant that lives as long as the program, so a caller may keep it.
std::span<const TALVENPatternCategory> patternCatalogue() noexcept { return kCatalogue; }

// Resolves in one step, without following the base any further. None is needed: the only bases
// with rows of their own are liss3d and torusknot, which point to themselves, so resolving a
// result again gives the same result.
TALVENResolvedPattern resolvePattern(std::string_view id, const PatternParams& params) noexcept {
  const AliasRow* alias = patternlookup::find(kSortedAliases, id);
  // An unknown id is not an error here; it comes back as it was given.
  if (alias == nullptr) return {id, params};
  // Starts from a copy so that every parameter other than a and b keeps the track's value.
  PatternParams shaped = params;
  shaped.a = alias->a;
  // For a track with a = 2 and b = 7, "rose5" gives "rose" with a = 5 and b still 7, while
  // "liss23" gives "lissajous" with a = 2 and b = 3.
  if (alias->b != 0) shaped.b = alias->b;
  return {alias->base, shaped};
}
