#pragma once
// The world settings as one text, so that a 3D view rebuilds the room exactly
// when one of them changes. Main thread (reads the project).
#include <QString>
#include <string>

class EditProject;

// Which settings a view's room follows. The main view rebuilds for every one
// of them; the space monitor leaves out the floor image's turn and fade, which
// change how its room looks, not what is built.
enum class WorldKeyParts { room, roomAndFloorLook };

// Shape, scale, radius, width, depth, height, listener x, y and z, floor
// image, (floor rotation and opacity,) and the length unit, joined with "|".
// Numbers are written as the shortest text that reads back to the same value,
// with a point whatever the locale.
std::string worldKey(const EditProject& edit, const QString& lengthUnit, WorldKeyParts parts);
