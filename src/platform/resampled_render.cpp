#include "platform/resampled_render.h"

#include "platform/sample_rate_converter.h"
#include "platform/thread_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The smallest block the renderer is asked for, whatever the device's buffer.
constexpr uint32_t kMinBlockFrames = 16;
// Blocks of silence at most that fill the converter's delay before the stream starts.
constexpr int kMaxPrimingBlocks = 256;
}  // namespace

std::unique_ptr<ResampledRender> ResampledRender::create(AudioRenderCallback& renderer, uint32_t channels,
                                                         double rendererRate, double deviceRate,
                                                         uint32_t maxBlockFrames, std::string* error) {
  auto converter = SampleRateConverter::create(rendererRate, deviceRate, int(channels), error);
  if (!converter || maxBlockFrames < kMinBlockFrames) {
    if (converter && error) *error = "the renderer's block is too small to resample";
    return nullptr;
  }
  std::unique_ptr<ResampledRender> render(
      new ResampledRender(renderer, channels, deviceRate / rendererRate, maxBlockFrames));
  render->converter_ = std::move(converter);
  return render;
}

ResampledRender::ResampledRender(AudioRenderCallback& renderer, uint32_t channels, double ratio,
                                 uint32_t maxBlockFrames)
    : renderer_(renderer),
      channels_(channels),
      ratio_(ratio),
      maxBlock_(maxBlockFrames),
      block_(maxBlockFrames),
      // One block's output with room to spare: what does not fit stays in the converter.
      queueCapacity_(int64_t(std::ceil(double(maxBlockFrames) * ratio)) * 2 + 256) {
  input_.assign(size_t(channels_) * maxBlock_, 0.0f);
  queue_.assign(size_t(channels_) * size_t(queueCapacity_), 0.0f);
  for (uint32_t c = 0; c < channels_; ++c) {
    inPlanes_.push_back(input_.data() + size_t(c) * maxBlock_);
    queuePlanes_.push_back(queue_.data() + size_t(c) * size_t(queueCapacity_));
  }
  inCursor_.resize(channels_);
  outCursor_.resize(channels_);
}

ResampledRender::~ResampledRender() = default;

void ResampledRender::prepare(uint32_t deviceBufferFrames) {
  TALVEN_ASSERT_MAIN_THREAD();
  block_ = std::clamp(uint32_t(std::lround(double(deviceBufferFrames) / ratio_)), kMinBlockFrames, maxBlock_);
  // Silence through the converter until it gives output block after block:
  // its delay is then filled and its buffers have the size the stream needs.
  std::fill(input_.begin(), input_.end(), 0.0f);
  const std::vector<const float*> silence(inPlanes_.begin(), inPlanes_.end());
  int flowing = 0;
  for (int i = 0; i < kMaxPrimingBlocks && flowing < 4; ++i) {
    if (!convert(silence.data())) break;
    flowing = queued_ > 0 ? flowing + 1 : 0;
  }
  queued_ = taken_ = 0;
}

bool ResampledRender::convert(const float* const* input) noexcept {
  queued_ = taken_ = 0;
  int64_t used = 0;
  while (used < int64_t(block_)) {
    for (uint32_t c = 0; c < channels_; ++c) {
      inCursor_[c] = input[c] + used;
      outCursor_[c] = queuePlanes_[c] + queued_;
    }
    int64_t consumed = 0;
    const int64_t produced = converter_->process(inCursor_.data(), int64_t(block_) - used, &consumed,
                                                 outCursor_.data(), queueCapacity_ - queued_);
    if (produced < 0) return false;
    queued_ += produced;
    used += consumed;
    if (produced == 0 && consumed == 0) break;
  }
  return true;
}

bool ResampledRender::refill() noexcept {
  renderer_.renderAudio(inPlanes_.data(), channels_, block_);
  return convert(inPlanes_.data());
}

void ResampledRender::renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept {
  TALVEN_ASSERT_RENDER_THREAD();
  // A converter that stops giving output must not hold the device's thread.
  int refillsLeft = int(double(frames) / std::max(1.0, double(block_) * ratio_)) + 8;
  uint32_t done = 0;
  while (done < frames) {
    if (taken_ == queued_) {
      if (refillsLeft-- == 0 || !refill()) break;
      continue;
    }
    const uint32_t n = uint32_t(std::min<int64_t>(frames - done, queued_ - taken_));
    for (uint32_t c = 0; c < planeCount; ++c) {
      if (c < channels_)
        std::memcpy(planes[c] + done, queuePlanes_[c] + taken_, sizeof(float) * n);
      else
        std::memset(planes[c] + done, 0, sizeof(float) * n);
    }
    taken_ += n;
    done += n;
  }
  for (uint32_t c = 0; c < planeCount && done < frames; ++c) std::memset(planes[c] + done, 0, sizeof(float) * (frames - done));
}
