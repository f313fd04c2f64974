// The space monitor's wiring: the hooks through which the mixer, the engine
// and the settings reach the shared monitor, and the scene side of the move
// target (its handle lives in the shared monitor's scene).
#include "core/prefs.h"
#include "engine/engine.h"
#include "mixer/physics.h"
#include "mixer/time_driver.h"
#include "motion/move_handle_node.h"
#include "motion/move_target.h"
#include "scene3d/space_monitor_hub.h"
#include "studio/wiring.h"

namespace {

class HubHandleStage : public TALVENMoveHandleStage {
 public:
  explicit HubHandleStage(SpaceMonitorHub& hub) : hub_(hub) {}
  void placeMoveHandle(TALVENPosition position) override {
    hub_.space().placeMoveHandle(position, motion::makeMoveHandleNode, motion::updateMoveHandleStem);
  }
  std::shared_ptr<scene3d::Node>& moveHandle() override { return hub_.space().moveHandle; }

 private:
  SpaceMonitorHub& hub_;
};

}  // namespace

ShellSpaceMonitor& spaceMonitorHub() { return SpaceMonitorHub::shared(); }

void wireSpaceMonitor(SpaceMonitorHub& hub, TALVENMoveTarget& target) {
  spaceMonitorLevelsHook.fill([&hub](const std::vector<float>& levels) { hub.setLevels(levels); });
  spaceMonitorPhysBypassHook.fill([&hub](bool on) { hub.setPhysBypass(on); });
  spaceMonitorMoveObjectHook.fill(
      [&hub](const std::string& trackId, float x, float y, float z) { hub.space().moveObject(trackId, x, y, z); });
  refreshSpaceBallStyleHook.fill([&hub] { hub.space().refreshBallStyle(); });
  applySpaceBallSizeHook.fill([&hub] { hub.space().applyBallSize(); });
  static HubHandleStage stage(hub);
  target.setStage(&stage);
}
