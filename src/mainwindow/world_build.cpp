/*
 * Rebuilds the scene's room from the project's world settings, or clears it when there is no shape
 * or no usable scale, and then applies the opacity step.
 */
#include "mainwindow/world_build.h"

#include "app/shell_scene.h"
#include "core/prefs.h"
#include "mixer/world_nodes.h"
#include "project/edit_project.h"

void buildWorld(ShellScene& scene, const EditProject& edit, const TALVENPrefs& prefs) {
  const std::string floor = worldFloorImage(edit.projectDir(), edit.worldFloorFile());
  const double scale = edit.scaleM();
  // The scale is a divisor below, so values at or near zero count as no room.
  if (!edit.worldShape().empty() && scale > 0.0001) {
    TALVENSceneNode room =
        buildWorldNodes(edit.worldShape(), prefs.lengthUnit().toStdString(), floor, true, edit.worldRadiusM(),
                        edit.worldSizeW(), edit.worldSizeD(), edit.worldSizeH(), scale, edit.worldFloorRotation(),
                        edit.worldFloorOpacity());
    // Listener coordinates are divided by the scale, with y and z negated: x = 2 at a scale of 4
    // gives 0.5, and y = 2 gives -0.5.
    room.position = {edit.listenerX() / scale, -edit.listenerY() / scale, -edit.listenerZ() / scale};
    scene.setWorld(std::move(room));
  } else {
    scene.setWorld(std::nullopt);
  }
  // Set after the rebuild, so the grid step survives every new room.
  scene.setWorldOpacity(prefs.worldStepMain() * 0.25);
}
