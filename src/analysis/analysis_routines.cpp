#include "analysis/analysis_routines.h"

#include "core/audio_convert.h"
#include "core/audio_read_failure.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/utf8_text.h"
#include "engine/crossover.h"
#include "platform/audio_file.h"
#include "platform/memory_reuse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace {

constexpr int64_t kReadBlockFrames = 65536;
// What is reserved up front at most; the header's length is the file's claim.
constexpr size_t kMaxReservedSamples = size_t(1) << 26;
constexpr double kFloorLinear = 1e-7;
constexpr float kFloorDB = -120.0f;

float levelDB(double rms) { return rms > kFloorLinear ? float(20.0 * std::log10(rms)) : kFloorDB; }

}  // namespace

std::optional<InterleavedPCM> readInterleavedPCM(const std::string& path, double limitSeconds, std::string* refusal) {
  const auto unreadable = [&path] {
    talvenLog(TALVENLogLevel::error,
              "Codec Check: " + escapedUTF8(std::filesystem::path(path).filename().native()) + " nicht lesbar");
    return std::nullopt;
  };
  const auto reader = AudioFileReader::open(path);
  if (!reader) return unreadable();
  const double rate = reader->sampleRate();
  const int channels = reader->channelCount();
  if (!(rate > 0) || channels <= 0 || reader->length() <= 0) return std::nullopt;

  int64_t target = reader->length();
  if (limitSeconds > 0) target = std::min(target, int64_t(rate * limitSeconds));
  const auto width = size_t(channels);
  std::vector<std::vector<float>> planes(width, std::vector<float>(size_t(kReadBlockFrames)));
  std::vector<float*> pointers(width);
  for (size_t c = 0; c < width; ++c) pointers[c] = planes[c].data();

  InterleavedPCM pcm;
  pcm.channels = channels;
  pcm.sampleRate = rate;
  pcm.samples.reserve(std::min(size_t(target) * width, kMaxReservedSamples));
  adviseHugePages(pcm.samples.data(), pcm.samples.capacity() * sizeof(float));
  int64_t total = 0;
  while (total < target) {
    const int64_t wanted = std::min(target - total, kReadBlockFrames);
    const int64_t got = reader->read(pointers.data(), wanted);
    // A read error part-way is a failure, never a shorter buffer.
    if (got < 0) {
      if (refusal && reader->nonFiniteFrame() >= 0) *refusal = nonFiniteSampleText(path, reader->nonFiniteFrame());
      return unreadable();
    }
    if (got == 0) break;
    const size_t at = pcm.samples.size();
    pcm.samples.resize(at + size_t(got) * width);
    float* out = pcm.samples.data() + at;
    for (size_t i = 0; i < size_t(got); ++i)
      for (size_t c = 0; c < width; ++c) *out++ = planes[c][i];
    total += got;  // a short read is not the end: compressed formats decode in pieces
  }
  if (pcm.samples.empty()) return std::nullopt;
  return pcm;
}

bool wholeFileFitsInMemory(const std::string& path, double copies, const std::string& tool, double limitSeconds) {
  const std::optional<AudioFileInfo> info = audioFileInfo(path);
  const std::optional<uint64_t> available = availableMemoryBytes();
  if (!info || !available || info->frames <= 0 || info->channels <= 0) return true;
  double frames = double(info->frames);
  if (limitSeconds > 0 && info->sampleRate > 0) frames = std::min(frames, std::ceil(limitSeconds * info->sampleRate));
  const double bytes = frames * info->channels * double(sizeof(float)) * copies;
  if (bytes <= 0.8 * double(*available)) return true;
  talvenLog(TALVENLogLevel::error, formatC("%s: %s braucht %.1f GB Speicher, verfuegbar sind %.1f GB", tool.c_str(),
                                           std::filesystem::path(path).filename().string().c_str(), bytes / 1e9,
                                           double(*available) / 1e9));
  return false;
}

