#pragma once
// The space monitor window's content: the shared monitor scene in a 3D view
// with a camera bar (zoom, reset, six preset views) at the top left, a
// toolbar of scene switches at the top right (the physics badge, grid,
// balls, trails, speakers, rings, head, ear mode, the world's layer, axes,
// floor, room), and the move target's overlay over all. The project's room is
// rebuilt whenever its world key changes. In ear mode the listener turns with
// the camera, so the sound field turns with the picture. Every opening pushes
// each switch's state to the scene (the scene outlives the window); an
// opening from the player shows only balls and trails. Main thread.
#include "scene3d/scn_view_holder.h"
#include "scene3d/space_monitor_logic.h"

#include <QWidget>

#include <functional>
#include <string>

class EditProject;
class QTimer;
class SpaceMonitorHub;
class SpaceToggle;
class SpeakerRig;
class TALVENLayerStepper;
class TALVENPrefs;
class ThemeManager;

class RigSpacePick;
namespace scene3d {
class RigSpaceView;
}  // namespace scene3d

class SpaceMonitorView : public QWidget {
  Q_OBJECT
 public:
  // The scene's switches in toolbar order (the ear switch among them).
  enum Switch { grid, objects, trails, speakers, rings, head, ear, axes, floor, room, switchCount };

  struct Services {
    SpaceMonitorHub& hub;
    TALVENPrefs& prefs;
    EditProject& edit;
    ThemeManager& themes;
    SpeakerRig& rig;                  // the active rig, for a scene that has none yet
    RigSpacePick* pick;                // the move target
    // The move target's overlay over the given host; none in a view without one.
    std::function<QWidget*(QWidget* host)> makeOverlay;
  };

  explicit SpaceMonitorView(Services services, QWidget* parent = nullptr);
  ~SpaceMonitorView() override;

  void appear();
  void disappear();
  void rebuildWorld();
  // The camera's yaw about the vertical axis; 0 without a view or camera.
  float cameraYaw() const;
  void setEar(bool on);
  void earTick();
  void stopEar();

  bool isOn(Switch which) const;
  SpaceToggle* toggle(Switch which) const { return toggles_[which]; }
  TALVENLayerStepper* stepper() const { return stepper_; }
  QWidget* cameraBar() const { return cameraBar_; }
  QWidget* toolbar() const { return toolbar_; }
  scene3d::RigSpaceView* view() const { return view_; }
  scene3d::SCNViewHolder& holder() { return holder_; }
  const QTimer* earTimer() const { return earTimer_; }
  // How many times the room was built since the window opened.
  int worldBuilds() const { return worldBuilds_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* makeToolbar();
  QWidget* makeCameraBar();
  void arrangeBars();
  void apply(Switch which, bool on);
  void setNamedNodeVisible(const char* name, bool visible);
  void worldSettingsChanged();

  Services services_;
  scene3d::SCNViewHolder holder_;
  scene3d::RigSpaceView* view_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QWidget* cameraBar_ = nullptr;
  SpaceToggle* toggles_[switchCount] = {};
  TALVENLayerStepper* stepper_ = nullptr;
  QTimer* earTimer_ = nullptr;
  float earBase_ = 0;
  EarTickPacer earPacer_;
  std::string worldKey_;
  int worldBuilds_ = 0;
  bool appeared_ = false;
};
