#include "engine/player_interface.h"

#include "core/log.h"
#include "core/number_text.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "core/shared_routines.h"
#include "engine/engine.h"
#include "engine/engine_lookup.h"
#include "engine/player_status.h"
#include "mixer/transport_values.h"

#include <exception>
#include <filesystem>

namespace {

// Runs one loading step of the engine and reports a failure: a level-1 log
// line with the prefix and, when asked, the error to onError.
template <typename Step>
bool reportLoad(const char* prefix, bool reportsError, Step step) {
  try {
    step(_TALVENEngine::shared());
    return true;
  } catch (const std::exception& e) {
    talvenLog(TALVENLogLevel::error, prefix + std::string(e.what()));
    if (reportsError) onError(TALVENError::from(e));
    return false;
  }
}

std::string truthText(bool value) { return value ? "true" : "false"; }

// Back to the start of the item; a playing transport plays on, a paused one stays paused.
void seekItemStart() {
  _TALVENEngine& engine = _TALVENEngine::shared();
  engine.seek(0);
  if (engine.services.seekMixer) engine.services.seekMixer(0);
}

void restartItem() {
  seekItemStart();
  _TALVENEngine& engine = _TALVENEngine::shared();
  if (engine.services.playMixer) engine.services.playMixer();
}

}  // namespace

bool talvenOpen(const std::string& packagePath) {
  return reportLoad("Open failed: ", true, [&](_TALVENEngine& e) { e.open(packagePath); });
}

bool talvenOpenDirectory(const std::string& folderPath) {
  return reportLoad("openDirectory failed: ", false, [&](_TALVENEngine& e) { e.openDirectory(folderPath); });
}

bool talvenPrepare() {
  return reportLoad("Prepare failed: ", true, [](_TALVENEngine& e) { e.prepare(); });
}

std::string talvenDebugDump() {
  std::string line;
  for (int i = 0; i < 39; ++i) line += "═";
  const TALVENState state = engineState.load(std::memory_order_relaxed);
  const double duration = transportDuration.load(std::memory_order_relaxed);
  const double time = transportTime.load(std::memory_order_relaxed);
  std::string active;
  for (const std::string& id : playerActiveTracks) active += (active.empty() ? "" : ", ") + id;

  std::string out;
  const auto add = [&](const std::string& text) { out += text + "\n"; };
  add(line);
  add("TALVEN DEBUG DUMP - " + talvenLogTimestamp());
  add(line);
  add("");
  add("STATE: " + std::string(rawValue(state)));
  add("PREPARED: " + truthText(playerPrepared));
  add("PLAYING: " + truthText(state == TALVENState::playing));
  add("");
  add("FILE: " + (playerPackageURL ? lastPathComponent(*playerPackageURL) : std::string("none")));
  add("TITLE: " + playerTitle.value_or("none"));
  add("DURATION: " + formatPaddedMinutesSeconds(duration));
  add("CURRENT: " + formatPaddedMinutesSeconds(time));
  add("PROGRESS: " + formatC("%.1f%%", duration > 0 ? time / duration * 100.0 : 0.0));
  add("");
  add("TRACKS: " + std::to_string(playerTrackCount));
  add("ACTIVE: " + active);
  add("");
  add("SPATIAL ENABLED: " + truthText(playerSpatialEnabled));
  add("SPATIAL ACTIVE: " + truthText(spatialActive));
  add("HEADPHONES: " + truthText(headphonesActive));
  add("");
  add("VOLUME: " + formatC("%.0f%%", static_cast<double>(masterVolume.load(std::memory_order_relaxed)) * 100.0));
  add("LOOP: " + truthText(playerLoopOn.load(std::memory_order_relaxed)));
  add("");
  add("QUEUE: " + std::to_string(playQueue.size()) + " items");
  add("QUEUE INDEX: " + std::to_string(playQueueIndex));
  add("");
  add("CPU: " + formatC("%.1f%%", static_cast<double>(cpuLoad)));
  add("MEMORY: " + formatC("%.1f MB", static_cast<double>(memoryMB)));
  add("");
  add("TRACK POSITIONS:");
  for (const auto& [id, p] : trackPositions) {
    add("  " + id + ": " +
        formatC("(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)));
  }
  add("");
  out += line;
  return out;
}

bool talvenPlayQueueItem(int index) {
  if (index < 0 || index >= playQueue.size()) return false;
  _TALVENEngine& engine = _TALVENEngine::shared();
  engine.close();
  if (!talvenOpen(playQueue[index].toStdString()) || !talvenPrepare()) return false;
  engine.feedVoiceMixer();
  playQueueIndex = index;
  onQueueIndexChanged(index);
  if (engine.services.playMixer) engine.services.playMixer();
  return true;
}

bool talvenNext() {
  if (playQueueIndex + 1 < playQueue.size()) return talvenPlayQueueItem(playQueueIndex + 1);
  if (repeatMode == TALVENRepeatMode::all && !playQueue.isEmpty()) return talvenPlayQueueItem(0);
  return false;
}

bool talvenPrevious() {
  if (transportTime.load(std::memory_order_relaxed) > 3.0) {
    seekItemStart();
    return true;
  }
  if (playQueueIndex - 1 >= 0) return talvenPlayQueueItem(playQueueIndex - 1);
  if (repeatMode == TALVENRepeatMode::all && !playQueue.isEmpty())
    return talvenPlayQueueItem(static_cast<int>(playQueue.size()) - 1);
  return false;
}

void talvenItemFinished() {
  talvenLog(TALVENLogLevel::info, "Playback finished");
  if (playerLoopOn.load(std::memory_order_relaxed) || repeatMode == TALVENRepeatMode::one) {
    restartItem();
    return;
  }
  _TALVENEngine& engine = _TALVENEngine::shared();
  engine.stop();
  if (engine.services.stopMixer) engine.services.stopMixer();
  onPlaybackFinished();
  if (playQueueIndex >= playQueue.size() - 1) {
    playQueueIndex = -1;
    if (repeatMode == TALVENRepeatMode::all) talvenPlayQueueItem(0);
    return;
  }
  talvenPlayQueueItem(playQueueIndex + 1);
}

TALVENScanTrack engineScanTrack(const std::string& trackId, const TALVENEngineAudioFile& file) {
  TALVENScanTrack scan;
  scan.url = file.path;
  if (const auto start = trackClipStarts.find(trackId); start != trackClipStarts.end()) scan.offset = start->second;
  if (const auto trim = trackClipTrims.find(trackId); trim != trackClipTrims.end()) {
    scan.trimStart = trim->second.trimStart_s;
    scan.trimEnd = trim->second.trimEnd_s;
  }
  const auto fade = trackFades.find(trackId);
  const TALVENTrackFade& f = fade == trackFades.end() ? defaultFades : fade->second;
  scan.fadeIn = f.fadeIn_s;
  scan.fadeOut = f.fadeOut_s;
  scan.fadeInCurve = f.fadeInCurve;
  scan.fadeOutCurve = f.fadeOutCurve;
  const auto volume = trackVolumes.find(trackId);
  scan.gain = volume == trackVolumes.end() ? 1.0f : volume->second;
  return scan;
}
