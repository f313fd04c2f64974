// Preparing the graph of an opened package: environment, reverb, the optional
// speaker matrix, every track's chain, and the output connections.
#include "core/log.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "engine/engine.h"
#include "engine/engine_lookup.h"
#include "engine/player_status.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr double defaultSampleRate = 48'000.0;

}  // namespace

void _TALVENEngine::setReverbPreset(const std::string& name) {
  if (!reverbNode) return;
  const std::string effective = reverbPresetOverride.value_or(name);
  reverbNode->factoryPreset = talvenReverbRoomForPreset(effective);
  if (QString::fromStdString(effective).compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
    reverbNode->wetDryMix = 0;
}

void _TALVENEngine::prepare() {
  if (!spatial || !extractedPath) throw TALVENError::notPrepared();
  try {
    prepareGraph();
  } catch (...) {
    // A package that cannot be prepared is of no use: it is closed, and the
    // folder it was unpacked into goes with it, so a refused load leaves
    // nothing behind (its buffers included).
    close();
    throw;
  }
}

void _TALVENEngine::prepareGraph() {
  talvenLog(TALVENLogLevel::info, "Preparing audio engine...");
  ++loadGeneration_;

  const uint32_t deviceChannels = services.outputChannels ? services.outputChannels() : 2;
  engine = std::make_shared<TALVENAudioGraph>(
      TALVENGraphFormat{defaultSampleRate, deviceChannels, 0});
  environment = std::make_shared<TALVENEnvironmentNode>();
  engine->attach(environment);

  rigLive = false;
  activeMovements.reset();
  matrixChannelOffset.clear();
  matrixNextBus = 0;
  matrixNextChannel = 0;

  if (rigOutputMode == "rig" && !TALVEN_RIG_SPEAKERS.empty()) {
    const int64_t needed = largestSpeakerChannel();
    const auto device = static_cast<int64_t>(engine->outputFormat().channelCount);
    if (device < needed) {
      talvenLog(TALVENLogLevel::error, "Rig needs " + std::to_string(needed) + " channels, device has " +
                                           std::to_string(device) + " - falling back to binaural");
      onError(TALVENError::engineFailed("Rig needs " + std::to_string(needed) + " output channels, device has " +
                                        std::to_string(device)));
    } else {
      createMatrixMixer();
      rigLive = true;
      talvenLog(TALVENLogLevel::info, "Speaker rig active: " + std::to_string(TALVEN_RIG_SPEAKERS.size()) +
                                          " speakers, " + std::to_string(needed) + " channels");
    }
  }

  reverbNode = std::make_shared<TALVENReverbNode>();
  engine->attach(reverbNode);
  setReverbPreset(spatial->environment.reverbPreset);
  const float mix = useSceneReverbBlend ? spatial->environment.reverbMix : reverbBlendOverride;
  reverbNode->wetDryMix = 100.0f * mix;

  if (const auto& attenuation = spatial->environment.distanceAttenuation) {
    // The exponential model whatever the document names; the name is recorded as given.
    environment->distanceAttenuation = TALVENDistanceAttenuationSettings{
        attenuation->referenceDistance, attenuation->maximumDistance, attenuation->rolloffFactor};
    appliedDistanceModel = attenuation->model;
    appliedReferenceDistance = attenuation->referenceDistance;
    appliedMaximumDistance = attenuation->maximumDistance;
    appliedRolloffFactor = attenuation->rolloffFactor;
  }

  // Reading the audio is most of a load and each file stands alone: the files
  // are read side by side, then the chains are built in list order. Tracks
  // that name one file share its one read.
  std::vector<TALVENTrackAudio> audio = openTracksAudio(spatial->tracks, *extractedPath);
  for (TALVENTrackAudio& opened : audio) {
    const auto readAhead = readAheadAudio_.find(opened.file.path);
    if (!opened.error && !opened.streaming && readAhead != readAheadAudio_.end()) opened.buffer = readAhead->second;
  }
  readAheadAudio_.clear();
  readTracksAudio(audio);
  TALVENDerivedBuffers derived;
  for (size_t i = 0; i < audio.size(); ++i) {
    completeTrackAudio(audio, i);
    loadTrack(spatial->tracks[i], audio[i], derived);
  }

  const double rate = engine->outputFormat().sampleRate > 0 ? engine->outputFormat().sampleRate : defaultSampleRate;
  const TALVENGraphFormat stereo{rate, 2, 0};
  if (!rigLive || !matrixUnit) {
    engine->connect(*environment, *reverbNode, stereo);
    engine->connect(*reverbNode, engine->mainMixerNode(), stereo);
  } else {
    const int64_t n = TALVEN_RIG_SPEAKERS.empty() ? 2 : largestSpeakerChannel();
    const auto format = talvenSpeakerMatrixChannels(static_cast<int>(std::min<int64_t>(n, INT32_MAX)), rate);
    if (n <= 0 || !format)
      throw TALVENError::engineFailed("Could not create rig output format (" + std::to_string(n) + " ch)");
    engine->connect(*matrixUnit, engine->outputNode(), *format);
  }
  engine->prepare();

  if (rigLive) {
    setupMatrixGains();
    applySpeakerMatrix();
    routeTrackToMatrix();
  }
  playerPrepared = true;
  spatialActive = playerSpatialEnabled && spatialAvailable;
  reapplyTrackStates();
  talvenLog(TALVENLogLevel::info, "Engine prepared with " + std::to_string(playerNodes.size()) + " tracks");
}
