#pragma once
// Output processing that other folders plug into the render cycle: the
// per-channel EQ, the binaural fold and the live loudness meter. The mixer
// takes each as an instance published by an atomic pointer swap and reads the
// pointer once at block start; a replaced instance is retired until the render
// thread has finished a later block. Every method runs on the render thread:
// noexcept, no allocation, no lock.
#include <atomic>

// Process-wide switches set by the speaker rig; read by the render thread.
inline std::atomic<bool> channelFXOn{false};  // run the per-channel EQ
inline std::atomic<bool> binauralOn{false};   // fold the output to two ears

class RenderChannelEQ {
 public:
  virtual ~RenderChannelEQ() = default;
  // Filters the first min(channelCount, 16) channels in place.
  virtual void process(float* const* channels, int channelCount, int frames) noexcept = 0;
  // Sets every filter state to 0 (after a runaway block).
  virtual void clearStates() noexcept = 0;
};

class RenderBinauralFold {
 public:
  virtual ~RenderBinauralFold() = default;
  // Renders the channels into the left and right blocks (overwritten).
  virtual void process(const float* const* channels, int channelCount, float* left, float* right,
                       int frames) noexcept = 0;
  // Sets every delay line and filter state to 0 (after a runaway block).
  virtual void clearStates() noexcept = 0;
};

class RenderLoudnessFeed {
 public:
  virtual ~RenderLoudnessFeed() = default;
  // Feeds one block of the mix (up to 16 channels) at the given rate.
  virtual void process(const float* const* channels, int channelCount, int frames,
                       double sampleRate) noexcept = 0;
};
