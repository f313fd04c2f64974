/*
 * Copies the program's panning globals into a plain value; current() starts from withoutTables()
 * and adds the two maps.
 */
#include "formats/render/pan_snapshot.h"

#include "core/player_state.h"
#include "core/rig_gains.h"

float TALVENPanSnapshot::focusOf(const std::string& trackId) const {
  // find() rather than operator[], which would insert missing tracks. A stored focus that is not
  // above 0 counts as unset.
  const auto entry = trackFocus.find(trackId);
  return entry != trackFocus.end() && entry->second > 0 ? entry->second : globalFocus;
}

TALVENPanSnapshot TALVENPanSnapshot::current() {
  TALVENPanSnapshot snapshot = withoutTables();
  snapshot.bedMap = ::bedMap;
  snapshot.trackFocus = ::trackFocus;
  return snapshot;
}

TALVENPanSnapshot TALVENPanSnapshot::withoutTables() {
  TALVENPanSnapshot snapshot;
  snapshot.globalFocus = ::globalFocus.load(std::memory_order_relaxed);
  snapshot.skipCentreSpeaker = ::skipCentreSpeaker.load(std::memory_order_relaxed);
  return snapshot;
}
