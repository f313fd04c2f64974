#include "platform/audio_output_null.h"

#include <chrono>
#include <pthread.h>

NullAudioStream::NullAudioStream(AudioRenderCallback& render, uint32_t channels, uint32_t sampleRate,
                                 uint32_t bufferFrames, NullDevicePace pace)
    : render_(render),
      sampleRate_(sampleRate),
      bufferFrames_(bufferFrames),
      pace_(pace),
      samples_(size_t(channels) * bufferFrames),
      planes_(channels) {
  for (uint32_t c = 0; c < channels; ++c) planes_[c] = samples_.data() + size_t(c) * bufferFrames;
}

NullAudioStream::~NullAudioStream() { stop(); }

std::string NullAudioStream::start() {
  if (thread_.joinable()) return {};
  running_.store(true, std::memory_order_relaxed);
  thread_ = std::thread([this] { run(); });
  return {};
}

void NullAudioStream::stop() {
  running_.store(false, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

void NullAudioStream::run() noexcept {
  pthread_setname_np(pthread_self(), "tlv.null.output");
  using clock = std::chrono::steady_clock;
  const auto block = std::chrono::duration_cast<clock::duration>(
      std::chrono::duration<double>(double(bufferFrames_) / double(sampleRate_)));
  auto due = clock::now();
  while (running_.load(std::memory_order_relaxed)) {
    render_.renderAudio(planes_.data(), uint32_t(planes_.size()), bufferFrames_);
    if (pace_ == NullDevicePace::asFastAsPossible) continue;
    due += block;
    const auto now = clock::now();
    // Behind by more than a block: a real device would have dropped it, so the
    // pace restarts from now instead of rendering a burst to catch up.
    if (now > due + block) due = now;
    std::this_thread::sleep_until(due);
  }
}
