#include "tools/delivery/stem_doc.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/analysis_routines.h"
#include "analysis/file_loudness.h"
#include "analysis/peak_safe.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/audio_file.h"

namespace {

constexpr int kEnvelopeLags = 200;           // ±2 s of 10 ms envelope steps
constexpr double kEnvelopeStepsPerSecond = 100;
constexpr double kAnchorLeadSeconds = 2;     // the windows start this long before the reference's peak
constexpr double kWindowSeconds = 4;
constexpr double kFineSearchSeconds = 0.003;  // ±3 ms around the envelope lag
// Stems that share no material (drums against bass, the usual set) correlate
// near 0 at every lag, so their best lag is noise, not an offset; below this
// magnitude a stem counts as aligned and its polarity as unknown.
constexpr float kAlignmentCorrelationFloor = 0.5f;

bool sounding(const TLVDocFile& file) { return file.err.empty() && !file.silent; }

// The frame at `seconds`. The products of decimal times and rates land a hair
// under a whole frame (3.37 × 48,000 = 161,759.99999999997); the tolerance keeps
// both windows of a pair on the frames their times name, so their distance is
// exactly the envelope lag.
int64_t frameAt(double seconds, double rate) { return int64_t(std::floor(std::max(seconds, 0.0) * rate + 1e-6)); }

}  // namespace

TLVDocFile stemDocAnalyzeFile(const std::string& path) {
  TLVDocFile file = TLVDocFile::probe(path);
  if (file.err.empty()) file.measure();
  if (!file.err.empty()) return file;
  const TALVENLoudnessResult loudness = measureFileLoudness(path);
  file.lufs = loudness.lufs;
  if (!loudness.err.empty()) file.err = loudness.err;
  file.truePeakDB = fileTruePeak(path);
  talvenLog(TALVENLogLevel::info, formatC("Stem Doc: %s · %lld Hz · %d Bit · %d Kanaele · %.1f s", file.name.c_str(),
                                          static_cast<long long>(file.rate), file.bits, file.channels, file.seconds));
  return file;
}

int stemDocChooseReference(const std::vector<TLVDocFile>& files) {
  int best = -1;
  for (size_t i = 0; i < files.size(); ++i)
    if (sounding(files[i]) && (best < 0 || files[i].seconds > files[size_t(best)].seconds)) best = int(i);
  return best;
}

void stemDocApplyReference(std::vector<TLVDocFile>& files, int reference) {
  if (reference < 0 || size_t(reference) >= files.size()) return;
  const auto k = size_t(reference);
  for (size_t i = 0; i < files.size(); ++i) files[i].isReference = i == k;
  for (size_t i = 0; i < files.size(); ++i) {
    TLVDocFile& file = files[i];
    if (i == k || !sounding(file)) continue;
    const StemDocOffset offset = stemDocEstimateOffset(files[k], file);
    const bool comparable = std::abs(offset.correlation) >= kAlignmentCorrelationFloor;
    file.offsetSamples = comparable ? offset.samples : 0;
    file.offsetCorr = comparable ? offset.correlation : 0;
    file.polarityFlip = file.offsetCorr < 0;
    // The measured correlation, also of a stem left in place, says why it was.
    talvenLog(TALVENLogLevel::info, formatC("Stem Doc: %s Versatz %lld Samples · Korrelation %.2f", file.name.c_str(),
                                            static_cast<long long>(file.offsetSamples), double(offset.correlation)));
  }
}

StemDocOffset stemDocEstimateOffset(const TLVDocFile& reference, const TLVDocFile& stem) {
  if (!(reference.rate > 0) || !(stem.rate > 0)) return {};
  // The second sequence is the stem: a positive lag means it is late.
  const CorrelationLag coarse = crossCorrelationLag(stem.env, reference.env, kEnvelopeLags);
  const double lagSeconds = coarse.lag / kEnvelopeStepsPerSecond;
  double startReference = std::max(stemDocEnvelopePeakTime(reference) - kAnchorLeadSeconds, 0.0);
  double startStem = startReference + lagSeconds;
  // An early stem's window would start before the stem does; both windows move
  // later by the same amount, so the fine search still compares the same music.
  if (startStem < 0) {
    startReference -= startStem;
    startStem = 0;
  }
  const auto coarseSamples = int64_t(reference.rate * coarse.lag / kEnvelopeStepsPerSecond);
  const std::vector<float> windowReference = stemDocMonoWindow(reference.url, startReference, kWindowSeconds);
  const std::vector<float> windowStem = stemDocMonoWindow(stem.url, startStem, kWindowSeconds);
  if (windowReference.empty() || windowStem.empty()) return {coarseSamples, coarse.correlation};
  const int fineLags = std::max(int(reference.rate * kFineSearchSeconds), 1);
  const CorrelationLag fine = crossCorrelationLag(windowStem, windowReference, fineLags);
  return {coarseSamples + fine.lag, fine.correlation};
}

std::vector<float> stemDocMonoWindow(const std::string& path, double startSeconds, double lengthSeconds) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader) return {};
  const double rate = reader->sampleRate();
  const int channels = reader->channelCount();
  if (!(rate > 0) || channels < 1) return {};
  const int64_t first = frameAt(startSeconds, rate);
  if (first >= reader->length()) return {};
  const int64_t count = std::min(reader->length() - first, int64_t(std::floor(rate * lengthSeconds)));
  if (count < 1 || !reader->seek(first)) return {};

  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(count)));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  for (int64_t done = 0; done < count;) {
    const int64_t got = reader->read(pointers.data(), count - done);
    if (got <= 0) return {};
    done += got;
    for (float*& p : pointers) p += got;
  }
  std::vector<float> mono(size_t(count), 0.0f);
  for (const auto& plane : planes)
    for (size_t i = 0; i < mono.size(); ++i) mono[i] += plane[i];
  for (float& x : mono) x /= float(channels);
  return mono;
}

double stemDocEnvelopePeakTime(const TLVDocFile& file) {
  if (file.env.empty()) return 0;
  const auto peak = std::max_element(file.env.begin(), file.env.end());  // the first of equal values
  return double(peak - file.env.begin()) / kEnvelopeStepsPerSecond;
}
