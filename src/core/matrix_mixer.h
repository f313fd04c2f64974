#pragma once
// The speaker matrix of the playback engine's audio graph as plain data: a matrix
// mixer with 64 input buses whose one volume parameter is kept per scope and
// element (master, inputs, outputs, and input × output crosspoints). The graph is
// a model that no audio path renders; main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class TALVENMatrixMixerUnit {
 public:
  enum class Scope { global, input, output };
  static constexpr uint32_t masterElement = 0xFFFFFFFFu;  // global scope: the master gain
  static constexpr uint32_t inputBusCount = 64;

  // Global-scope element of a crosspoint: the input index in the upper 16 bits, the
  // output index in the lower 16. Both must be below 65,536.
  static constexpr uint32_t crosspointElement(uint32_t input, uint32_t output) {
    return input << 16 | output;
  }

  uint32_t elementCount(Scope scope) const;
  void setElementCount(Scope scope, uint32_t count);

  // The volume parameter of an element: linear gain, 0 until set.
  float volume(Scope scope, uint32_t element) const;
  void setVolume(Scope scope, uint32_t element, float gain);

 private:
  std::map<Scope, uint32_t> elementCounts_;
  std::map<std::pair<Scope, uint32_t>, float> volumes_;
};

// A matrix unit with its 64 input buses, ready to be attached to the engine's graph.
// Throws TALVENError engineFailed "Could not create matrix mixer" when it cannot be had.
std::shared_ptr<TALVENMatrixMixerUnit> createMatrixMixerUnit();

// Master, the first max(inputs, 1) input gains and the first max(outputs, 1) output
// gains to 1.0; crosspoints are left as they are.
void matrixMixerUnityGains(TALVENMatrixMixerUnit& unit, int inputs, int outputs);

// One crosspoint's gain. Indices of 65,536 and more cannot be addressed and change nothing.
void setMatrixCrosspointGain(TALVENMatrixMixerUnit& unit, uint32_t input, uint32_t output, float gain);

// Deinterleaved 32-bit float audio of n discrete channels in order.
struct TALVENDiscreteFormat {
  static constexpr uint32_t discreteInOrderTag = 147;
  double sampleRate = 0;
  uint32_t channelCount = 0;
  uint32_t layoutTag = 0;  // discrete-in-order in the upper 16 bits, the count in the lower 16

  friend bool operator==(const TALVENDiscreteFormat&, const TALVENDiscreteFormat&) = default;
};

// The format of the speaker matrix's n outputs at a rate; none when n is not in
// 1 … 65,535 or the rate is not a positive number.
std::optional<TALVENDiscreteFormat> talvenSpeakerMatrixChannels(int channels, double sampleRate);
