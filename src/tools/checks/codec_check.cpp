#include "tools/checks/codec_check.h"

#include "analysis/analysis_routines.h"
#include "analysis/true_peak.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double kCodecFloorLinear = 1e-7;
constexpr float kCodecFloorDB = -120;
constexpr int64_t kMaxLatencyFrames = 4096;
constexpr int64_t kLatencyMinFrames = 48000;
constexpr int64_t kLatencyWindowFrames = 24000;
constexpr int64_t kCodecScoreStride = 64;
constexpr int64_t kWholeMatchProducts = int64_t{1} << 27;  // products spent weighing candidate delays
constexpr size_t kWorstSpots = 5;

float codecLevelDB(double linear) {
  return linear > kCodecFloorLinear ? float(20.0 * std::log10(linear)) : kCodecFloorDB;
}

std::string lookup(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

TLVCodecResult failedResult(const std::string& presetID, const char* key, int64_t latency = 0) {
  TLVCodecResult r;
  r.presetID = presetID;
  r.latency = latency;
  r.err = lookup(key);
  return r;
}

// The first window of the source mono mix with the largest sum of |x| over
// every 64th sample; the first one always counts, a later one only while a
// whole window still follows it.
int64_t loudestCodecWindow(std::span<const float> mono, int64_t window) {
  const auto frames = int64_t(mono.size());
  int64_t best = 0;
  double bestScore = -1;
  for (int64_t start = 0; start == 0 || start + window < frames - window; start += window) {
    double score = 0;
    for (int64_t i = start; i < std::min(start + window, frames); i += kCodecScoreStride)
      score += std::abs(mono[size_t(i)]);
    if (score > bestScore) {
      bestScore = score;
      best = start;
    }
  }
  return best;
}

// How well the decoded mono mix matches the source's `lag` frames later over
// the whole source, the decoded mix taken as silent past its end: a lag too
// short meets the codec's priming at the start, one too long runs out of
// decoded signal at the end, and one a fraction of a sample off the true delay
// (a period of the tone off it) misses in phase all along.
double wholeMatch(std::span<const float> original, std::span<const float> coded, int64_t lag) {
  const int64_t end = std::min(int64_t(original.size()), int64_t(coded.size()) - lag);
  double sum = 0;
  for (int64_t k = 0; k < end; ++k) sum += double(original[size_t(k)]) * coded[size_t(k + lag)];
  return sum;
}

}  // namespace

std::string TLVCodecResult::verdict() const {
  if (!err.empty() || overs > 0) return "fail";
  if (codedTPDB > 0 || deltaRMSDB > -40) return "warn";
  return "ok";
}

int64_t codecLatencyFrames(std::span<const float> source, std::span<const float> decoded, int channels) {
  if (channels < 1) return 0;
  const std::vector<float> original = monoAverage(source, channels);
  const std::vector<float> coded = monoAverage(decoded, channels);
  const auto frames = int64_t(original.size());
  const auto codedFrames = int64_t(coded.size());
  if (frames <= kLatencyMinFrames || codedFrames <= kLatencyMinFrames) return 0;
  const int64_t window = std::min(frames / 4, kLatencyWindowFrames);
  const int64_t start = loudestCodecWindow(original, window);
  const std::span<const float> part = std::span(original).subspan(size_t(start), size_t(std::min(window, frames - start)));
  if (start >= codedFrames) return 0;
  const std::span<const float> codedPart = std::span(coded).subspan(
      size_t(start), size_t(std::min(start + window + kMaxLatencyFrames, codedFrames) - start));
  // The delay is where the decoded signal matches in phase: on steady material
  // an anti-phase lag correlates almost as strongly in magnitude, and lags
  // whole periods apart match the window about equally. Such candidates are
  // weighed over the whole file, earliest first, within kWholeMatchProducts; on
  // a long file a candidate left unweighed moves its difference level least.
  const std::vector<int> lags = inPhaseLags(codedPart, part, int(kMaxLatencyFrames));
  int64_t latency = lags.empty() ? 0 : std::max(lags.front(), 0);
  if (lags.size() < 2) return latency;
  double bestMatch = -std::numeric_limits<double>::infinity();
  int64_t products = 0;
  for (const int lag : lags) {
    const int64_t candidate = std::max(lag, 0);  // a negative lag counts as 0
    if (products > 0 && products + frames > kWholeMatchProducts) break;
    products += frames;
    const double match = wholeMatch(original, coded, candidate);
    if (match > bestMatch) {
      bestMatch = match;
      latency = candidate;
    }
  }
  return latency;
}

std::vector<float> alignedDifference(std::span<const float> source, std::span<const float> decoded, int channels,
                                     int64_t lag) {
  if (channels < 1 || lag < 0) return {};
  const auto width = size_t(channels);
  const auto n = std::min(int64_t(decoded.size() / width) - lag, int64_t(source.size() / width));
  if (n < 1) return {};
  std::vector<float> difference(size_t(n) * width);
  const float* coded = decoded.data() + size_t(lag) * width;
  for (size_t i = 0; i < difference.size(); ++i) difference[i] = source[i] - coded[i];
  return difference;
}

