/*
 * Routes the 3D view's gestures into the project: a move is mirrored once, then the same position
 * goes to the project, the engine, the ball's outside mark and the space monitor.
 */
#include "mainwindow/scene_edit_handlers.h"

#include "app/shell_scene.h"
#include "app/studio_model.h"
#include "core/player_state.h"
#include "mixer/room.h"
#include "project/edit_project.h"

void scenePick(EditProject& edit, const std::string& trackId) { edit.setSelectedID(trackId); }

void sceneMove(const SceneEditTargets& targets, const std::string& trackId, float x, float y, float z) {
  // Scene (2, 1, 0) becomes (-2, 1, 0); the calls below take px, not x.
  const float px = -x;
  if (targets.model.isPlaying())
    targets.edit.dragTrackLive(trackId, transportTime.load(std::memory_order_relaxed), px, y, z);
  else
    targets.edit.setTrackPosition(trackId, px, y, z);
  engineSetPositionHook(trackId, px, y, z);
  if (ShellObjectNode* node = targets.model.talven().objectNode(trackId))
    node->setOutside(isOutsideWorld(px, y, z));
  targets.space.moveObject(trackId, px, y, z);
}

void sceneRelease(EditProject& edit, const std::string& trackId) { edit.endTrackDrag(trackId); }

void sceneKeyframe(EditProject& edit, const std::string& trackId) {
  scenePick(edit, trackId);
  edit.keyframeTrackPosition(trackId);
}

TALVENSceneViewProps sceneEditProps(const SceneEditTargets& targets) {
  // The handlers run after this call has returned, so none may capture its locals by reference;
  // the copied targets still refer to the project, model and space, which must outlive the
  // handlers.
  EditProject* edit = &targets.edit;
  return {.editMode = true,
          .onPick = [edit](const std::string& id) { scenePick(*edit, id); },
          .onMove = [targets](const std::string& id, float x, float y, float z) { sceneMove(targets, id, x, y, z); },
          .onRelease = [edit](const std::string& id) { sceneRelease(*edit, id); },
          .onSetKeyframe = [edit](const std::string& id) { sceneKeyframe(*edit, id); }};
}
