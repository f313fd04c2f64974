// Loading a package track: its keys and node chains over its audio, and its
// starting state in the per-track tables.
#include "core/log.h"
#include "core/number_text.h"
#include "core/partner_key.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "engine/engine.h"
#include "engine/player_status.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <new>

namespace {

// The rendering algorithm a track names; the platform's default for any other text.
TALVENRenderingAlgorithm renderingAlgorithmNamed(const std::optional<std::string>& name) {
  if (name == "HRTF") return TALVENRenderingAlgorithm::hrtf;
  if (name == "sphericalHead") return TALVENRenderingAlgorithm::sphericalHead;
  if (name == "equalPowerPanning") return TALVENRenderingAlgorithm::equalPowerPanning;
  return TALVENRenderingAlgorithm::platformDefault;
}

TALVENGraphFormat formatOf(const TALVENFloatBuffer& buffer) {
  return {buffer.sampleRate, static_cast<uint32_t>(buffer.channels.size()), 0};
}

// A buffer made from a read one, once for every track that shares the read.
template <typename Make>
std::shared_ptr<const TALVENFloatBuffer> derivedOnce(
    std::map<const TALVENFloatBuffer*, std::shared_ptr<const TALVENFloatBuffer>>& made, const TALVENFloatBuffer& from,
    Make make) {
  std::shared_ptr<const TALVENFloatBuffer>& slot = made[&from];
  if (!slot) slot = make();
  return slot;
}

// One channel of a buffer as a buffer of its own; none when it has no such channel.
std::shared_ptr<const TALVENFloatBuffer> channelBuffer(const TALVENFloatBuffer& from, int channel) {
  std::optional<TALVENFloatBuffer> half = monoBufferOfChannel(from, channel);
  return half ? std::make_shared<const TALVENFloatBuffer>(std::move(*half)) : nullptr;
}

}  // namespace

float foldGainOf(float foldLaw_db) { return std::pow(10.0f, foldLaw_db / 20.0f); }

std::shared_ptr<const TALVENFloatBuffer> _TALVENEngine::foldToMono(const TALVENFloatBuffer& buffer, float gain_db) {
  if (buffer.channels.size() < 2) return nullptr;
  const auto frames = static_cast<size_t>(std::max<int64_t>(buffer.frameLength, 0));
  const std::vector<float>& left = buffer.channels[0];
  const std::vector<float>& right = buffer.channels[1];
  if (left.size() < frames || right.size() < frames || buffer.sampleRate <= 0) return nullptr;
  const float gain = foldGainOf(gain_db);
  auto mono = std::make_shared<TALVENFloatBuffer>();
  mono->sampleRate = buffer.sampleRate;
  mono->frameLength = buffer.frameLength;
  mono->channels.assign(1, std::vector<float>(frames));
  std::vector<float>& out = mono->channels[0];
  for (size_t i = 0; i < frames; ++i) out[i] = gain * (left[i] + right[i]);
  return mono;
}

