#include "stems/waveform_peaks.h"

#include "platform/audio_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

namespace {

constexpr int64_t kPeaksBlockFrames = 65536;

// The largest absolute sample of x[0, n): eight independent lanes, so that no
// comparison waits for the one before and the loop vectorises.
float absolutePeak(const float* x, int64_t n) {
  constexpr int kLanes = 8;
  float lane[kLanes] = {};
  int64_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (int k = 0; k < kLanes; ++k) {
      const float v = std::fabs(x[i + k]);
      lane[k] = lane[k] < v ? v : lane[k];
    }
  float peak = 0;
  for (; i < n; ++i) peak = std::max(peak, std::fabs(x[i]));
  for (const float v : lane) peak = std::max(peak, v);
  return peak;
}

}  // namespace

std::vector<float> waveformPeaks(const std::string& path, int bins) {
  if (bins < 1) return {};
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader) return {};
  const int64_t length = reader->length();
  const int channels = reader->channelCount();
  if (length <= 0 || channels < 1) return {};
  const int64_t framesPerBin = std::max<int64_t>(1, length / bins);

  std::vector<float> buffer;
  std::vector<float*> planes;
  try {
    buffer.resize(static_cast<size_t>(channels) * kPeaksBlockFrames);
  } catch (const std::bad_alloc&) {
    return {};
  }
  for (int c = 0; c < channels; ++c) planes.push_back(buffer.data() + c * kPeaksBlockFrames);
  std::vector<float> peaks(static_cast<size_t>(bins), 0.0f);
  size_t bin = 0;
  float binMax = 0;
  int64_t inBin = 0;
  // Reading stops once every bin is stored: the frames after them are never shown.
  for (int64_t got; bin < peaks.size() && (got = reader->read(planes.data(), kPeaksBlockFrames)) > 0;) {
    for (int64_t i = 0; i < got;) {
      // The rest of the current bin that this block holds, over every channel.
      const int64_t take = std::min(framesPerBin - inBin, got - i);
      for (const float* plane : planes) binMax = std::max(binMax, absolutePeak(plane + i, take));
      inBin += take;
      i += take;
      if (inBin == framesPerBin) {
        if (bin < peaks.size()) peaks[bin] = binMax;
        ++bin;
        binMax = 0;
        inBin = 0;
      }
    }
  }
  if (bin < peaks.size() && binMax > 0) peaks[bin] = binMax;
  const float largest = *std::ranges::max_element(peaks);
  if (largest > 0)
    for (float& p : peaks) p /= largest;
  return peaks;
}
