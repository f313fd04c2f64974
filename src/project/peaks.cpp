#include "project/peaks.h"

#include "platform/audio_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Samples held per block over all channels (64 KiB of floats): one block is
// all the envelope ever holds of the audio, and it is still in the cache when
// it is scanned right after the read.
constexpr int64_t blockSamples = int64_t{1} << 14;

// Only every 4th frame of a bucket is looked at.
constexpr int64_t frameStep = 4;

// The largest absolute value of samples[0], samples[4], … below `count`; 0 for
// none. Four running maxima, so that each comparison need not wait for the last.
float stridedPeak(const float* samples, int64_t count) {
  float m0 = 0, m1 = 0, m2 = 0, m3 = 0;
  int64_t i = 0;
  for (; i + 3 * frameStep < count; i += 4 * frameStep) {
    m0 = std::max(m0, std::abs(samples[i]));
    m1 = std::max(m1, std::abs(samples[i + frameStep]));
    m2 = std::max(m2, std::abs(samples[i + 2 * frameStep]));
    m3 = std::max(m3, std::abs(samples[i + 3 * frameStep]));
  }
  for (; i < count; i += frameStep) m0 = std::max(m0, std::abs(samples[i]));
  return std::max(std::max(m0, m1), std::max(m2, m3));
}

}  // namespace

std::vector<float> computePeaks(const std::string& path, double perSecond) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader) return {};
  return computePeaks(*reader, perSecond);
}

std::vector<float> computePeaks(AudioFileReader& reader, double perSecond) {
  if (!(perSecond > 0) || !std::isfinite(perSecond)) return {};
  const int64_t frames = reader.length() - reader.position();
  const int channels = reader.channelCount();
  if (frames <= 0 || channels < 1) return {};
  // Taken in double and limited before the conversion, so no rate can overflow
  // it; a bucket longer than the file gives the same single value as one as long.
  const double wholeFrames = std::trunc(reader.sampleRate() / perSecond);
  const int64_t bucket = static_cast<int64_t>(std::clamp(wholeFrames, 1.0, static_cast<double>(frames)));

  const int64_t blockFrames = std::max<int64_t>(1, blockSamples / channels);
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(blockFrames));
  std::vector<float*> pointers;
  for (std::vector<float>& plane : planes) pointers.push_back(plane.data());

  std::vector<float> peaks;
  peaks.reserve(static_cast<size_t>((frames + bucket - 1) / bucket));
  int64_t bucketStart = 0;  // frames from the reader's start position
  float largest = 0;
  for (int64_t blockStart = 0; blockStart < frames;) {
    const int64_t got = reader.read(pointers.data(), std::min(blockFrames, frames - blockStart));
    // A read error, or data ending early, would give a shorter envelope that
    // looks whole: none is given instead.
    if (got <= 0) return {};
    const int64_t blockEnd = blockStart + got;
    for (int64_t at = blockStart; at < blockEnd;) {
      const int64_t bucketEnd = bucketStart + bucket;
      const int64_t end = std::min(bucketEnd, blockEnd);
      // The first of the bucket's every-4th frames at or after `at`.
      const int64_t first = bucketStart + (at - bucketStart + frameStep - 1) / frameStep * frameStep;
      if (first < end)
        for (const float* plane : pointers) largest = std::max(largest, stridedPeak(plane + (first - blockStart), end - first));
      at = end;
      if (end == bucketEnd) {
        peaks.push_back(largest);
        largest = 0;
        bucketStart = bucketEnd;
      }
    }
    blockStart = blockEnd;
  }
  if (bucketStart < frames) peaks.push_back(largest);  // the short last bucket
  return peaks;
}