void sortSpotsByLevel(std::vector<TLVCodecSpot>& spots) {
  std::ranges::stable_sort(spots, [](const TLVCodecSpot& a, const TLVCodecSpot& b) { return a.db > b.db; });
}

TLVCodecResult compareCodecRoundTrip(std::span<const float> source, std::span<const float> decoded, int channels,
                                     int64_t encodedBytes, const std::string& presetID, double rate) {
  if (source.empty() || decoded.empty() || channels < 1) return failedResult(presetID, "cc_err_empty");
  const auto width = size_t(channels);
  const int64_t latency = codecLatencyFrames(source, decoded, channels);
  const int64_t sourceFrames = int64_t(source.size() / width);
  const int64_t n = std::min(int64_t(decoded.size() / width) - latency, sourceFrames);
  const auto wholeRate = int64_t(rate);
  if (n <= wholeRate / 2) return failedResult(presetID, "cc_err_short", latency);

  TLVCodecResult r;
  r.presetID = presetID;
  r.latency = latency;
  const int64_t window = std::max<int64_t>(1, int64_t(rate / 10));
  const float* coded = decoded.data() + size_t(latency) * width;
  float peakO = 0, peakD = 0, peakDelta = 0;
  double sumO = 0, sumD = 0, sumDelta = 0, windowSum = 0;
  std::vector<TLVCodecSpot> spots;
  spots.reserve(size_t(n / window));
  for (int64_t k = 0; k < n; ++k) {
    const size_t at = size_t(k) * width;
    for (size_t c = 0; c < width; ++c) {
      const float o = source[at + c];
      const float d = coded[at + c];
      const float delta = o - d;
      peakO = std::max(peakO, std::abs(o));
      peakD = std::max(peakD, std::abs(d));
      peakDelta = std::max(peakDelta, std::abs(delta));
      if (std::abs(d) > 1.0f) ++r.overs;
      sumO += double(o) * o;
      sumD += double(d) * d;
      windowSum += double(delta) * delta;
    }
    if ((k + 1) % window == 0) {
      const int64_t first = k + 1 - window;
      spots.push_back({double(first) / rate, codecLevelDB(std::sqrt(windowSum / double(window * channels)))});
      sumDelta += windowSum;
      windowSum = 0;
    }
  }
  sumDelta += windowSum;
  const double count = double(n) * double(channels);
  r.origPeakDB = codecLevelDB(peakO);
  r.codedPeakDB = codecLevelDB(peakD);
  r.deltaPeakDB = codecLevelDB(peakDelta);
  r.deltaRMSDB = codecLevelDB(std::sqrt(sumDelta / count));
  r.levelShiftDB = codecLevelDB(std::sqrt(sumD / count)) - codecLevelDB(std::sqrt(sumO / count));
  r.origTPDB = bufferTruePeakDB(source.data(), int64_t(source.size()), channels);
  r.codedTPDB = bufferTruePeakDB(decoded.data(), int64_t(decoded.size()), channels);
  if (encodedBytes >= 1) r.kbpsActual = double(encodedBytes) * 8 / 1000 / (double(sourceFrames) / rate);
  sortSpotsByLevel(spots);
  if (spots.size() > kWorstSpots) spots.resize(kWorstSpots);
  r.worstSpots = std::move(spots);
  talvenLog(TALVENLogLevel::info,
            formatC("Codec Check: %s · Delta %.1f dB · TP %.2f -> %.2f dBTP · %lld Overs · Latenz %lld · %.0f kbps",
                    presetID.c_str(), double(r.deltaRMSDB), double(r.origTPDB), double(r.codedTPDB),
                    static_cast<long long>(r.overs), static_cast<long long>(r.latency), r.kbpsActual));
  return r;
}

std::vector<TLVCodecResult> runCodecCheck(const std::string& path, const std::vector<TLVCodecPreset>& presets,
                                          const ToolProgress& progress, double maxSeconds) {
  const auto report = [&progress](const QString& text, double fraction) {
    if (progress) progress(text, fraction);
  };
  // Refused before the read: the samples are held three times over.
  std::optional<InterleavedPCM> pcm;
  std::string refusal;
  if (wholeFileFitsInMemory(path, kCodecCheckCopies, "Codec Check", maxSeconds))
    pcm = readInterleavedPCM(path, maxSeconds, &refusal);
  if (!pcm) {
    TLVCodecResult failed = failedResult({}, "cc_err_read");
    if (!refusal.empty()) failed.err = refusal;
    return {failed};
  }

  std::vector<TLVCodecResult> results;
  results.reserve(presets.size());
  for (size_t i = 0; i < presets.size(); ++i) {
    const TLVCodecPreset& preset = presets[i];
    report(QString::fromStdString(preset.name), double(i) / double(presets.size()));
    const CodecRoundTripResult coded = codecRoundTrip(pcm->samples, pcm->channels, preset, pcm->sampleRate);
    if (!coded.decoded) {
      results.push_back(failedResult(preset.id, "cc_err_codec"));
      continue;
    }
    results.push_back(compareCodecRoundTrip(pcm->samples, *coded.decoded, pcm->channels, coded.encodedBytes,
                                            preset.id, pcm->sampleRate));
  }
  report(QString(), 1.0);
  return results;
}
