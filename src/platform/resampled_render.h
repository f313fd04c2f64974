#pragma once
// Plays a renderer of one sample rate on a device that runs at another (a JACK
// server at 44.1 or 96 kHz under a 48 kHz mixer): each device buffer is taken
// from a queue that is refilled by rendering one block at the renderer's rate
// and converting it with libsoxr. Every buffer is allocated when it is made and
// the converter is primed before the stream starts, so renderAudio allocates
// nothing. Made and prepared on the main thread; renderAudio runs on the
// device's render thread.
#include "platform/audio_output_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SampleRateConverter;

class ResampledRender final : public AudioRenderCallback {
 public:
  // Nothing (and *error) when the converter cannot be made. `maxBlockFrames`
  // bounds the renderer's block.
  static std::unique_ptr<ResampledRender> create(AudioRenderCallback& renderer, uint32_t channels,
                                                 double rendererRate, double deviceRate, uint32_t maxBlockFrames,
                                                 std::string* error = nullptr);
  ~ResampledRender();

  // The renderer's block: the device's buffer at the renderer's rate, so that
  // the renderer runs about once per device buffer; then the converter's delay
  // is filled with silence. Before the stream starts.
  void prepare(uint32_t deviceBufferFrames);

  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override;

 private:
  ResampledRender(AudioRenderCallback& renderer, uint32_t channels, double ratio, uint32_t maxBlockFrames);
  // Converts one input block into the (empty) queue; false on a converter error.
  bool convert(const float* const* input) noexcept;
  // One block of the renderer, converted into the queue.
  bool refill() noexcept;

  AudioRenderCallback& renderer_;
  const uint32_t channels_;
  const double ratio_;  // device frames per renderer frame
  const uint32_t maxBlock_;
  uint32_t block_;
  std::unique_ptr<SampleRateConverter> converter_;
  std::vector<float> input_;     // channels × maxBlock_, the renderer's block
  std::vector<float> queue_;     // channels × queueCapacity_, converted frames
  std::vector<float*> inPlanes_, queuePlanes_;
  std::vector<const float*> inCursor_;
  std::vector<float*> outCursor_;
  int64_t queueCapacity_ = 0;
  int64_t queued_ = 0, taken_ = 0;  // frames written into and read from the queue
};
