#include "engine/engine.h"

#include "core/player_state.h"
#include "core/rig_state.h"
#include "core/scan_track.h"
#include "engine/player_interface.h"
#include "engine/player_status.h"
#include "mixer/voice_mixer.h"
#include "platform/audio_file.h"

#include <mutex>

int TALVENEngineAudioFile::channelCount() const { return reader ? reader->channelCount() : 0; }

int64_t TALVENEngineAudioFile::length() const { return reader ? reader->length() : 0; }

std::string baseTrackKey(const std::string& key) {
  if (key.size() >= 2 && key.ends_with("#R")) return key.substr(0, key.size() - 2);
  return key;
}

void talvenSetEngineState(TALVENState state) {
  if (engineState.load(std::memory_order_relaxed) == state) return;
  engineState.store(state, std::memory_order_relaxed);
  onStateChange(state);
}

_TALVENEngine::_TALVENEngine(TALVENVoiceMixer& mixer, Services s) : services(std::move(s)), mixer_(mixer) {}

std::shared_ptr<_TALVENEngine> _TALVENEngine::make(TALVENVoiceMixer& mixer, Services services) {
  std::shared_ptr<_TALVENEngine> engine(new _TALVENEngine(mixer, std::move(services)));
  engine->install();
  return engine;
}

_TALVENEngine& _TALVENEngine::shared() {
  static std::shared_ptr<_TALVENEngine> instance;
  static std::once_flag once;
  std::call_once(once, [] { instance = make(TALVENVoiceMixer::shared(), programServices()); });
  return *instance;
}

void _TALVENEngine::install() {
  spatialAvailable = true;
  // Every closure holds the engine weakly: an engine that is gone leaves its
  // closures in place, and they do nothing.
  const std::weak_ptr<_TALVENEngine> weak = weak_from_this();
  onEngineTick.fill([weak] {
    if (auto e = weak.lock()) e->applyMovements();
  });
  engineSetPositionHook.fill([weak](const std::string& id, float x, float y, float z) {
    if (auto e = weak.lock()) e->setPosition(id, x, y, z);
  });
  engineSetVolumeHook.fill([weak](const std::string& id, float volume) {
    if (auto e = weak.lock()) e->setVolume(id, volume);
  });
  engineSetMutedHook.fill([weak](const std::string& id, bool muted) {
    if (auto e = weak.lock()) e->setMuted(id, muted);
  });
  engineSetSoloHook.fill([weak](const std::string& id, bool solo) {
    if (auto e = weak.lock()) e->setSolo(id, solo);
  });
  engineSetMovementsHook.fill([weak](std::vector<TALVENMovement> movements) {
    if (auto e = weak.lock()) e->activeMovements = std::move(movements);
  });
  applySpeakerMatrixHook.fill([weak] {
    if (auto e = weak.lock()) e->applySpeakerMatrix();
  });
  engineLoadedScanTracks.fill([weak] {
    std::vector<TALVENScanTrack> tracks;
    auto e = weak.lock();
    if (!e) return tracks;
    for (const auto& [key, file] : e->audioFiles)
      if (key == baseTrackKey(key)) tracks.push_back(engineScanTrack(key, *file));
    return tracks;
  });
}