std::vector<float> monoAverage(std::span<const float> interleaved, int channels) {
  if (channels < 2) return {interleaved.begin(), interleaved.end()};
  const auto width = size_t(channels);
  const size_t frames = interleaved.size() / width;
  std::vector<float> mono = largeFloatBuffer(frames);
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (size_t c = 0; c < width; ++c) sum += interleaved[i * width + c];
    mono[i] = sum / float(channels);
  }
  return mono;
}

std::vector<float> extractChannel(std::span<const float> interleaved, int channels, int index) {
  if (channels <= 0 || index < 0 || index >= channels) return {};
  const auto width = size_t(channels);
  const size_t frames = interleaved.size() / width;
  std::vector<float> channel = largeFloatBuffer(frames);
  for (size_t i = 0; i < frames; ++i) channel[i] = interleaved[size_t(index) + i * width];
  return channel;
}

std::vector<float> bandPassLR4(std::span<const float> mono, double sampleRate, double lowHz, double highHz) {
  std::vector<float> out(mono.begin(), mono.end());
  TALVENBandPassLR4(sampleRate, lowHz, highHz).process(out);
  return out;
}

TALVENBandPassLR4::TALVENBandPassLR4(double sampleRate, double lowHz, double highHz) {
  if (lowHz > 0) highPass_ = TALVENLR4::highpass(float(lowHz), float(sampleRate));
  if (highHz > 0 && highHz < sampleRate / 2) lowPass_ = TALVENLR4::lowpass(float(highHz), float(sampleRate));
}

void TALVENBandPassLR4::process(std::span<float> samples) noexcept {
  for (float& x : samples) x = process(x);
}

std::vector<float> stereoMid(std::span<const float> stereo) {
  std::vector<float> mid(stereo.size() / 2);
  for (size_t t = 0; t < mid.size(); ++t) mid[t] = (stereo[2 * t] + stereo[2 * t + 1]) * 0.5f;
  return mid;
}

float bassBandLevelDB(std::vector<float> mono, double sampleRate) {
  TALVENBandPassLR4(sampleRate, 20, 180).process(mono);
  return rmsDB(mono);
}

float normalizedCorrelation(std::span<const float> a, std::span<const float> b) {
  const size_t n = std::min(a.size(), b.size());
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += double(a[i]) * b[i];
    saa += double(a[i]) * a[i];
    sbb += double(b[i]) * b[i];
  }
  const double denominator = std::sqrt(saa * sbb);
  return denominator > 1e-12 ? float(sab / denominator) : 0.0f;
}

namespace {

// Σ x[i]·y[i] in double precision over eight interleaved partial sums, which
// the compiler turns into vector arithmetic (one running sum cannot be, as
// reordering it changes the result); the same split for every call, so equal
// inputs give equal sums.
double dotProduct(const float* x, const float* y, size_t n) noexcept {
  constexpr size_t kLanes = 8;
  double lane[kLanes] = {};
  const size_t whole = n - n % kLanes;
  for (size_t i = 0; i < whole; i += kLanes)
    for (size_t k = 0; k < kLanes; ++k) lane[k] += double(x[i + k]) * double(y[i + k]);
  double s = 0;
  for (size_t i = whole; i < n; ++i) s += double(x[i]) * double(y[i]);
  for (size_t k = 0; k < kLanes; ++k) s += lane[k];
  return s;
}

// Σ a[i]·b[i − lag] over the samples where both are; none when that overlap is
// 16 samples or shorter.
std::optional<double> lagSum(std::span<const float> a, std::span<const float> b, int64_t lag) noexcept {
  const int64_t first = std::max<int64_t>(lag, 0);
  const int64_t last = std::min(int64_t(b.size()) + lag, int64_t(a.size()));
  if (last - first <= 16) return std::nullopt;
  return dotProduct(a.data() + first, b.data() + (first - lag), size_t(last - first));
}

}  // namespace