void _TALVENEngine::loadTrack(const TALVENTrack& track, const TALVENTrackAudio& audio, TALVENDerivedBuffers& derived) {
  if (audio.error) std::rethrow_exception(audio.error);
  if (!engine || !environment) throw TALVENError::engineFailed("Engine not initialized");
  const auto started = std::chrono::steady_clock::now();
  auto file = std::make_shared<TALVENEngineAudioFile>(audio.file);
  audioFiles[track.id] = file;

  const bool streaming = audio.streaming;
  if (!streaming) {
    const std::shared_ptr<const TALVENFloatBuffer>& buffer = audio.buffer;
    const bool spatialTrack = track.spatialEnabled.value_or(true) && track.type == TALVENTrackType::spatialObject;
    const size_t channels = buffer->channels.size();
    try {
      if (spatialTrack && channels > 1 && track.foldMono.value_or(false)) {
        std::shared_ptr<const TALVENFloatBuffer> mono =
            derivedOnce(derived.mono, *buffer, [&] { return foldToMono(*buffer, foldLawDB); });
        if (!mono) mono = buffer;
        audioBuffers[track.id] = mono;
        createTrackChain(track.id, formatOf(*mono), true, track.renderingAlgorithm);
      } else if (spatialTrack && channels > 1) {
        auto left = derivedOnce(derived.left, *buffer, [&] { return channelBuffer(*buffer, 0); });
        auto right = derivedOnce(derived.right, *buffer, [&] { return channelBuffer(*buffer, 1); });
        if (!left || !right) throw TALVENError::audioLoadFailed("Could not split stereo object " + track.id);
        const std::string rightKey = partnerKey(track.id);
        audioBuffers[track.id] = std::move(left);
        audioBuffers[rightKey] = std::move(right);
        audioFiles[rightKey] = file;
        createTrackChain(track.id, formatOf(*audioBuffers[track.id]), true, track.renderingAlgorithm);
        createTrackChain(rightKey, formatOf(*audioBuffers[rightKey]), true, track.renderingAlgorithm);
      } else {
        audioBuffers[track.id] = buffer;
        createTrackChain(track.id, formatOf(*buffer), spatialTrack,
                         spatialTrack ? track.renderingAlgorithm : std::nullopt);
      }
    } catch (const std::bad_alloc&) {
      // The first buffer that cannot be made ends the load, as one that cannot be read does.
      throw TALVENError::audioLoadFailed("Could not create buffer for " + track.id);
    }
  }

  playerActiveTracks.push_back(track.id);
  trackNames[track.id] = track.name;
  trackTypes[track.id] = track.type;
  trackVolumes[track.id] = track.initialVolume;
  mutedTracks[track.id] = false;
  soloTracks[track.id] = false;
  trackPitches[track.id] = 0;
  trackReverbs[track.id] = 0;
  trackSpreads[track.id] = track.spread.value_or(0.0f);
  trackPositions[track.id] = track.initialPosition.value_or(TALVENPosition{0, 0, 1});

  const double elapsed =
      audio.readSeconds + std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  talvenLog(TALVENLogLevel::info, "⏱ loadTrack " + track.name + " = " + formatC("%.2f", elapsed) +
                                      "s  streaming=" + (streaming ? "true" : "false"));
}

void _TALVENEngine::createTrackChain(const std::string& key, const TALVENGraphFormat& format, bool spatialTrack,
                                     const std::optional<std::string>& renderingAlgorithm) {
  if (!engine || !environment) throw TALVENError::engineFailed("Engine not initialized");
  auto player = std::make_shared<TALVENPlayerNode>();
  auto timePitch = std::make_shared<TALVENTimePitchNode>();
  auto mixer = std::make_shared<TALVENMixerNode>();
  engine->attach(player);
  engine->attach(timePitch);
  engine->attach(mixer);
  playerNodes[key] = player;
  timePitchNodes[key] = timePitch;
  mixerNodes[key] = mixer;
  engine->connect(*player, *timePitch, format);
  engine->connect(*timePitch, *mixer, format);

  if (rigLive && matrixUnit) {
    routeChainToMatrix(key, *mixer, format, spatialTrack);
  } else if (spatialTrack) {
    engine->connect(*mixer, *environment, TALVENGraphFormat{format.sampleRate, 1, 0});
    mixer->renderingAlgorithm = renderingAlgorithmNamed(renderingAlgorithm);
  } else {
    engine->connect(*mixer, engine->mainMixerNode(), format);
  }
}

void _TALVENEngine::routeChainToMatrix(const std::string& key, const TALVENMixerNode& mixer,
                                       const TALVENGraphFormat& format, bool spatialTrack) {
  const uint32_t channels = spatialTrack ? 1 : std::min<uint32_t>(format.channelCount, 2);
  // The matrix has 64 input buses; a key beyond them stays out of the matrix.
  // Sound is rendered by the voice mixer, so the track still plays.
  if (matrixNextBus >= static_cast<int>(TALVENMatrixMixerUnit::inputBusCount)) {
    talvenLog(TALVENLogLevel::warning, "Speaker matrix full (64 inputs): " + key + " not routed");
    return;
  }
  engine->connect(mixer, *matrixUnit, TALVENGraphFormat{format.sampleRate, channels, 0}, 0,
                  static_cast<uint32_t>(matrixNextBus));
  matrixChannelOffset[key] = matrixNextChannel;
  matrixNextBus += 1;
  matrixNextChannel += static_cast<int>(channels);
}

void _TALVENEngine::reapplyTrackStates() {
  // Copies: the setters write these tables while they run.
  const auto positions = trackPositions;
  for (const auto& [id, p] : positions) setPosition(id, p.x, p.y, p.z);
  const auto volumes = trackVolumes;
  const bool anySolo = talvenAnySolo();
  for (const auto& [id, volume] : volumes) setVolume(id, volume, anySolo);
}
