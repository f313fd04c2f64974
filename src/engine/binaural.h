#pragma once
// Spherical-head binaural rendering of up to 32 mono sources at fixed positions:
// per source and ear a whole-sample interaural delay, a one-pole/one-zero head
// shadow and a distance and elevation gain. The object mixer folds the speaker
// rig to headphones with one instance (one source per speaker); offline renders
// make their own.
//
// Threads: configure() on the owner of an unpublished instance; process() on one
// thread at a time (the render thread for the mixer's instance). A changed layout
// gets a new instance rather than a configure() under a running render.
// Coordinates are metres relative to the listener: x right, y up, z front.
#include "core/keyframe.h"
#include "mixer/render_hooks.h"

#include <array>
#include <cstdint>
#include <span>

// Head radius of the mixer's renderer, metres. Read on the main thread.
inline constexpr float binauralHeadRadius = 0.0875f;

// A one-pole/one-zero section y[n] = b0·x[n] + b1·x[n−1] − a1·y[n−1].
struct TALVENShadowFilter {
  float b0 = 1, b1 = 0, a1 = 0;
};

// Delay in whole samples (0 … 63) of the ear whose axis makes cos θ = `cosine`
// with the direction to the source: the extra path around the head plus the
// radius, over the speed of sound. An ear facing the source hears it at once, a
// source straight ahead reaches both ears r/c late, and a longer delay than the
// ring holds (wide heads or ITD scales at 96 kHz and above) stops at 63.
int32_t binauralITDDelay(float cosine, float headRadius_m, float sampleRate_hz, float itdScale);
// The ear's head-shadow filter for the angle θ (radians, 0 = facing the source):
// unity at DC and a high-frequency gain falling from 1 + s at θ = 0 to its
// minimum at 150°.
TALVENShadowFilter binauralShadowFilter(float theta_rad, float headRadius_m, float sampleRate_hz,
                                        float shadowScale);

class TALVENBinaural final : public RenderBinauralFold {
 public:
  static constexpr int64_t maxSources = 32;
  static constexpr int64_t ringLength = 64;  // longest delay + 1

  // No sources, 48 kHz, ITD and shadow scale 1, head radius binauralHeadRadius.
  TALVENBinaural();

  // Replaces the whole configuration: ITD and shadow scale held to 0 … 2, the head
  // radius to 0.05 … 0.15 m, the first 32 positions (a coordinate that is not
  // finite counts as 0). Clears the delay lines and filter states.
  void configure(std::span<const TALVENPosition> positions, float sampleRate_hz, float itdScale,
                 float shadowScale, float headRadius_m);

  // Moves the first min(positions, sourceCount()) sources to new positions (a
  // coordinate that is not finite counts as 0) and keeps the delay lines and
  // filter states: the next process() glides each moved source's delays, gains
  // and head-shadow filters from where they stand to the new values across its
  // block, reading the delay lines between samples meanwhile, so that a source
  // that moves does not click. Real-time safe.
  void moveSources(std::span<const TALVENPosition> positions) noexcept;

  // Renders min(sourceCount(), buffers) sources into `left` and `right`, which are
  // overwritten. A null input buffer contributes nothing and keeps its history.
  // Real-time safe.
  void process(const float* const* inputs, int buffers, float* left, float* right, int frames) noexcept override;
  void clearStates() noexcept override;

  int64_t sourceCount() const noexcept { return count_; }
  float sampleRate() const noexcept { return sr_; }
  float itdScale() const noexcept { return itdScale_; }
  float shadowScale() const noexcept { return shadowScale_; }
  float headRadius() const noexcept { return headRadius_; }
  int32_t delayLeft(int64_t source) const noexcept { return dlyL_[source]; }
  int32_t delayRight(int64_t source) const noexcept { return dlyR_[source]; }
  TALVENShadowFilter shadowLeft(int64_t source) const noexcept { return shadowL_[source]; }
  TALVENShadowFilter shadowRight(int64_t source) const noexcept { return shadowR_[source]; }
  float gainLeft(int64_t source) const noexcept { return gL_[source]; }
  float gainRight(int64_t source) const noexcept { return gR_[source]; }
  int64_t ringPosition() const noexcept { return ringPos_; }

 private:
  template <typename T>
  using PerSource = std::array<T, maxSources>;
  struct Placement {
    int32_t delayLeft, delayRight;
    TALVENShadowFilter shadowLeft, shadowRight;
    float gain;
  };
  // Where the renderer's parameters put a source at p.
  Placement place(TALVENPosition p) const noexcept;
  // One source through a block while its parameters glide from `from` to `to`.
  void processGliding(int64_t j, const float* in, float* left, float* right, int frames, float norm) noexcept;

  int64_t count_ = 0;
  float sr_ = 48'000.0f;
  float itdScale_ = 1.0f;
  float shadowScale_ = 1.0f;
  float headRadius_ = binauralHeadRadius;
  PerSource<int32_t> dlyL_{}, dlyR_{};
  PerSource<TALVENShadowFilter> shadowL_{}, shadowR_{};
  PerSource<float> gL_{}, gR_{};
  // Filter states per source and ear: last filter input and last filter output.
  PerSource<float> xL_{}, yL_{}, xR_{}, yR_{};
  // Per source, the last 64 input samples; the delay lines read from it.
  std::array<std::array<float, ringLength>, maxSources> ring_{};
  int64_t ringPos_ = 0;
  // Sources moved since the last block, and where to.
  PerSource<bool> gliding_{};
  PerSource<Placement> glideTo_{};
};
