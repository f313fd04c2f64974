#include "analysis/file_loudness.h"

#include <QUuid>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "analysis/k_meter.h"
#include "analysis/localized_utf8.h"
#include "analysis/loudness.h"
#include "analysis/true_peak.h"
#include "core/audio_convert.h"
#include "core/audio_read_failure.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/shared_routines.h"
#include "platform/cpu_cores.h"
#include "platform/audio_file.h"
#include "platform/block_pipeline.h"
#include "platform/dispatch.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kFileBlock = 16384;
// The planes of one block of a measured file, both halves of its buffer
// together well inside the processor's shared cache.
constexpr int64_t kFileBlockBytes = 4 * 1024 * 1024;
constexpr int64_t kScanBlock = 4800;
// Blocks of a measured file read ahead of its metering.
constexpr size_t kReadAhead = 4;
constexpr int kTruePeakSlices = 2;

std::string freshName(const char* prefix, const std::string& extension) {
  return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + "." + extension;
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// Feeds a block to a meter in slices that end on its 100 ms bucket boundaries, so
// the gating blocks stay 400 ms long however large the read blocks are.
class BucketAlignedFeed {
 public:
  BucketAlignedFeed(TALVENLoudness& meter, double rate)
      : meter_(meter), rate_(static_cast<float>(rate)), bucket_(std::max<int64_t>(static_cast<int64_t>(rate * 0.1), 1)) {}

  void feed(float* const* channels, int channelCount, int64_t frames) {
    std::vector<const float*> at(static_cast<size_t>(channelCount));
    for (int64_t done = 0; done < frames;) {
      const int64_t n = std::min(frames - done, bucket_ - inBucket_);
      for (int c = 0; c < channelCount; ++c) at[c] = channels[c] + done;
      meter_.process(at.data(), channelCount, n, rate_);
      done += n;
      inBucket_ = (inBucket_ + n) % bucket_;
    }
  }

 private:
  TALVENLoudness& meter_;
  float rate_;
  int64_t bucket_;
  int64_t inBucket_ = 0;
};

struct ScanSource {
  std::unique_ptr<AudioFileReader> file;
  TALVENScanTrack track;
  int64_t start = 0, end = 0, length = 0;
};

float scanNow(const std::vector<TALVENScanTrack>& tracks, const TALVENScanProgress& progress, double r) {
  TALVENLoudness meter;
  meter.offline = true;
  meter.reset();
  if (tracks.empty() || !(r > 0)) return -70.0f;

  std::vector<ScanSource> sources;
  int64_t total = 0;
  for (const TALVENScanTrack& track : tracks) {
    ScanSource s;
    s.file = AudioFileReader::open(track.url);
    if (!s.file || s.file->channelCount() < 1 || !(s.file->sampleRate() > 0)) continue;
    const double fileSeconds = static_cast<double>(s.file->length()) / s.file->sampleRate();
    const double seconds = (track.trimEnd > 0 ? track.trimEnd : fileSeconds) - track.trimStart;
    s.length = std::max<int64_t>(0, static_cast<int64_t>(seconds * r));
    s.start = static_cast<int64_t>(track.offset * r);
    s.end = s.start + s.length;
    s.track = track;
    total = std::max(total, s.end);
    sources.push_back(std::move(s));
  }
  if (total < 1 || sources.empty()) return -70.0f;

  BucketAlignedFeed feed(meter, r);
  std::vector<float> mix(kScanBlock);
  std::vector<std::vector<float>> buffers;
  std::vector<float*> pointers;
  double reported = 0;
  for (int64_t u = 0; u < total;) {
    const int64_t n = std::min(kScanBlock, total - u);
    std::fill_n(mix.begin(), n, 0.0f);
    for (ScanSource& s : sources) {
      if (!(s.start < u + n && u < s.end)) continue;
      AudioFileReader& file = *s.file;
      const int64_t j = std::max<int64_t>(0, u - s.start);
      const int64_t k = j + static_cast<int64_t>(s.track.trimStart * r);
      if (k < 0 || k >= file.length() || !file.seek(k)) continue;
      const int64_t m = std::min(s.end - std::max(u, s.start), n);
      if (m < 1) continue;
      const auto channels = static_cast<size_t>(file.channelCount());
      if (buffers.size() < channels) buffers.resize(channels);
      pointers.clear();
      for (size_t c = 0; c < channels; ++c) {
        if (buffers[c].size() < static_cast<size_t>(m)) buffers[c].resize(static_cast<size_t>(m));
        pointers.push_back(buffers[c].data());
      }
      const int64_t got = file.read(pointers.data(), m);
      if (got < 0) {
        // A read error part-way through is a failed scan, never a quieter result.
        talvenLog(TALVENLogLevel::warning, "Loudness scan: read failed: " + s.track.url);
        return -70.0f;
      }

      const int64_t fadeIn = static_cast<int64_t>(s.track.fadeIn * r);
      const int64_t fadeOut = static_cast<int64_t>(s.track.fadeOut * r);
      const TALVENFadeCurve inCurve = fadeCurveNamed(s.track.fadeInCurve);
      const TALVENFadeCurve outCurve = fadeCurveNamed(s.track.fadeOutCurve);
      const float weight = std::sqrt(s.track.spatialWeight);
      const int64_t offset = std::max<int64_t>(0, s.start - u);
      for (int64_t f = 0; f < got; ++f) {
        const int64_t index = offset + f;
        if (index >= n) break;
        const int64_t q = j + f;  // frames from the track's start
        float g = s.track.gain;
        if (fadeIn >= 1 && q < fadeIn)
          g *= fadeCurveGain(inCurve, std::min(static_cast<float>(std::max<int64_t>(q, 0)) / static_cast<float>(fadeIn), 1.0f));
        if (fadeOut >= 1 && q > s.length - fadeOut) {
          const float p = std::clamp(static_cast<float>(q - (s.length - fadeOut)) / static_cast<float>(fadeOut), 0.0f, 1.0f);
          g *= 1.0f - fadeCurveGain(outCurve, p);
        }
        float sum = 0;
        for (size_t c = 0; c < channels; ++c) sum += buffers[c][f];
        mix[index] += sum / static_cast<float>(channels) * g * weight;
      }
    }
    float* channel = mix.data();
    feed.feed(&channel, 1, n);

    u += n;
    const double p = static_cast<double>(u) / static_cast<double>(total);
    if (p > reported + 0.02) {
      if (progress) dispatchMain([progress, p] { progress(p); });
      reported = p;
    }
  }
  return meter.integratedLUFS();
}

}  // namespace

