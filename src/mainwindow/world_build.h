#pragma once
// The room ("world") of the main window's 3D scene, built from the project's
// world settings around the listener, and its floor image. Main thread.
#include "project/world_floor_image.h"

#include <QString>
#include <string>

class EditProject;
class ShellScene;
class TALVENPrefs;

// Replaces the scene's room: with a shape and a scale above 0.0001 the room
// is built in the length unit with dimension labels and placed so that the
// listener stays at the scene's origin; otherwise the world stays empty. Then
// the world opacity follows the grid step (worldStepMain × 0.25).
void buildWorld(ShellScene& scene, const EditProject& edit, const TALVENPrefs& prefs);
