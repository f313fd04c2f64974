#pragma once
// The fixed colours of the 3D views (sRGB, alpha 1): the night background,
// the accents and the warning red. Other colours come from the theme.
#include "mixer/scene_node.h"

namespace scene3d {

inline constexpr TALVENColor kNightBackground{0.027, 0.023, 0.059, 1};
inline constexpr TALVENColor kAccentViolet{0.49, 0.36, 1.0, 1};
inline constexpr TALVENColor kAccentPink{0.78, 0.43, 0.84, 1};
inline constexpr TALVENColor kAccentCyan{0.36, 0.88, 0.88, 1};
inline constexpr TALVENColor kWarningRed{0.95, 0.35, 0.35, 1};

// The colour at another alpha.
constexpr TALVENColor withAlpha(TALVENColor c, double alpha) { return {c.r, c.g, c.b, alpha}; }
// A grey of the given level.
constexpr TALVENColor white(double level, double alpha = 1) { return {level, level, level, alpha}; }

}  // namespace scene3d
