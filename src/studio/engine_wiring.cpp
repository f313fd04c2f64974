// The render path's wiring: the hooks of the mixer, the output engine, the
// transport, the speaker rig, the engine and the delivery stream. It is built
// into a library of its own (talven_studio_engine) that knows no view, so the
// tests of the render path use the program's own wiring without building the
// windows.
#include "core/partner_key.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "core/scan_track.h"
#include "core/session_report.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "engine/player_interface.h"
#include "engine/speaker_rig.h"
#include "mixer/output_engine.h"
#include "mixer/physics.h"
#include "mixer/render_stats.h"
#include "mixer/stream_engine.h"
#include "mixer/time_driver.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "studio/wiring.h"
#include "tlvd/delivery_stream.h"

void wireMixer(TALVENVoiceMixer& mixer) {
  mixerSetFocusHook.fill([&mixer](const std::string& key, float focus) { mixer.setFocus(key, focus); });
  pushAllObjectPositionsHook.fill([] { pushAllObjectPositions(); });
  sessionReportMixerFacts.fill([&mixer] {
    return TALVENMixerReportFacts{mixer.lastBlockFrames.load(std::memory_order_relaxed),
                                  voicesMixed.load(std::memory_order_relaxed)};
  });
}

void wireOutputEngine(TALVENOutputEngine& output) {
  switchOutputDeviceHook.fill([&output](const QString& name) { output.selectOutputDeviceNamed(name.toStdString()); });
}

void wireTransport(TALVENMixerTransport& transport) {
  restartTimeDriverIfPlayingHook.fill([&transport] { transport.restartTimeDriverIfPlaying(); });
  streamFilesHook.fill([] { TALVENStreamEngine::shared().keepFiles(); });
}

void wireSpeakerRig(SpeakerRig& rig) {
  decideBinauralOutputHook.fill([&rig](int64_t deviceChannels) { rig.updateBinaural(deviceChannels); });
}

void wireEngine(const std::weak_ptr<_TALVENEngine>& weak, TALVENVoiceMixer& mixer) {
  onEngineTick.fill([weak] {
    if (auto e = weak.lock()) e->applyMovements();
  });
  engineSetPositionHook.fill([weak](const std::string& id, float x, float y, float z) {
    if (auto e = weak.lock()) e->setPosition(id, x, y, z);
  });
  // The engine's table is what the windows and reactions read back; the
  // mixer's gain is what is heard, so a reaction's gain, mute or fade reaches
  // both. Mute and solo stay the mixer's own flags: the volume goes as it is.
  engineSetVolumeHook.fill([weak, &mixer](const std::string& id, float volume) {
    if (auto e = weak.lock()) e->setVolume(id, volume);
    mixer.setGain(id, volume);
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

void wireDeliveryStream(TALVENDeliveryStream& stream) {
  onStreamTime.fill([&stream](double t, double) { stream.onTime(t); });
}
