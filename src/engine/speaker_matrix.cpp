// The speaker matrix of a rig graph: every track key feeds a block of matrix
// inputs, every matrix output one speaker (output k feeds the speaker of
// channel k + 1).
#include "core/player_state.h"
#include "core/partner_key.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "engine/engine.h"
#include "engine/engine_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using Scope = TALVENMatrixMixerUnit::Scope;

// The matrix output of a speaker; none for channels that cannot be addressed.
std::optional<uint32_t> outputOf(const TALVENRigSpeaker& speaker) {
  if (speaker.channel < 1 || speaker.channel > 65'536) return std::nullopt;
  return static_cast<uint32_t>(speaker.channel - 1);
}

const TALVENRigSpeaker* speakerNamed(const char* upperName) {
  for (const TALVENRigSpeaker& s : TALVEN_RIG_SPEAKERS) {
    std::string name = s.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (name == upperName) return &s;
  }
  return nullptr;
}

}  // namespace

void _TALVENEngine::createMatrixMixer() {
  if (!engine) throw TALVENError::engineFailed("Engine not initialized");
  matrixUnit = std::make_shared<TALVENMatrixNode>(createMatrixMixerUnit());
  engine->attach(matrixUnit);
}

void _TALVENEngine::setupMatrixGains() {
  if (!matrixUnit) return;
  const int64_t outputs = TALVEN_RIG_SPEAKERS.empty() ? 2 : largestSpeakerChannel();
  matrixMixerUnityGains(*matrixUnit->unit, matrixNextChannel, static_cast<int>(std::min<int64_t>(outputs, 65'536)));
}

void _TALVENEngine::applySpeakerMatrix() {
  if (!matrixUnit) return;
  const int64_t count = TALVEN_RIG_SPEAKERS.empty() ? 2 : std::max<int64_t>(1, largestSpeakerChannel());
  const bool muted = outputMuted.load(std::memory_order_relaxed);
  const bool dimmed = outputDimmed.load(std::memory_order_relaxed);
  const float dimGain = std::pow(10.0f, dimLevelDB.load(std::memory_order_relaxed) / 20.0f);
  for (int64_t k = 0; k < std::min<int64_t>(count, 65'536); ++k) {
    float gain = 1.0f;
    if (muted || isSpeakerMuted(k + 1))
      gain = 0.0f;
    else if (dimmed)
      gain = dimGain;
    matrixUnit->unit->setVolume(Scope::output, static_cast<uint32_t>(k), gain);
  }
}

void _TALVENEngine::routeTrackToMatrix() {
  if (!matrixUnit) return;
  const TALVENRigSpeaker* left = speakerNamed("L");
  const TALVENRigSpeaker* right = speakerNamed("R");
  if (!left || !right) return;
  const auto leftOut = outputOf(*left);
  const auto rightOut = outputOf(*right);
  if (!leftOut || !rightOut) return;
  for (const auto& [key, offset] : matrixChannelOffset) {
    const std::string base = baseTrackKey(key);
    const auto type = trackTypes.find(base);
    if (type == trackTypes.end() || type->second != TALVENTrackType::stage) continue;
    const float g = talvenEffectiveVolume(base);
    const auto in = static_cast<uint32_t>(offset);
    // A one-channel stage track feeds both speakers from its one input; the next
    // input channel belongs to another key.
    const auto chain = mixerNodes.find(key);
    const bool stereo = chain != mixerNodes.end() && engine &&
                        engine->connectionFrom(*chain->second) &&
                        engine->connectionFrom(*chain->second)->format.channelCount >= 2;
    setMatrixCrosspointGain(*matrixUnit->unit, in, *leftOut, g);
    setMatrixCrosspointGain(*matrixUnit->unit, stereo ? in + 1 : in, *rightOut, g);
  }
}

void _TALVENEngine::applyMatrixPanning(const std::string& key, float x, float y, float z) {
  if (!rigLive || !matrixUnit) return;
  const auto offset = matrixChannelOffset.find(key);
  if (offset == matrixChannelOffset.end()) return;
  const std::string base = baseTrackKey(key);
  const auto type = trackTypes.find(base);
  if (type != trackTypes.end() && type->second == TALVENTrackType::stage) return;
  const float g = talvenEffectiveVolume(base);
  const std::vector<float> gains = speakerDistanceGains(TALVEN_RIG_SPEAKERS, x, y, z, talvenTrackFocus(base));
  for (size_t i = 0; i < TALVEN_RIG_SPEAKERS.size() && i < gains.size(); ++i)
    if (const auto out = outputOf(TALVEN_RIG_SPEAKERS[i]))
      setMatrixCrosspointGain(*matrixUnit->unit, static_cast<uint32_t>(offset->second), *out, g * gains[i]);
}
