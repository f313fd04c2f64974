#pragma once
// The null device: a thread of its own that calls the renderer block after block
// and drops what it renders, at the pace of a real device or as fast as possible.
// It keeps a machine without any audio server working, and drives offline work.
#include "platform/audio_output.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class NullAudioStream final : public AudioBackendStream {
 public:
  NullAudioStream(AudioRenderCallback& render, uint32_t channels, uint32_t sampleRate,
                  uint32_t bufferFrames, NullDevicePace pace);
  ~NullAudioStream() override;

  std::string start() override;
  void stop() override;
  bool isAlive() override { return true; }
  uint32_t bufferFrames() const override { return bufferFrames_; }

 private:
  void run() noexcept;

  AudioRenderCallback& render_;
  const uint32_t sampleRate_;
  const uint32_t bufferFrames_;
  const NullDevicePace pace_;
  std::vector<float> samples_;
  std::vector<float*> planes_;
  std::atomic<bool> running_{false};  // writer: main thread; reader: the null device's thread
  std::thread thread_;
};
