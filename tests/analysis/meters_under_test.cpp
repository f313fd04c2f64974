/*
 * Three loudness meters with different interfaces are wrapped as lambdas that take per-channel
 * float audio and a rate and return integrated LUFS as a double. Two of them stream the audio,
 * moving one pointer per channel through it block by block; the third interleaves the whole signal
 * and measures it in a single call. The table is built once, on first use, and callers share it by
 * reference.
 */
#include "analysis/meters_under_test.h"

#include <algorithm>
#include <cmath>

#include "analysis/k_meter.h"
#include "analysis/loudness.h"
#include "analysis/weighted_loudness.h"

namespace testsignals {

std::vector<float> indexWeights(size_t channels) { return loudnessIndexWeights(static_cast<int64_t>(channels)); }

const std::vector<MeterUnderTest>& metersUnderTest() {
  static const std::vector<MeterUnderTest> meters{
      {"LiveMeter",
       [](const Channels& ch, double rate) {
         TALVENLoudness meter;
         meter.offline = true;
         const auto bucket = static_cast<int64_t>(rate * 0.1);
         // Channel 0 sets the length, so there must be at least one channel and the others must be
         // no shorter.
         const auto total = static_cast<int64_t>(ch[0].size());
         std::vector<const float*> at(ch.size());
         for (int64_t start = 0; start < total; start += bucket) {
           for (size_t c = 0; c < ch.size(); ++c) at[c] = ch[c].data() + start;
           // The last block is cut to what is left: 10,000 samples at 48 kHz go in as 4,800, 4,800
           // and 400.
           meter.process(at.data(), static_cast<int64_t>(ch.size()), std::min(bucket, total - start),
                         static_cast<float>(rate));
         }
         return static_cast<double>(meter.integratedLUFS());
       }},
      {"KMeter",
       [](const Channels& ch, double rate) {
         TALVENKMeter meter(static_cast<int64_t>(ch.size()), indexWeights(ch.size()), rate);
         // Odd block sizes: the K-meter's buckets must not depend on them.
         const int64_t block = 1237;
         const auto total = static_cast<int64_t>(ch[0].size());
         std::vector<const float*> at(ch.size());
         for (int64_t start = 0; start < total; start += block) {
           for (size_t c = 0; c < ch.size(); ++c) at[c] = ch[c].data() + start;
           meter.process(at.data(), static_cast<int64_t>(ch.size()), std::min(block, total - start));
         }
         return static_cast<double>(meter.integratedLUFS());
       }},
      {"WeightedBuffer",
       [](const Channels& ch, double rate) {
         return static_cast<double>(
             weightedLoudnessLUFS(interleave(ch), static_cast<int64_t>(ch.size()), rate));
       }},
  };
  return meters;
}

}  // namespace testsignals
