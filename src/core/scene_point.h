#pragma once
// Both 3D views face the listener, so a model point (x, y, z) is drawn at the
// scene point (−x, y, z). The mirror is its own inverse: a point a view reports
// from a drag goes back to the model through the same function. Any thread.
#include "core/keyframe.h"

inline TALVENPosition scenePoint(TALVENPosition model) { return {-model.x, model.y, model.z}; }
