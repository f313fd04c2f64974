#pragma once
// Streaming sample-rate conversion of deinterleaved 32-bit float audio with
// libsoxr at its highest quality (32-bit precision, linear phase). The output
// is aligned with the input: the filter delay is taken out, and drain() gives
// the tail once the input has ended. One converter belongs to one thread at a
// time; process() and drain() do not allocate.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct soxr;

// Converts whole channels held in memory (all of equal length) from one rate to
// another; the result holds round(frames × outputRate / inputRate) frames per
// channel. Nothing (and *error) when the conversion cannot be made.
std::optional<std::vector<std::vector<float>>> resampleChannels(const std::vector<std::vector<float>>& channels,
                                                                double inputRate, double outputRate,
                                                                std::string* error = nullptr);

class SampleRateConverter {
 public:
  // Nothing (and *error) when the rates or the channel count cannot be served.
  static std::unique_ptr<SampleRateConverter> create(double inputRate, double outputRate, int channels,
                                                     std::string* error = nullptr);
  ~SampleRateConverter();
  SampleRateConverter(const SampleRateConverter&) = delete;
  SampleRateConverter& operator=(const SampleRateConverter&) = delete;

  int channelCount() const { return channels_; }

  // Takes up to inputFrames frames and writes up to outputCapacity frames;
  // *consumed receives the input frames taken. Returns the frames written,
  // or -1 on an error. Call again with the rest while input remains.
  int64_t process(const float* const* input, int64_t inputFrames, int64_t* consumed, float* const* output,
                  int64_t outputCapacity);
  // After the last input: writes what is still held; 0 once everything is out.
  int64_t drain(float* const* output, int64_t outputCapacity);

 private:
  SampleRateConverter() = default;
  int64_t run(const float* const* input, int64_t inputFrames, int64_t* consumed, float* const* output,
              int64_t outputCapacity);

  soxr* soxr_ = nullptr;
  int channels_ = 0;
  std::vector<const float*> in_;
  std::vector<float*> out_;
};
