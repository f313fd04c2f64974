#pragma once
// The two passes of a delivery version's mixdown over a range of frames
// [start, end): every input file read from the same absolute frame in blocks
// of 32,768 frames, scaled by its linear gain and summed into one buffer of
// the output's channels, output channel j taking the input's channel
// min(j, channels - 1). The peak pass gives the largest absolute sample; the
// write pass applies the output gain and the linear fades and hands each
// block to the writer. Memory stays at a block per channel. Both passes stop
// between blocks when the shared job cancel flag is set. Any thread.
#include <cstdint>
#include <string>
#include <vector>

class AudioFileWriter;

inline constexpr int64_t kDeliveryMixBlock = 32768;

struct DeliveryMixInput {
  std::string path;
  float gain = 1;  // linear
};

// The range and the output's channel count.
struct DeliveryMixRange {
  int64_t start = 0;
  int64_t end = 0;
  int channels = 1;
};

// done: the whole range passed. A file that cannot be opened or read is
// unreadable (a mix without it would pass for the whole song); a block the
// writer refuses is unwritable. A file unreadable for a non-finite sample
// gives *refusal (when given) the text that names it.
enum class DeliveryMixOutcome { done, cancelled, unreadable, unwritable };

DeliveryMixOutcome measureDeliveryMixPeak(const std::vector<DeliveryMixInput>& inputs, const DeliveryMixRange& range,
                                          float& peak, std::string* refusal = nullptr);

// fadeInFrames, fadeOutFrames: 0 for none.
DeliveryMixOutcome renderDeliveryMix(const std::vector<DeliveryMixInput>& inputs, const DeliveryMixRange& range,
                                     float outputGain, int64_t fadeInFrames, int64_t fadeOutFrames,
                                     AudioFileWriter& writer, std::string* refusal = nullptr);