void projectLoudnessScan(std::vector<TALVENScanTrack> tracks, TALVENScanProgress progress,
                         TALVENScanCompletion completion, double sampleRate) {
  dispatchGlobal([tracks = std::move(tracks), progress = std::move(progress), completion = std::move(completion),
                  sampleRate] {
    const float lufs = scanNow(tracks, progress, sampleRate);
    if (completion) dispatchMain([completion, lufs] { completion(lufs); });
  });
}

TALVENLoudnessResult measureFileLoudness(const std::string& path) {
  const std::optional<AudioFileInfo> info = audioFileInfo(path);
  if (!info) return {-70, -144, 0, localizedUtf8(kLoudnessReadFailed)};
  // Refused before any work: memory and time grow with the channels.
  if (info->channels > kMaxMeasuredChannels)
    return {-70, -144, 0,
            talvenLocalizedFormat(QString::fromLatin1(kLoudnessTooManyChannels),
                                  {info->channels, static_cast<qlonglong>(kMaxMeasuredChannels)})
                .toStdString()};
  if (info->ambisonic) return {-70, -144, 0, localizedUtf8(kLoudnessAmbisonic)};

  TALVENLoudnessResult result{-70, -144, 0, localizedUtf8(kLoudnessReadFailed)};
  const std::unique_ptr<AudioFileReader> file = AudioFileReader::open(path);
  if (!file || file->channelCount() < 1 || file->channelCount() > kMaxMeasuredChannels) return result;
  const int channels = file->channelCount();
  // The file's own rate: the K-weighting is designed for it, so nothing above
  // 24 kHz of a 96 kHz file is lost to a conversion. The file is read on a
  // thread of its own a few blocks ahead; the meter keeps the loudness and the
  // sample peak while the true peak runs beside it on slices of the channels.
  TALVENKMeter meter(channels, loudnessIndexWeights(channels), file->sampleRate(), false);
  const TALVENTruePeakKernel kernel = truePeakKernel();
  std::vector<TALVENTruePeakTail> tails(static_cast<size_t>(channels));
  // The true peak, without the windows that cannot pass the peak so far, costs
  // about twice the meter on programme material: two slices keep it beside the
  // meter, and both behind the read.
  const int slices = std::clamp(activeProcessorCount() - 2, 1, std::min(channels, kTruePeakSlices));
  std::vector<float> slicePeaks(static_cast<size_t>(slices), 0.0f);
  // Blocks whose planes fit the shared cache, read and metered while they are there.
  const int64_t frames = std::clamp<int64_t>(kFileBlockBytes / (4 * int64_t{channels}), 1024, kFileBlock);
  std::vector<float> storage(kReadAhead * static_cast<size_t>(channels) * static_cast<size_t>(frames));
  std::array<std::vector<float*>, kReadAhead> planes;
  std::array<int64_t, kReadAhead> got{};
  for (size_t slot = 0; slot < kReadAhead; ++slot)
    for (int c = 0; c < channels; ++c)
      planes[slot].push_back(storage.data() + (slot * static_cast<size_t>(channels) + static_cast<size_t>(c)) *
                                                  static_cast<size_t>(frames));
  // The file's end is where a read gives nothing (or fails), not its stated length.
  BlockPipeline pipeline(std::numeric_limits<int64_t>::max(), kReadAhead, [&](int64_t, size_t slot) {
    got[slot] = file->read(planes[slot].data(), frames);
    return got[slot] > 0;
  });
  bool failed = false;
  while (const std::optional<size_t> slot = pipeline.take()) {
    const int64_t n = got[*slot];
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    float* const* block = planes[*slot].data();
    concurrentPerform(static_cast<size_t>(slices) + 1, [&](size_t task) {
      if (task == 0) {
        meter.process(block, channels, n);
      } else {
        const int slice = static_cast<int>(task) - 1;
        float& peak = slicePeaks[static_cast<size_t>(slice)];
        for (int c = slice; c < channels; c += slices)
          peak = std::max(peak, truePeakBlock(block[c], n, tails[static_cast<size_t>(c)], kernel, peak));
      }
    });
    pipeline.release();
  }
  if (failed) {
    result.err = audioReadFailureText(*file, path, kLoudnessReadFailed);
    return result;
  }
  float truePeak = std::max(meter.peak(), *std::max_element(slicePeaks.begin(), slicePeaks.end()));
  for (const TALVENTruePeakTail& tail : tails) truePeak = std::max(truePeak, truePeakFlush(tail, kernel));
  const float lufs = meter.integratedLUFS();
  const auto decibels = [](float peak) { return peak > 0 ? static_cast<float>(20 * std::log10(peak)) : -144.0f; };
  return {lufs > -70.0f ? lufs : -70.0f, decibels(meter.peak()), info->seconds, {}, decibels(truePeak)};
}

