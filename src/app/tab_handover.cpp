/*
 * Runs a tab change as one sequence: the engines stop first, then the shared scene objects,
 * meters, gains and clock return to neutral, and currentTab takes the new value after all of that.
 * Engines are reached through the slots of tabHandoverSteps, while the shared player state is
 * written here directly.
 */
#include "app/tab_handover.h"

#include "core/loudness_cache.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"

#include <iterator>

// The switch has no default, so compiler warnings can point out an unhandled tab; the return after
// it covers a value outside the enumerators.
std::string mainTabId(TALVENMainTab tab) {
  switch (tab) {
    case TALVENMainTab::welcome: return "welcome";
    case TALVENMainTab::create: return "create";
    case TALVENMainTab::convert: return "convert";
    case TALVENMainTab::play: return "play";
    case TALVENMainTab::dj: return "dj";
    case TALVENMainTab::perform: return "perform";
    case TALVENMainTab::tools: return "tools";
  }
  return "welcome";
}

void tabHandover(TALVENMainTab from, TALVENMainTab to) {
  if (from == to) return;
  TALVENTabHandoverSteps& steps = tabHandoverSteps;
  // The mixer stops while currentTab still names the old tab (its stop seeks
  // to the timeline's loop start only in "create").
  steps.stopVoiceMixer();
  steps.stopMediaPlayer();
  // Extra steps depend on the tab being left, not on the one entered; the resets after them run
  // for each real change.
  if (from == TALVENMainTab::dj) {
    steps.ejectDJDeck("a");
    steps.ejectDJDeck("b");
    steps.clearDJDecks();
    djViewActive = false;
  } else if (from == TALVENMainTab::play) {
    steps.stopDeliveryStream();
    playerSceneObjects.clear();
  } else if (from == TALVENMainTab::create && streamingOn.load(std::memory_order_relaxed)) {
    steps.stopDiskStreamer();
  }
  steps.stopLiveLift();
  steps.stopReactAudition();
  steps.resetMixerObjects();
  playerSceneObjects.clear();
  djDeckObjects.clear();
  steps.clearSpaceMonitorBalls();
  steps.resetLiveLoudness();
  for (auto& peak : avPeakLevels) peak.store(0.0f, std::memory_order_relaxed);
  playerGain.store(1.0f, std::memory_order_relaxed);
  playerLoudnessGain.store(1.0f, std::memory_order_relaxed);
  transportTime.store(0.0, std::memory_order_relaxed);
  // Streamed ("STR/") and live ("SL") objects belong to the tab being left.
  for (auto it = trackPositions.begin(); it != trackPositions.end();)
    it = it->first.starts_with("STR/") || it->first.starts_with("SL") ? trackPositions.erase(it) : std::next(it);
  // Relaxed order promises other threads nothing about the resets above: one that sees the new tab
  // may still read an old gain.
  currentTab.store(to, std::memory_order_relaxed);
  talvenLog(TALVENLogLevel::info, "tab handover " + mainTabId(from) + " -> " + mainTabId(to));
}