CorrelationLag crossCorrelationLag(std::span<const float> a, std::span<const float> b, int maxLag) {
  if (a.empty() || b.empty() || maxLag <= 0) return {};
  double ea = 0, eb = 0;
  for (const float x : a) ea += double(x) * x;
  for (const float x : b) eb += double(x) * x;
  const double norm = std::sqrt(ea * eb);
  if (!(norm > 1e-12)) return {};

  int bestLag = 0;
  double best = 0;
  double bestAbs = 0;
  for (int64_t lag = -maxLag; lag <= maxLag; ++lag) {
    const std::optional<double> s = lagSum(a, b, lag);
    // Strictly larger only: among equal magnitudes the earliest (most negative) lag stays.
    if (s && std::abs(*s) > bestAbs) {
      bestAbs = std::abs(*s);
      best = *s;
      bestLag = int(lag);
    }
  }
  return {bestLag, float(best / norm)};
}

std::vector<int> inPhaseLags(std::span<const float> a, std::span<const float> b, int maxLag) {
  constexpr double kPeakTolerance = 1e-2;
  if (a.empty() || b.empty() || maxLag <= 0) return {};
  // One sum per lag from -maxLag; 0 where the overlap is too short to count.
  std::vector<double> sums(size_t(2 * maxLag + 1), 0.0);
  double best = 0;
  for (int64_t lag = -maxLag; lag <= maxLag; ++lag) {
    sums[size_t(lag + maxLag)] = lagSum(a, b, lag).value_or(0.0);
    best = std::max(best, sums[size_t(lag + maxLag)]);
  }
  std::vector<int> lags;
  if (!(best > 0)) return lags;
  for (size_t i = 0; i < sums.size(); ++i) {
    const bool peak = (i == 0 || sums[i] >= sums[i - 1]) && (i + 1 == sums.size() || sums[i] >= sums[i + 1]);
    if (peak && sums[i] >= best * (1 - kPeakTolerance)) lags.push_back(int(i) - maxLag);
  }
  return lags;
}

float rmsDB(std::span<const float> samples) {
  if (samples.empty()) return kFloorDB;
  double sum = 0;
  for (const float x : samples) sum += double(x) * x;
  return levelDB(std::sqrt(sum / double(samples.size())));
}

float rmsLevelDifferenceDB(std::span<const float> a, std::span<const float> b) {
  if (a.empty() || b.empty()) return 0;
  const auto rms = [](std::span<const float> samples) {
    return std::sqrt(dotProduct(samples.data(), samples.data(), samples.size()) / double(samples.size()));
  };
  const double ra = rms(a);
  const double rb = rms(b);
  if (!(ra > 1e-9) || !(rb > 1e-9)) return 0;
  return levelDB(ra) - levelDB(rb);
}

std::vector<float> windowedRMSDB(std::span<const float> interleaved, int channels, double windowFrames) {
  // Outside the callers' domain (no channel, a window shorter than a frame) there is no window.
  if (channels < 1 || !(windowFrames >= 1)) return {};
  const auto width = size_t(channels);
  const auto window = size_t(std::min(windowFrames, double(interleaved.size())));
  const size_t frames = interleaved.size() / width;
  std::vector<float> levels;
  if (window >= frames) return levels;
  const size_t windowSamples = window * width;
  for (size_t k = 0; (k + 1) * window <= frames; ++k) {
    double sum = 0;
    for (size_t i = k * windowSamples; i < (k + 1) * windowSamples; ++i)
      sum += double(interleaved[i]) * interleaved[i];
    levels.push_back(levelDB(std::sqrt(sum / double(windowSamples))));
  }
  return levels;
}

float levelRangeDB(std::span<const float> levels) {
  constexpr float kGateDB = -70;
  constexpr size_t kMinLevels = 5;
  std::vector<float> counted;
  std::ranges::copy_if(levels, std::back_inserter(counted), [](float v) { return v > kGateDB; });
  const size_t n = counted.size();
  if (n < kMinLevels) return 0;
  std::ranges::sort(counted);
  return counted[size_t(0.95 * double(n))] - counted[size_t(0.1 * double(n))];
}
