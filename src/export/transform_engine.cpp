#include "export/transform_engine.h"

#include "analysis/file_loudness.h"
#include "analysis/hidden_output.h"
#include "core/audio_convert.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/shared_routines.h"
#include "core/wav_chunks.h"
#include "export/bext_pass_through.h"
#include "export/transform_output_format.h"
#include "platform/audio_file.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <random>

namespace fs = std::filesystem;

namespace {

std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// Non-interleaved float blocks of one size.
class Planes {
 public:
  Planes(int channels, int64_t frames)
      : storage_(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames))) {
    for (auto& plane : storage_) pointers_.push_back(plane.data());
  }
  float* const* data() { return pointers_.data(); }
  float* operator[](int c) { return pointers_[static_cast<size_t>(c)]; }

 private:
  std::vector<std::vector<float>> storage_;
  std::vector<float*> pointers_;
};

// The rate-converted working copy, deleted whenever the call returns.
struct TemporaryFile {
  std::string path;
  ~TemporaryFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Outputs published by the call; removed unless the call succeeds.
struct CreatedOutputs {
  std::vector<std::string> paths;
  bool keep = false;
  ~CreatedOutputs() {
    if (keep) return;
    for (const std::string& path : paths) std::remove(path.c_str());
  }
};

// Frames of a fade: the integer part of rate × seconds, none when that is not
// a finite non-negative number a 64-bit count holds.
int64_t fadeFrames(bool on, double rate, double seconds) {
  if (!on) return 0;
  const double frames = std::trunc(rate * seconds);
  if (!std::isfinite(frames) || frames < 1 || frames >= 9.2e18) return 0;
  return static_cast<int64_t>(frames);
}

// The peak of what the render writes over the kept frames, before the gain and
// the fades: each channel less its offset, all of them summed times the fold
// factor when folding. Nothing when the frames cannot be read.
std::optional<float> writtenPeak(const std::string& path, int64_t first, int64_t kept, const std::vector<float>& offsets,
                                 std::optional<float> foldFactor) {
  const auto reader = AudioFileReader::open(path);
  if (!reader || !reader->seek(first)) return std::nullopt;
  const int channels = reader->channelCount();
  float peak = 0;
  try {
    Planes block(channels, kTransformBlockFrames);
    std::vector<float> sum(static_cast<size_t>(kTransformBlockFrames));
    for (int64_t done = 0; done < kept;) {
      const int64_t n = std::min(kept - done, kTransformBlockFrames);
      if (reader->read(block.data(), n) != n) return std::nullopt;
      std::fill_n(sum.begin(), n, 0.0f);
      for (int c = 0; c < channels; ++c) {
        const float* x = block[c];
        const float offset = offsets[static_cast<size_t>(c)];
        for (int64_t j = 0; j < n; ++j) {
          if (foldFactor)
            sum[static_cast<size_t>(j)] += x[j] - offset;
          else
            peak = std::max(peak, std::abs(x[j] - offset));
        }
      }
      if (foldFactor)
        for (int64_t j = 0; j < n; ++j) peak = std::max(peak, std::abs(*foldFactor * sum[static_cast<size_t>(j)]));
      done += n;
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return peak;
}

uint64_t ditherSeed() {
  std::random_device device;
  const uint64_t seed = (uint64_t{device()} << 32) ^ device();
  return seed != 0 ? seed : kTPDFDitherSeed;
}

}  // namespace

std::optional<TALVENTransformScan> scanTransformSource(const std::string& path, float thresholdDB) {
  const auto reader = AudioFileReader::open(path);
  if (!reader) return std::nullopt;
  const int channels = reader->channelCount();
  TALVENTransformScan scan;
  std::vector<double> sums(static_cast<size_t>(channels), 0.0);
  const float threshold = static_cast<float>(std::pow(10.0, static_cast<double>(thresholdDB) / 20.0));
  bool above = false;
  try {
    Planes block(channels, kTransformBlockFrames);
    std::vector<float> loudest(static_cast<size_t>(kTransformBlockFrames));
    while (true) {
      const int64_t got = reader->read(block.data(), kTransformBlockFrames);
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      std::fill_n(loudest.begin(), got, 0.0f);
      for (int c = 0; c < channels; ++c) {
        const float* x = block[c];
        double sum = 0;
        for (int64_t i = 0; i < got; ++i) {
          sum += static_cast<double>(x[i]);
          loudest[static_cast<size_t>(i)] = std::max(loudest[static_cast<size_t>(i)], std::abs(x[i]));
        }
        sums[static_cast<size_t>(c)] += sum;
      }
      for (int64_t i = 0; i < got; ++i) {
        const float e = loudest[static_cast<size_t>(i)];
        scan.peak = std::max(scan.peak, e);
        if (e > threshold) {
          if (!above) scan.first = scan.frames + i;
          scan.last = scan.frames + i;
          above = true;
        }
      }
      scan.frames += got;
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!above) {
    scan.first = 0;
    scan.last = std::max<int64_t>(scan.frames - 1, 0);
  }
  const double divisor = scan.frames < 2 ? 1.0 : static_cast<double>(scan.frames);
  for (double sum : sums) scan.dc.push_back(static_cast<float>(sum / divisor));
  return scan;
}

TALVENTransformResult transformAudioFile(const std::string& source, const std::string& outputFolder,
                                         const TALVENTransformOpts& opts) {
  TALVENTransformResult result;
  const auto failed = [&result](std::string err) {
    result.files.clear();
    result.err = std::move(err);
    return result;
  };

  // Probe, then the working file: the source or its copy at the target rate.
  const std::optional<AudioFileInfo> info = audioFileInfo(source);
  if (!info || wavDataCutShort(source)) return failed(text(kTransformReadFailed));
  TemporaryFile temporary;
  std::string working = source;
  if (opts.srcOn && std::abs(opts.rate - info->sampleRate) > 1.0) {
    const std::string copy = talvenTempFolder().toStdString() + "talven_tf_" +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".wav";
    AudioConvertRequest request;
    request.source = source;
    request.destination = copy;
    request.sampleRate = opts.rate;
    request.bitDepth = 32;
    request.isFloat = true;
    request.ditherMode = "off";
    const std::string err = convertAudioFile(request);
    if (!err.empty()) return failed(err);
    temporary.path = working = copy;
  }

  const std::optional<TALVENTransformScan> scan =
      scanTransformSource(working, opts.trimOn ? opts.trimThreshDB : -200.0f);
  if (!scan) return failed(text(kTransformReadFailed));
  const float peakIn = scan->peak > 0 ? static_cast<float>(20.0 * std::log10(static_cast<double>(scan->peak)))
                                      : kTransformSilencePeakDB;
  result.peakIn = peakIn;

  const int64_t total = scan->frames;
  const int64_t first = opts.trimOn ? scan->first : 0;
  const int64_t kept = total == 0 ? 0 : (opts.trimOn ? scan->last : total - 1) - first + 1;
  const bool fold = opts.chMode == "fold" && scan->dc.size() >= 2;
  const float foldFactor = static_cast<float>(std::pow(10.0, static_cast<double>(opts.foldLawDB) / 20.0));
  std::vector<float> dc(scan->dc.size(), 0.0f);
  if (opts.dcOn) dc = scan->dc;
  // A peak target and the ceiling are met by what is written: a fold sums the
  // channels and the DC removal shifts them, either of which can pass the
  // input's own peak.
  float peakOut = peakIn;
  if ((fold || opts.dcOn) && (opts.gainMode == "peak" || opts.ceilingOn)) {
    const std::optional<float> peak =
        writtenPeak(working, first, kept, dc, fold ? std::optional(foldFactor) : std::nullopt);
    if (!peak) return failed(text(kTransformReadFailed));
    peakOut = *peak > 0 ? static_cast<float>(20.0 * std::log10(static_cast<double>(*peak))) : kTransformSilencePeakDB;
  }

  // The gain: towards the mode's target, then never past the ceiling on the written peak.
  float wanted = 0;
  if (opts.gainMode == "lufs") {
    const TALVENLoudnessResult loudness = measureFileLoudness(working);
    if (!loudness.err.empty()) return failed(loudness.err);
    result.lufsIn = loudness.lufs;
    wanted = opts.targetLUFS - loudness.lufs;
  } else if (opts.gainMode == "peak") {
    wanted = opts.targetPeakDB - peakOut;
  }
  result.gainDB = wanted;
  if (opts.ceilingOn) {
    const float limit = opts.ceilingDB - peakOut;
    if (limit < wanted) {
      result.gainDB = limit;
      result.note = text(kTransformNoteCapped);
    }
  }
  if (opts.gainMode == "lufs") result.lufsOut = result.lufsIn + result.gainDB;
  if (opts.dryRun) return result;

  const auto reader = AudioFileReader::open(working);
  if (!reader) return failed(text(kTransformReadFailed));
  const int channels = reader->channelCount();
  const double rate = reader->sampleRate();

  result.trimmedSec = static_cast<double>(total - kept) / rate;

  const bool split = opts.chMode == "split";
  const int fileCount = split ? channels : 1;
  const int perFile = fold || split ? 1 : channels;
  TALVENTransformOutputFormat format = transformOutputFormat(opts.container, perFile, opts.bits, opts.isFloat, rate);
  if (!format.accepted) return failed(format.refusal);
  // A WAV file longer than a RIFF size can state keeps its name as RF64.
  const int64_t limit = audioFrameLimit(format.settings);
  if (format.settings.container == AudioContainer::wav && limit > 0 && kept > limit)
    format.settings.container = AudioContainer::rf64;

  // Every output is written under a hidden name and takes its own only when all
  // are complete, so a run that fails or is killed leaves no file that looks finished.
  const std::string base = fs::path(source).stem().string() + opts.suffix;
  std::vector<std::string> names;
  std::vector<std::unique_ptr<HiddenOutput>> hidden;
  std::vector<std::unique_ptr<AudioFileWriter>> writers;
  for (int k = 1; k <= fileCount; ++k) {
    std::string name = base;
    if (fileCount > 1) {
      char number[16];
      std::snprintf(number, sizeof number, "_%02d", k);
      name += number;
    }
    names.push_back((fs::path(outputFolder) / (name + "." + format.extension)).string());
    const auto& file = hidden.emplace_back(std::make_unique<HiddenOutput>(outputFolder, "." + format.extension));
    if (file->path().empty()) return failed(text(kTransformWriteFailed));
    auto writer = AudioFileWriter::create(file->path(), format.settings);
    if (!writer) return failed(text(kTransformWriteFailed));
    writers.push_back(std::move(writer));
  }

  // Constants of the sample processing.
  const float gain = static_cast<float>(std::pow(10.0, static_cast<double>(result.gainDB) / 20.0));
  const int64_t fadeIn = fadeFrames(opts.fadeInOn, rate, opts.fadeInSec);
  const int64_t fadeOut = fadeFrames(opts.fadeOutOn, rate, opts.fadeOutSec);
  const int inCurve = fadeCurveCode(opts.fadeInCurve);
  const int outCurve = fadeCurveCode(opts.fadeOutCurve);
  const bool dither = !opts.isFloat && (opts.dither == "tpdf" || (opts.dither == "auto" && opts.bits < 17));
  uint64_t ditherState = ditherSeed();
  const float polarity = opts.invertOn ? -1.0f : 1.0f;

  try {
    Planes input(channels, kTransformBlockFrames);
    Planes output(perFile, kTransformBlockFrames);
    std::vector<float> scale(static_cast<size_t>(kTransformBlockFrames));
    if (!reader->seek(first)) return failed(text(kTransformReadFailed));
    for (int64_t done = 0; done < kept;) {
      const int64_t n = std::min(kept - done, kTransformBlockFrames);
      if (reader->read(input.data(), n) != n) return failed(text(kTransformReadFailed));
      // (g × e) per frame, with e the product of the fade envelopes.
      for (int64_t j = 0; j < n; ++j) {
        const int64_t i = done + j;
        float e = 1;
        if (fadeIn >= 1 && i < fadeIn)
          e = fadeCurveGain(inCurve, static_cast<float>(static_cast<double>(i) / static_cast<double>(fadeIn)));
        if (fadeOut >= 1 && i > kept - fadeOut)
          e *= fadeCurveGain(outCurve,
                             static_cast<float>(static_cast<double>(kept - i) / static_cast<double>(fadeOut)));
        scale[static_cast<size_t>(j)] = gain * e;
      }
      // One pass per output file; each file's channels, then its dither.
      for (int file = 0; file < fileCount; ++file) {
        if (fold) {
          float* y = output[0];
          std::fill_n(y, n, 0.0f);
          for (int c = 0; c < channels; ++c) {
            const float* x = input[c];
            const float offset = dc[static_cast<size_t>(c)];
            for (int64_t j = 0; j < n; ++j) y[j] += x[j] - offset;
          }
          for (int64_t j = 0; j < n; ++j) y[j] = scale[static_cast<size_t>(j)] * (polarity * (foldFactor * y[j]));
        } else {
          for (int oc = 0; oc < perFile; ++oc) {
            const int c = split ? file : oc;
            const float* x = input[c];
            float* y = output[oc];
            const float offset = dc[static_cast<size_t>(c)];
            for (int64_t j = 0; j < n; ++j) y[j] = scale[static_cast<size_t>(j)] * (polarity * (x[j] - offset));
          }
        }
        if (dither) tpdfDither(output.data(), perFile, n, opts.bits, ditherState);
        if (!writers[static_cast<size_t>(file)]->write(output.data(), n)) return failed(text(kTransformWriteFailed));
      }
      done += n;
    }
  } catch (const std::bad_alloc&) {
    return failed(text(kTransformWriteFailed));
  }
  for (auto& writer : writers)
    if (!writer->close()) return failed(text(kTransformWriteFailed));

  if (opts.metaPass) {
    std::vector<std::string> written;
    for (const auto& file : hidden) written.push_back(file->path());
    result.note = passBextThrough(source, format.extension, written, result.note);
  }
  // Names are taken only now: one that appeared meanwhile is never replaced (the next free one is taken).
  CreatedOutputs outputs;
  for (size_t k = 0; k < hidden.size(); ++k) {
    const std::optional<std::string> name = hidden[k]->publish(names[k]);
    if (!name) return failed(text(kTransformWriteFailed));
    outputs.paths.push_back(*name);
  }
  result.files = outputs.paths;
  outputs.keep = true;
  return result;
}
