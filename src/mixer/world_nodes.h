#pragma once
// The room as 3D content: its outline, an optional floor image with a front
// marker, and a size label, built as a scene-node tree named "world" that the
// 3D views draw; and the copy of a floor image into a project. Main thread.
#include "mixer/scene_node.h"

#include <optional>
#include <string>

// The room's nodes (scene lengths are metres / scale). An empty shape or a
// scale of 1e-4 or less gives an empty "world" node. `floorImage` is an image
// file (empty for none); a file that does not load as an image is logged and
// left out. Sets roomExtent.
TALVENSceneNode buildWorldNodes(const std::string& shape, const std::string& unit, const std::string& floorImage,
                                bool showLabel, double radius, double width, double depth, double height,
                                double scale, double floorRotationDeg, double floorOpacity);

// Copies an image into <projectFolder>/world as "floor." + its extension in
// lower case ("png" without one), putting a previous file of that name in the
// Trash (or deleting it inside the application's own folders) first. Returns
// the file name, or nothing when the copy failed (logged).
std::optional<std::string> copyFloorImage(const std::string& sourceImage, const std::string& projectFolder);
