#include "project/peaks.h"

#include "platform/audio_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Samples held per block over all channels (1 MiB of floats): one block is
// all the envelope ever holds of the audio.
constexpr int64_t blockSamples = int64_t{1} << 18;

// Only every 4th frame of a bucket is looked at.
constexpr int64_t frameStep = 4;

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
      for (const float* plane : pointers)
        for (int64_t f = first; f < end; f += frameStep) largest = std::max(largest, std::abs(plane[f - blockStart]));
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
