#include "stems/stem_feature_analysis.h"

#include "core/audio_read_failure.h"
#include "platform/audio_file.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kWindow = 1024;
constexpr float kActiveRMS = 0.0025f;
constexpr float kOnsetRise = 0.12f;
constexpr double kSilentFloor = 1e-7;
constexpr float kSilentDB = -120.0f;

// The running sums over the mono mix P = (Y + Z) / 2 of the first two
// channels: squares are taken in float, sums kept in double.
struct Sums {
  static constexpr int kLanes = 4;

  float peak = 0;
  double s2 = 0, d2 = 0, syy = 0, szz = 0, syz = 0;
  float previous = 0;  // the mono sample before, across blocks
  double window = 0;   // squares of the window in progress
  int inWindow = 0;
  int64_t windows = 0, active = 0, onsets = 0, samples = 0;
  float previousRMS = 0;

  void add(const float* y, const float* z, int64_t frames) {
    for (int64_t i = 0; i < frames;) {
      const auto n = static_cast<int>(std::min<int64_t>(kWindow - inWindow, frames - i));
      addRun(y + i, z + i, n);
      i += n;
      inWindow += n;
      if (inWindow == kWindow) closeWindow();
    }
    samples += frames;
  }

  // A run of at most one window's samples, inside one window. The mono mix is
  // taken first; the sums then run in independent lanes (the order of the
  // additions is all that differs from one sample after another).
  void addRun(const float* y, const float* z, int n) {
    float p[kWindow + 1];
    p[0] = previous;
    for (int i = 0; i < n; ++i) p[i + 1] = (y[i] + z[i]) * 0.5f;
    double ls2[kLanes] = {}, ld2[kLanes] = {}, lyy[kLanes] = {}, lzz[kLanes] = {}, lyz[kLanes] = {};
    float lpeak[kLanes] = {};
    int i = 0;
    const auto one = [&](int lane, int at) {
      const float a = y[at], b = z[at], q = p[at + 1];
      const float pp = q * q;
      const float d = q - p[at];
      const float m = std::fabs(q);
      lpeak[lane] = lpeak[lane] < m ? m : lpeak[lane];
      ls2[lane] += pp;
      ld2[lane] += d * d;
      lyy[lane] += a * a;
      lzz[lane] += b * b;
      lyz[lane] += a * b;
    };
    for (; i + kLanes <= n; i += kLanes)
      for (int k = 0; k < kLanes; ++k) one(k, i + k);
    for (; i < n; ++i) one(0, i);
    double run = 0;
    for (int k = 0; k < kLanes; ++k) {
      peak = std::max(peak, lpeak[k]);
      run += ls2[k];
      d2 += ld2[k];
      syy += lyy[k];
      szz += lzz[k];
      syz += lyz[k];
    }
    s2 += run;
    window += run;
    previous = p[n];
  }

  void closeWindow() {
    ++windows;
    const auto r = static_cast<float>(std::sqrt(window / kWindow));
    if (r > kActiveRMS) ++active;
    if (r - previousRMS > kOnsetRise) ++onsets;  // a loud first window counts as an onset
    previousRMS = r;
    window = 0;
    inWindow = 0;
  }
};

float decibels(double value) { return static_cast<float>(20.0 * std::log10(value)); }

}  // namespace

TLVStemFeatures analyzeStemFile(const std::string& path, double fraction) {
  if (!(fraction > 0) || !std::isfinite(fraction)) return {};
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader) return {};
  const int64_t length = reader->length();
  const int channels = reader->channelCount();
  if (length < 1 || channels < 1) return {};
  const auto rate = static_cast<float>(reader->sampleRate());

  std::vector<float> buffer;
  std::vector<float*> planes;
  try {
    buffer.resize(static_cast<size_t>(channels) * kStemAnalysisBlockFrames);
    for (int c = 0; c < channels; ++c) planes.push_back(buffer.data() + c * kStemAnalysisBlockFrames);
  } catch (const std::bad_alloc&) {
    return {};
  }
  // A fraction so small that its step passes the end reads the first block only.
  const double blocksInFile = static_cast<double>(length / kStemAnalysisBlockFrames + 1);
  const int64_t step = std::max<int64_t>(1, std::llround(std::min(1.0 / fraction, blocksInFile)));
  const float* second = planes[channels >= 2 ? 1 : 0];

  Sums sums;
  TLVStemFeatures f;
  for (int64_t start = 0; start < length; start += step * kStemAnalysisBlockFrames) {
    const int64_t wanted = std::min(kStemAnalysisBlockFrames, length - start);
    const int64_t n = reader->seek(start) ? reader->read(planes.data(), wanted) : -1;
    if (n < 0 && reader->nonFiniteFrame() >= 0) {
      TLVStemFeatures refused;
      refused.err = nonFiniteSampleText(path, reader->nonFiniteFrame());
      return refused;
    }
    if (n > 0) sums.add(planes[0], second, n);
    // The reader hands over a block whole unless its data ends: fewer frames
    // inside the stated length mean the file is cut short there.
    f.cutShort = n < wanted;
    if (f.cutShort) break;
  }

  const double rms = sums.samples >= 1 ? std::sqrt(sums.s2 / static_cast<double>(sums.samples)) : 0.0;
  f.rmsDB = rms > kSilentFloor ? decibels(rms) : kSilentDB;
  f.peakDB = sums.peak > kSilentFloor ? decibels(sums.peak) : kSilentDB;
  f.crestDB = std::max(f.peakDB - f.rmsDB, 0.0f);
  f.centroidHz = sums.s2 > 0 ? static_cast<float>(rate / 6.283185f * std::sqrt(sums.d2 / sums.s2)) : 0.0f;
  f.activity = sums.windows > 0 ? static_cast<float>(sums.active) / static_cast<float>(sums.windows) : 0.0f;
  const double seconds = static_cast<double>(sums.samples) / rate;
  f.onsetRate = seconds > 0 ? static_cast<float>(static_cast<double>(sums.onsets) / seconds) : 0.0f;
  if (channels >= 2 && sums.syy > 0 && sums.szz > 0)
    f.width = static_cast<float>(std::clamp(1.0 - sums.syz / std::sqrt(sums.szz * sums.syy), 0.0, 1.0));
  f.relLoud = 0;
  f.sampleRate = rate;
  f.bitDepth = reader->fileFormat().bitsPerChannel;
  f.channels = channels;
  f.durationSec = static_cast<float>(static_cast<double>(length) / rate);
  return f;
}
