/*
 * Holds the one hub, built by the first call of shared(), and its setters. Each setter stores
 * before it emits, so a slot reading the hub gets the new value; an unchanged value is signalled
 * too.
 */
#include "scene3d/space_monitor_hub.h"

SpaceMonitorHub& SpaceMonitorHub::shared() {
  static SpaceMonitorHub hub;
  return hub;
}

void SpaceMonitorHub::setLevels(const std::vector<float>& levels) {
  levels_ = levels;
  Q_EMIT levelsChanged();
}

void SpaceMonitorHub::setSpeakerMuted(const std::set<int64_t>& channels) {
  speakerMuted_ = channels;
  Q_EMIT speakerMutedChanged();
}

void SpaceMonitorHub::setMasterMuted(bool muted) {
  masterMuted_ = muted;
  Q_EMIT masterMutedChanged();
}

void SpaceMonitorHub::setMasterDimmed(bool dimmed) {
  masterDimmed_ = dimmed;
  Q_EMIT masterDimmedChanged();
}

void SpaceMonitorHub::setPhysBypass(bool bypassed) {
  physBypass_ = bypassed;
  Q_EMIT physBypassChanged();
}
