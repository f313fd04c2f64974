#pragma once
// What the main 3D view's picks, drags and double clicks do to the editing
// project. The view reports scene coordinates; the project's x is mirrored
// ((x, y, z) in the scene is (−x, y, z) in the project). Main thread.
#include "app/scene_view_slot.h"

#include <string>

class EditProject;
class ShellSpaceScene;
class StudioModel;

// Where an object's move goes besides the project: the main scene's ball
// (outside mark) and the space monitor's.
struct SceneEditTargets {
  EditProject& edit;
  StudioModel& model;
  ShellSpaceScene& space;
};

// The track becomes the selection; the project's setter reports it to the
// selection slot with the value it holds.
void scenePick(EditProject& edit, const std::string& trackId);
// While playing, the drag is recorded at the transport's time by the track's
// automation mode; stopped, it is the track's position. Then the engine, the
// ball's outside mark and the space monitor's ball follow.
void sceneMove(const SceneEditTargets& targets, const std::string& trackId, float x, float y, float z);
// The end of a drag: a recording ends or is held by its mode.
void sceneRelease(EditProject& edit, const std::string& trackId);
// A pick, then a keyframe of the track's position at the marker.
void sceneKeyframe(EditProject& edit, const std::string& trackId);

// The editable view's arguments: edit mode on and the four handlers above.
TALVENSceneViewProps sceneEditProps(const SceneEditTargets& targets);
