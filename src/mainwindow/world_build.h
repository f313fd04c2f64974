#pragma once
// The room ("world") of the main window's 3D scene, built from the project's
// world settings around the listener, and its floor image. Main thread.
#include <QString>
#include <string>

class EditProject;
class ShellScene;
class TALVENPrefs;

// The floor image "world/<fileName>" in the project folder. The name comes
// from a package, so it is used only when it is a plain file name (no "/", no
// "..", no leading ".") of a regular file that stays inside that folder once
// links are followed; otherwise none (empty), with a warning in the log when a
// name was given.
std::string worldFloorImage(const QString& projectDir, const std::string& fileName);

// Replaces the scene's room: with a shape and a scale above 0.0001 the room
// is built in the length unit with dimension labels and placed so that the
// listener stays at the scene's origin; otherwise the world stays empty. Then
// the world opacity follows the grid step (worldStepMain × 0.25).
void buildWorld(ShellScene& scene, const EditProject& edit, const TALVENPrefs& prefs);
