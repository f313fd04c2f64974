#include "mixer/voice_gains.h"

#include "core/rig_gains.h"
#include "mixer/physics_settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

float distanceOf(const TALVENVoiceGainInputs& in) noexcept {
  return std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z);
}

}  // namespace

void turnByListenerYaw(float& x, float& z, float yaw) noexcept {
  if (yaw == 0.0f) return;
  const float c = std::cos(yaw), s = std::sin(yaw);
  const float rx = c * x - s * z;
  const float rz = s * x + c * z;
  x = rx;
  z = rz;
}

TALVENVoiceDelay voicePropagationDelay(const TALVENVoiceGainInputs& in) noexcept {
  if (in.bedChannel >= 1 || in.physicsBypass || !in.delayApplies || !(in.dopplerOn || in.delayOn)) return {};
  // The distance in metres at the speed of sound.
  double frames = in.worldScale_m * distanceOf(in) / speedOfSoundMS * static_cast<double>(mixerSampleRate);
  if (!(frames > 0.0)) frames = 0.0;
  frames = std::min(frames, 1e12);
  return {in.dopplerOn ? TALVENDelayMode::doppler : TALVENDelayMode::fixed, frames};
}

std::array<float, mixerChannelCount> voiceTargetGains(const TALVENVoiceGainInputs& in,
                                                      const TALVENPanLayout& layout) {
  std::vector<float> pan;
  if (layout.rig.empty()) {
    pan.resize(layout.speakers.size());
    speakerGainsInto(layout.speakers, in.x, in.y, in.z, in.focus, 0.3f, layout.cuts, pan);
  } else {
    pan = rigPanGains(layout.rig, in.x, in.y, in.z, in.spread, in.focus);
  }
  float distanceGain = 1.0f;
  if (in.bedChannel >= 1) {
    // A channel the layout lacks leaves the object panned.
    if (static_cast<size_t>(in.bedChannel) <= pan.size()) {
      std::fill(pan.begin(), pan.end(), 0.0f);
      pan[static_cast<size_t>(in.bedChannel - 1)] = 1.0f;
    }
  } else if (in.distanceRolloff > 0.0f && !in.physicsBypass) {
    distanceGain = 1.0f / ((std::max(distanceOf(in), 1.0f) - 1.0f) * in.distanceRolloff + 1.0f);
  }
  // Channels beyond the layout get silence, so a voice that last played on a
  // larger rig fades out of outputs the current rig does not have.
  std::array<float, mixerChannelCount> gains{};
  const size_t count = std::min<size_t>(pan.size(), mixerChannelCount);
  for (size_t i = 0; i < count; ++i) gains[i] = distanceGain * in.gain * pan[i];
  return gains;
}
