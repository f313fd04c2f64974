#pragma once
// The per-speaker EQ of the object mixer: up to five biquad stages on each of the
// 16 output channels, configured from the speaker rig's filter lists. An instance
// is configured on the main thread and then handed whole to the render thread,
// which alone runs process() and clearStates(); a changed rig gets a new instance.
#include "engine/biquad.h"
#include "mixer/render_hooks.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One EQ stage as the rig files store it.
struct TALVENFilterSpec {
  // "lowpass", "highpass", "notch", "peak", "lowshelf", "highshelf" or "off"; any
  // other text is a stage that passes the signal unchanged.
  std::string type;
  float freq = 0;      // centre or corner frequency, Hz
  float q = 0.707f;    // quality factor
  float gainDB = 0;    // gain of "peak" and the shelves, dB
  friend bool operator==(const TALVENFilterSpec&, const TALVENFilterSpec&) = default;
};

// One point of an EQ response: frequency in Hz and level in dB.
struct TALVENResponsePoint {
  double freq_hz = 0;
  double level_db = 0;
};

class TALVENChannelFX final : public RenderChannelEQ {
 public:
  static constexpr int channelCount = 16;
  static constexpr int stagesPerChannel = 5;
  static constexpr int slotCount = channelCount * stagesPerChannel;  // slot = channel · 5 + stage

  // Every slot off with pass-through coefficients, states 0, 48 kHz.
  TALVENChannelFX() = default;

  // ---- Configuration (the thread that owns an unpublished instance) ----
  // Sets the rate, then (for channel indices 0 … 15) stage k from specs[k]: on with
  // its design when its type is not "off" and its frequency is above 10 Hz,
  // otherwise off with its coefficients kept. Specs beyond the fifth are ignored;
  // every state of the channel is cleared.
  void setChannelFilters(int64_t channelIndex, std::span<const TALVENFilterSpec> specs, float sampleRate_hz);
  // Every slot off and every state 0; coefficients stay.
  void reset() noexcept;
  // True while any slot is on: the mixer runs the EQ only then.
  bool anyOn() const noexcept;

  // ---- Render thread ----
  // Filters the first min(channels, 16) buffers in place (null buffers are skipped);
  // states carry over from block to block.
  void process(float* const* buffers, int channels, int frames) noexcept override;
  // Clears every filter state; coefficients and switches stay (after a runaway block).
  void clearStates() noexcept override;

  // ---- Read-out ----
  float sampleRate() const noexcept { return sr_; }
  bool slotOn(int slot) const noexcept { return on_[slot]; }
  const TALVENBiquad& slot(int index) const noexcept { return slots_[index]; }

  // ---- Designs (any thread) ----
  // The cookbook design of a filter, its frequency held to 10 Hz … 0.45 · rate and
  // its q to at least 0.1.
  static TALVENBiquadCoefficients coefficients(const TALVENFilterSpec& filter, float sampleRate_hz);
  // The summed level of every stage that is not "off" and above 10 Hz, at `points`
  // frequencies spaced logarithmically from 20 Hz to 20 kHz, clamped to −48 … +24 dB.
  static std::vector<TALVENResponsePoint> responseCurve(std::span<const TALVENFilterSpec> specs, int points,
                                                        float sampleRate_hz);

 private:
  std::array<TALVENBiquad, slotCount> slots_{};
  std::array<bool, slotCount> on_{};
  float sr_ = 48'000.0f;
};