std::string applyGainToFile(const std::string& source, int bitDepth, bool isFloat, const std::string& destination,
                            float gainDB) {
  std::unique_ptr<AudioFileReader> file = AudioFileReader::open(source);
  if (!file || file->channelCount() < 1) return localizedUtf8(kLoudnessReadFailed);

  const fs::path target(destination);
  std::string extension = target.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  const std::optional<AudioContainer> container = audioContainerForExtension(extension);
  if (!container) return localizedUtf8(kLoudnessWriteFailed);
  AudioFileWriteSettings settings;
  settings.container = *container;
  settings.sampleRate = file->sampleRate();
  settings.channelCount = file->channelCount();
  settings.bitsPerChannel = isFloat && bitDepth != 64 ? 32 : bitDepth;
  settings.isFloat = isFloat;
  if (*container == AudioContainer::wav || *container == AudioContainer::rf64)
    settings.byteOrder = AudioByteOrder::little;

  // Written beside the destination and renamed over it once complete.
  const std::string partial = (target.parent_path() / freshName(".talven_gain_", extension)).string();
  std::unique_ptr<AudioFileWriter> writer = AudioFileWriter::create(partial, settings);
  if (!writer) return localizedUtf8(kLoudnessWriteFailed);

  const auto fail = [&](const char* key) {
    writer.reset();
    removeQuietly(partial);
    return localizedUtf8(key);
  };
  const float factor = static_cast<float>(std::pow(10.0, gainDB / 20.0));
  std::vector<std::vector<float>> buffers(static_cast<size_t>(file->channelCount()), std::vector<float>(kFileBlock));
  std::vector<float*> pointers;
  for (auto& b : buffers) pointers.push_back(b.data());
  for (;;) {
    const int64_t got = file->read(pointers.data(), kFileBlock);
    if (got < 0) {
      const std::string why = audioReadFailureText(*file, source, kLoudnessReadFailed);
      fail(kLoudnessReadFailed);
      return why;
    }
    if (got == 0) break;
    if (factor != 1.0f)
      for (auto& b : buffers)
        for (int64_t k = 0; k < got; ++k) b[k] *= factor;
    if (!writer->write(pointers.data(), got)) return fail(kLoudnessWriteFailed);
  }
  if (!writer->close()) return fail(kLoudnessWriteFailed);
  std::error_code ec;
  fs::rename(partial, target, ec);
  if (ec) return fail(kLoudnessWriteFailed);
  return {};
}
