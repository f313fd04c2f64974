#pragma once
// Small builders the scenes share: a node holding a shape with its materials,
// a coloured material, a thin rod between two points, and the room opacity
// rule. Lengths are scene units. Main thread.
#include "scene3d/node.h"

#include <string>
#include <vector>

namespace scene3d {

std::shared_ptr<Node> shapeNode(TALVENShape shape, std::vector<TALVENSceneMaterial> materials, std::string name = {});

// Diffuse and emission both the colour.
TALVENSceneMaterial glowMaterial(TALVENColor colour, TALVENLighting lighting = TALVENLighting::shaded);

// A cylinder of `radius` from `from` to `to` (see placeRod).
std::shared_ptr<Node> rodNode(TALVENVec3 from, TALVENVec3 to, double radius, TALVENSceneMaterial material);
// Puts an upright shape between two points: the node stands at the midpoint,
// turned so that its local +y points at `to`.
void placeRod(Node& node, TALVENVec3 from, TALVENVec3 to);

// Fades the room: `opacity` is clamped to 0 … 1 (not a number counts as 0);
// `world` hides at 0.001 or less, and every node below it takes the opacity,
// except nodes named "worldFloor", whose floor image keeps its own.
void applyWorldOpacity(Node& world, double opacity);

// The first material of a node's geometry; the node must have one.
TALVENSceneMaterial& firstMaterial(Node& node);

}  // namespace scene3d
