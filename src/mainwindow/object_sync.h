#pragma once
// Keeps the object balls of the main window's 3D scene and of the space
// monitor, and the engine's object positions, in step with the editing
// project. Only "spatial_object" tracks have balls. Project positions are
// metres; the main scene draws (x, y, z) at (−x, y, z), the space monitor
// mirrors by itself. Main thread; only on structural changes, never per tick.
#include <string>

class EditProject;
class ShellScene;
class ShellSpaceScene;

// The level a ball shows: 0 when ball-muted, 0 when other balls are soloed,
// otherwise the track's volume.
float objectBallLevel(const std::string& trackId, float volume);

// Rebuilds both scenes' balls from the project's tracks, then places every
// object: its main-scene ball (a fresh trail, hidden at level 0.001 or less,
// sized, lit and marked when outside the room), the engine's position and the
// space monitor's ball. A track without a main-scene ball still reaches the
// engine and the space monitor.
void syncObjectsToScenes(const EditProject& edit, ShellScene& scene, ShellSpaceScene& space);

// After an edit of one track's position, motion or spread: the engine's
// position and the track's main-scene ball (halo, level, position, outside
// mark). Nothing for an id no track has.
void pushTrackPosition(const EditProject& edit, ShellScene& scene, const std::string& trackId);
