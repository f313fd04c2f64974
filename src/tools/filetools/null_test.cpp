#include "tools/filetools/null_test.h"

#include "analysis/analysis_routines.h"
#include "core/audio_convert.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/memory_reuse.h"
#include "tools/filetools/null_test_offset.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float kNullFloorDB = -120;
constexpr double kNullFloorLinear = 1e-7;
// A run holds both decoded files, whose buffers become two of the lists it
// hands back, and the third list besides; a buffer growing while a file
// is read briefly takes up to twice its size. Three times what the two files
// take decoded covers all of it.
constexpr double kHeldPerDecodedByte = 3;
constexpr size_t kWorstKept = 5;
constexpr float kSmallestAppliedGainDB = 0.005f;

// 20·log10 of a linear value taken to single precision first, floored at -120 dB.
float levelOf(double linear) {
  const auto value = float(linear);
  return value <= kNullFloorLinear ? kNullFloorDB : float(20.0 * std::log10(double(value)));
}

float rmsLevel(double sumOfSquares, double count) { return levelOf(std::sqrt(sumOfSquares / count)); }

TLVNullRun failedNullRun(const QString& text) {
  TLVNullRun run;
  run.result.err = text.toStdString();
  return run;
}

// Bytes the decoded samples of a file take, from its header; 0 when unknown.
double decodedBytes(const std::string& path) {
  const std::optional<AudioFileInfo> info = audioFileInfo(path);
  if (!info || info->frames <= 0 || info->channels <= 0) return 0;
  return double(info->frames) * info->channels * double(sizeof(float));
}

// Whether the run would hold at most half the memory available (true when unknown).
bool fitsInMemory(const std::string& pathA, const std::string& pathB, std::optional<uint64_t> available) {
  if (!available) return true;
  return kHeldPerDecodedByte * (decodedBytes(pathA) + decodedBytes(pathB)) <= 0.5 * double(*available);
}

// The first n samples of a buffer as a list of its own; a buffer that grew
// well beyond them while it was read is copied to their size.
std::vector<float> listOf(std::vector<float> samples, size_t n) {
  samples.resize(n);
  if (samples.capacity() > n + n / 4) samples.shrink_to_fit();
  return samples;
}

// The sums of the pass over some samples: of A, of matched B and of the
// residual, and the residual's peak.
struct PassSums {
  double a = 0, b = 0, residual = 0;
  float peak = 0;
  void add(const PassSums& more) {
    a += more.a;
    b += more.b;
    residual += more.residual;
    peak = std::max(peak, more.peak);
  }
};

// The pass over samples [from, to) of the compared stretches: B scaled by
// `factor`, the residual A - B, the sums. Sample i of each list is written
// only after sample i of both stretches is read, so a list may take the place
// of its own stretch, or of one that lies further on in the same buffer.
PassSums passOver(const float* a, const float* b, float factor, float* aligned, float* matched, float* residual,
                  size_t from, size_t to) {
  const bool copyA = aligned != a;
  PassSums sums;
  for (size_t i = from; i < to; ++i) {
    const float x = a[i];
    const float y = b[i] * factor;
    const float d = x - y;
    if (copyA) aligned[i] = x;
    matched[i] = y;
    residual[i] = d;
    sums.a += double(x) * x;
    sums.b += double(y) * y;
    sums.residual += double(d) * d;
    sums.peak = std::max(sums.peak, std::abs(d));
  }
  return sums;
}

