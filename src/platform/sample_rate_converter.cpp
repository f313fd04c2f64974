#include "platform/sample_rate_converter.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

std::unique_ptr<SampleRateConverter> SampleRateConverter::create(double inputRate, double outputRate, int channels,
                                                                 std::string* error) {
  if (!(inputRate > 0) || !(outputRate > 0) || !std::isfinite(inputRate) || !std::isfinite(outputRate) ||
      channels < 1 || channels > 1024) {
    if (error) *error = "unsupported rates or channel count";
    return nullptr;
  }
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_32_BITQ | SOXR_LINEAR_PHASE, SOXR_HI_PREC_CLOCK);
  // One thread: conversions already run on background queues, and results stay reproducible.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t failure = nullptr;
  soxr_t handle = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &failure, &io, &quality, &runtime);
  if (!handle || failure) {
    if (handle) soxr_delete(handle);
    if (error) *error = failure ? failure : "soxr_create failed";
    return nullptr;
  }
  std::unique_ptr<SampleRateConverter> converter(new SampleRateConverter);
  converter->soxr_ = handle;
  converter->channels_ = channels;
  converter->in_.resize(static_cast<size_t>(channels));
  converter->out_.resize(static_cast<size_t>(channels));
  return converter;
}

SampleRateConverter::~SampleRateConverter() {
  if (soxr_) soxr_delete(soxr_);
}

int64_t SampleRateConverter::process(const float* const* input, int64_t inputFrames, int64_t* consumed,
                                     float* const* output, int64_t outputCapacity) {
  if (inputFrames <= 0) {
    // soxr reads an empty input as the end of the stream; nothing to do yet.
    if (consumed) *consumed = 0;
    return 0;
  }
  return run(input, inputFrames, consumed, output, outputCapacity);
}

int64_t SampleRateConverter::drain(float* const* output, int64_t outputCapacity) {
  return run(nullptr, 0, nullptr, output, outputCapacity);
}

int64_t SampleRateConverter::run(const float* const* input, int64_t inputFrames, int64_t* consumed,
                                 float* const* output, int64_t outputCapacity) {
  for (int c = 0; c < channels_; ++c) {
    in_[static_cast<size_t>(c)] = input ? input[c] : nullptr;
    out_[static_cast<size_t>(c)] = output[c];
  }
  size_t taken = 0;
  size_t written = 0;
  const soxr_error_t failure =
      soxr_process(soxr_, input ? in_.data() : nullptr, static_cast<size_t>(inputFrames), &taken, out_.data(),
                   static_cast<size_t>(outputCapacity), &written);
  if (consumed) *consumed = static_cast<int64_t>(taken);
  return failure ? -1 : static_cast<int64_t>(written);
}

std::optional<std::vector<std::vector<float>>> resampleChannels(const std::vector<std::vector<float>>& channels,
                                                                double inputRate, double outputRate,
                                                                std::string* error) {
  const auto converter = SampleRateConverter::create(inputRate, outputRate, static_cast<int>(channels.size()), error);
  if (!converter) return std::nullopt;
  const auto frames = static_cast<int64_t>(channels.front().size());
  const auto expected = static_cast<int64_t>(std::llround(static_cast<double>(frames) * outputRate / inputRate));
  std::vector<std::vector<float>> out(channels.size(), std::vector<float>(static_cast<size_t>(expected)));
  std::vector<const float*> in(channels.size());
  std::vector<float*> cursor(channels.size());
  int64_t taken = 0, written = 0;
  const auto point = [&] {
    for (size_t c = 0; c < channels.size(); ++c) {
      in[c] = channels[c].data() + taken;
      cursor[c] = out[c].data() + written;
    }
  };
  while (taken < frames && written < expected) {
    point();
    int64_t consumed = 0;
    const int64_t produced = converter->process(in.data(), frames - taken, &consumed, cursor.data(), expected - written);
    if (produced < 0 || (produced == 0 && consumed == 0)) break;
    taken += consumed;
    written += produced;
  }
  while (written < expected) {
    point();
    const int64_t produced = converter->drain(cursor.data(), expected - written);
    if (produced <= 0) break;
    written += produced;
  }
  if (taken < frames || written < expected) {
    if (error) *error = "sample-rate conversion ended early";
    return std::nullopt;
  }
  return out;
}
