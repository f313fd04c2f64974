#pragma once
// The one shared state of the space monitor: its scene, whether its window
// shows, and the values every view of the monitor shows (the output levels,
// the speaker mutes, the master mute and dim, the physics bypass). Main thread.
#include "app/shell_scene.h"
#include "scene3d/rig_space_scene.h"

#include <QObject>

#include <cstdint>
#include <set>
#include <vector>

class SpaceMonitorHub : public QObject, public ShellSpaceMonitor {
  Q_OBJECT
 public:
  // Built on first use, with its whole scene.
  static SpaceMonitorHub& shared();
  SpaceMonitorHub() = default;

  scene3d::RigSpaceScene& space() override { return space_; }
  // Set by the space monitor window as it opens and closes; not published.
  bool visible() const override { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  void moveObject(const std::string& key, float x, float y, float z) override { space_.moveObject(key, x, y, z); }
  void setObjectLevel(const std::string& key, float level) override { space_.setObjectLevel(key, level); }

  // levels[i]: the level of output channel i + 1.
  const std::vector<float>& levels() const { return levels_; }
  void setLevels(const std::vector<float>& levels);
  const std::set<int64_t>& speakerMuted() const { return speakerMuted_; }
  void setSpeakerMuted(const std::set<int64_t>& channels);
  bool masterMuted() const { return masterMuted_; }
  void setMasterMuted(bool muted);
  bool masterDimmed() const { return masterDimmed_; }
  void setMasterDimmed(bool dimmed);
  bool physBypass() const { return physBypass_; }
  void setPhysBypass(bool bypassed);

 Q_SIGNALS:
  void levelsChanged();
  void speakerMutedChanged();
  void masterMutedChanged();
  void masterDimmedChanged();
  void physBypassChanged();

 private:
  scene3d::RigSpaceScene space_;
  bool visible_ = false;
  std::vector<float> levels_;
  std::set<int64_t> speakerMuted_;
  bool masterMuted_ = false, masterDimmed_ = false, physBypass_ = false;
};
