#include "core/matrix_mixer.h"

#include "core/package_types.h"

#include <algorithm>
#include <cmath>
#include <new>

uint32_t TALVENMatrixMixerUnit::elementCount(Scope scope) const {
  const auto found = elementCounts_.find(scope);
  return found == elementCounts_.end() ? 1 : found->second;
}

void TALVENMatrixMixerUnit::setElementCount(Scope scope, uint32_t count) { elementCounts_[scope] = count; }

float TALVENMatrixMixerUnit::volume(Scope scope, uint32_t element) const {
  const auto found = volumes_.find({scope, element});
  return found == volumes_.end() ? 0.0f : found->second;
}

void TALVENMatrixMixerUnit::setVolume(Scope scope, uint32_t element, float gain) {
  volumes_[{scope, element}] = gain;
}

std::shared_ptr<TALVENMatrixMixerUnit> createMatrixMixerUnit() {
  std::shared_ptr<TALVENMatrixMixerUnit> unit;
  try {
    unit = std::make_shared<TALVENMatrixMixerUnit>();
  } catch (const std::bad_alloc&) {
    throw TALVENError::engineFailed("Could not create matrix mixer");
  }
  unit->setElementCount(TALVENMatrixMixerUnit::Scope::input, TALVENMatrixMixerUnit::inputBusCount);
  return unit;
}

void matrixMixerUnityGains(TALVENMatrixMixerUnit& unit, int inputs, int outputs) {
  using Scope = TALVENMatrixMixerUnit::Scope;
  unit.setVolume(Scope::global, TALVENMatrixMixerUnit::masterElement, 1.0f);
  for (int i = 0; i < std::max(inputs, 1); ++i) unit.setVolume(Scope::input, static_cast<uint32_t>(i), 1.0f);
  for (int o = 0; o < std::max(outputs, 1); ++o) unit.setVolume(Scope::output, static_cast<uint32_t>(o), 1.0f);
}

void setMatrixCrosspointGain(TALVENMatrixMixerUnit& unit, uint32_t input, uint32_t output, float gain) {
  // A wider index would spill into the other half and move a different crosspoint.
  if (input > 0xFFFF || output > 0xFFFF) return;
  unit.setVolume(TALVENMatrixMixerUnit::Scope::global, TALVENMatrixMixerUnit::crosspointElement(input, output),
                 gain);
}

std::optional<TALVENDiscreteFormat> talvenSpeakerMatrixChannels(int channels, double sampleRate) {
  if (channels <= 0 || channels > 0xFFFF || !(sampleRate > 0) || !std::isfinite(sampleRate))
    return std::nullopt;
  const auto count = static_cast<uint32_t>(channels);
  return TALVENDiscreteFormat{sampleRate, count, TALVENDiscreteFormat::discreteInOrderTag << 16 | count};
}