TLVNullRun compare(const std::string& pathA, const std::string& pathB, bool matchGain, bool matchPol) {
  std::string refusal;
  std::optional<InterleavedPCM> a = readInterleavedPCM(pathA, 0, &refusal);
  if (!a)
    return failedNullRun(refusal.empty() ? talvenLocalized(QStringLiteral("nt_err_a")) : QString::fromStdString(refusal));
  std::optional<InterleavedPCM> b = readInterleavedPCM(pathB, 0, &refusal);
  if (!b)
    return failedNullRun(refusal.empty() ? talvenLocalized(QStringLiteral("nt_err_b")) : QString::fromStdString(refusal));
  if (a->channels != b->channels)
    return failedNullRun(talvenLocalizedFormat(QStringLiteral("nt_err_channels"), {a->channels, b->channels}));
  if (std::abs(a->sampleRate - b->sampleRate) >= 1)
    return failedNullRun(
        talvenLocalizedFormat(QStringLiteral("nt_err_rate"), {qint64(a->sampleRate), qint64(b->sampleRate)}));

  const int channels = a->channels;
  const double rate = a->sampleRate;
  const auto width = int64_t(channels);
  const TLVNullOffset found = findNullTestOffset(a->samples, b->samples, channels, rate);
  const int64_t o = found.offset;
  const int64_t startA = std::max<int64_t>(0, -o);
  const int64_t startB = std::max<int64_t>(0, o);
  const int64_t overlap = std::min(int64_t(a->samples.size()) / width - startA, int64_t(b->samples.size()) / width - startB);

  TLVNullRun run;
  TLVNullResult& r = run.result;
  r.offset = o;
  r.offsetMs = double(o) / rate * 1000;
  r.corr = found.corr;
  r.flipped = found.corr < 0;
  r.channels = channels;
  r.rate = rate;
  if (overlap <= int64_t(rate) / 10) {
    r.err = talvenLocalized(QStringLiteral("nt_err_overlap")).toStdString();
    return run;
  }

  const auto n = size_t(overlap * width);
  const float* stretchA = a->samples.data() + startA * width;
  const float* stretchB = b->samples.data() + startB * width;
  // The level difference before the polarity: squares do not change with the sign.
  float factor = matchPol && found.corr < 0 ? -1.0f : 1.0f;
  if (matchGain) {
    r.gainDB = rmsLevelDifferenceDB({stretchA, n}, {stretchB, n});
    if (std::abs(r.gainDB) > kSmallestAppliedGainDB) factor *= float(std::pow(10.0, double(r.gainDB) / 20));
  }

  // Each decoded buffer takes its file's list when its stretch starts at its
  // first sample. A stretch that starts later (at most one does) is not moved
  // to the front: its buffer takes the residual and its list the fresh
  // buffer, which otherwise takes the residual.
  std::vector<float> fresh = largeFloatBuffer(n);
  std::vector<float>* aligned = &a->samples;
  std::vector<float>* matched = &b->samples;
  std::vector<float>* residual = &fresh;
  if (startA > 0) std::swap(aligned, residual);
  if (startB > 0) std::swap(matched, residual);

  // One pass matches B, forms the residual and takes every sum, each 100 ms
  // window's and the overall ones. A last window the overlap does not fill is
  // not listed.
  const auto pass = [&](size_t from, size_t to) {
    return passOver(stretchA, stretchB, factor, aligned->data(), matched->data(), residual->data(), from, to);
  };
  const int64_t window = std::max<int64_t>(int64_t(rate / 10), 1);
  const auto windowSamples = size_t(window * width);
  std::vector<TLVNullSpot>& spots = r.worst;
  PassSums total;
  int64_t k = 0;
  for (; (k + 1) * window <= overlap; ++k) {
    const PassSums sums = pass(size_t(k) * windowSamples, size_t(k + 1) * windowSamples);
    total.add(sums);
    spots.push_back({double(k * window) / rate, rmsLevel(sums.residual, double(windowSamples))});
  }
  total.add(pass(size_t(k) * windowSamples, n));
  run.alignedA = listOf(std::move(*aligned), n);
  run.matchedB = listOf(std::move(*matched), n);
  run.residual = listOf(std::move(*residual), n);
  a.reset();
  b.reset();
  r.aRMSdB = rmsLevel(total.a, double(n));
  r.bRMSdB = rmsLevel(total.b, double(n));
  r.rmsDB = rmsLevel(total.residual, double(n));
  r.peakDB = levelOf(total.peak);
  r.identical = total.peak == 0;
  r.frames = overlap;

  std::stable_sort(spots.begin(), spots.end(), [](const TLVNullSpot& x, const TLVNullSpot& y) { return x.db > y.db; });
  if (spots.size() > kWorstKept) spots.resize(kWorstKept);

  talvenLog(TALVENLogLevel::info,
            formatC("Null Test: Residuum %.1f dB · Tiefe %.1f dB · Versatz %lld Samples · Gain %+.2f dB%s", double(r.rmsDB),
                    double(r.aRMSdB - r.rmsDB), static_cast<long long>(o), double(r.gainDB),
                    found.corr < 0 ? " · Polaritaet gedreht" : ""));
  return run;
}

}  // namespace

TLVNullRun runNullTest(const std::string& pathA, const std::string& pathB, bool matchGain, bool matchPol) {
  return runNullTestWithin(pathA, pathB, matchGain, matchPol, availableMemoryBytes());
}

TLVNullRun runNullTestWithin(const std::string& pathA, const std::string& pathB, bool matchGain, bool matchPol,
                             std::optional<uint64_t> availableBytes) {
  // Both files decoded whole, and the lists handed back, must fit; a header
  // that claims less than the file holds is caught by the allocation itself.
  if (!fitsInMemory(pathA, pathB, availableBytes))
    return failedNullRun(talvenLocalized(QStringLiteral("nt_err_toolarge")));
  try {
    return compare(pathA, pathB, matchGain, matchPol);
  } catch (const std::bad_alloc&) {
    return failedNullRun(talvenLocalized(QStringLiteral("nt_err_toolarge")));
  }
}
