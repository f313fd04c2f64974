#include "export/transform_engine.h"

#include "analysis/file_loudness.h"
#include "analysis/hidden_output.h"
#include "core/audio_convert.h"
#include "core/audio_read_failure.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/shared_routines.h"
#include "core/wav_chunks.h"
#include "export/bext_pass_through.h"
#include "export/transform_output_format.h"
#include "platform/audio_file.h"
#include "platform/block_pipeline.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <utility>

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

// Whether every number of the options is finite: a NaN target gives a silent
// file and an infinite one full-scale garbage, each looking like a success.
bool optionsFinite(const TALVENTransformOpts& o) {
  const double numbers[] = {o.trimThreshDB, o.fadeInSec, o.fadeOutSec, o.foldLawDB,
                            o.rate,         o.targetLUFS, o.targetPeakDB, o.ceilingDB};
  return std::ranges::all_of(numbers, [](double x) { return std::isfinite(x); });
}

// Frames of a fade: the integer part of rate × seconds, none when that is not
// a finite non-negative number a 64-bit count holds.
int64_t fadeFrames(bool on, double rate, double seconds) {
  if (!on) return 0;
  const double frames = std::trunc(rate * seconds);
  if (!std::isfinite(frames) || frames < 1 || frames >= 9.2e18) return 0;
  return static_cast<int64_t>(frames);
}

// The peak of what the render writes of a block, before the gain and the
// fades, and `peak`: each channel less its offset, all of them summed times
// the fold factor when folding.
float writtenBlockPeak(const float* const* block, int channels, int64_t n, const std::vector<float>& offsets,
                       std::optional<float> foldFactor, std::vector<float>& sum, float peak) {
  if (!foldFactor) {
    for (int c = 0; c < channels; ++c) {
      const float* x = block[c];
      const float offset = offsets[static_cast<size_t>(c)];
      for (int64_t j = 0; j < n; ++j) peak = std::max(peak, std::abs(x[j] - offset));
    }
    return peak;
  }
  std::fill_n(sum.begin(), n, 0.0f);
  for (int c = 0; c < channels; ++c) {
    const float* x = block[c];
    const float offset = offsets[static_cast<size_t>(c)];
    for (int64_t j = 0; j < n; ++j) sum[static_cast<size_t>(j)] += x[j] - offset;
  }
  for (int64_t j = 0; j < n; ++j) peak = std::max(peak, std::abs(*foldFactor * sum[static_cast<size_t>(j)]));
  return peak;
}

// The same over the kept frames of a file. Nothing when they cannot be read.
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
      peak = writtenBlockPeak(block.data(), channels, n, offsets, foldFactor, sum, peak);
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

// The scan's figures gathered block by block, from the scan's own reads or
// from the blocks a rate conversion writes. The sums go in runs of
// kTransformBlockFrames from frame 0 whatever the blocks handed in, so the DC
// offsets come out the same to the last bit either way.
class ScanGatherer {
 public:
  ScanGatherer(int channels, float thresholdDB)
      : sums_(static_cast<size_t>(channels), 0.0),
        runSums_(static_cast<size_t>(channels), 0.0),
        loudest_(static_cast<size_t>(kTransformBlockFrames)),
        threshold_(static_cast<float>(std::pow(10.0, static_cast<double>(thresholdDB) / 20.0))) {}

  void add(const float* const* block, int64_t frames) {
    for (int64_t at = 0; at < frames;) {
      const int64_t n = std::min(frames - at, kTransformBlockFrames - inRun_);
      addPiece(block, at, n);
      at += n;
      inRun_ += n;
      if (inRun_ == kTransformBlockFrames) closeRun();
    }
  }

  TALVENTransformScan finish() {
    closeRun();
    if (!above_) {
      scan_.first = 0;
      scan_.last = std::max<int64_t>(scan_.frames - 1, 0);
    }
    const double divisor = scan_.frames < 2 ? 1.0 : static_cast<double>(scan_.frames);
    for (double sum : sums_) scan_.dc.push_back(static_cast<float>(sum / divisor));
    return std::move(scan_);
  }

 private:
  void addPiece(const float* const* block, int64_t at, int64_t n) {
    std::fill_n(loudest_.begin(), n, 0.0f);
    for (size_t c = 0; c < sums_.size(); ++c) {
      const float* x = block[c] + at;
      double sum = runSums_[c];
      for (int64_t i = 0; i < n; ++i) {
        sum += static_cast<double>(x[i]);
        loudest_[static_cast<size_t>(i)] = std::max(loudest_[static_cast<size_t>(i)], std::abs(x[i]));
      }
      runSums_[c] = sum;
    }
    for (int64_t i = 0; i < n; ++i) {
      const float e = loudest_[static_cast<size_t>(i)];
      scan_.peak = std::max(scan_.peak, e);
      if (e > threshold_) {
        if (!above_) scan_.first = scan_.frames + i;
        scan_.last = scan_.frames + i;
        above_ = true;
      }
    }
    scan_.frames += n;
  }

  void closeRun() {
    for (size_t c = 0; c < sums_.size(); ++c) sums_[c] += std::exchange(runSums_[c], 0.0);
    inRun_ = 0;
  }

  TALVENTransformScan scan_;
  std::vector<double> sums_;
  std::vector<double> runSums_;  // of the run of kTransformBlockFrames in progress
  std::vector<float> loudest_;   // per frame of a piece: its loudest sample
  float threshold_;
  int64_t inRun_ = 0;
  bool above_ = false;
};

// Slots of the pass's pipeline for outputs of this many channels in all: as
// many blocks ahead as 16 MiB of planes hold, between two and eight.
size_t passSlots(int outputChannels) {
  const int64_t slotBytes = kTransformBlockFrames * int64_t{4} * outputChannels;
  return static_cast<size_t>(std::clamp<int64_t>((int64_t{16} << 20) / slotBytes, 2, 8));
}

// The largest absolute sample of a block and `peak` (a NaN counts as none, as
// in the scan). A maximum is exact in any order: sixteen running maxima, which
// the compiler keeps in vector registers, in place of one chain of compares.
float blockPeak(const float* const* block, int channels, int64_t frames, float peak) {
  constexpr int64_t kLanes = 16;
  float lanes[kLanes];
  std::fill_n(lanes, kLanes, peak);
  for (int c = 0; c < channels; ++c) {
    const float* x = block[c];
    int64_t i = 0;
    for (; i + kLanes <= frames; i += kLanes)
      for (int64_t k = 0; k < kLanes; ++k) lanes[k] = std::max(lanes[k], std::abs(x[i + k]));
    for (; i < frames; ++i) lanes[0] = std::max(lanes[0], std::abs(x[i]));
  }
  return *std::max_element(lanes, lanes + kLanes);
}

float peakDecibels(float peak) {
  return peak > 0 ? static_cast<float>(20.0 * std::log10(static_cast<double>(peak))) : kTransformSilencePeakDB;
}

// The gain towards wantedDB, never past the ceiling on the input peak.
struct CeilingGain {
  float db = 0;
  bool capped = false;
};
CeilingGain gainUnderCeiling(const TALVENTransformOpts& opts, float wantedDB, float peakInDB) {
  if (opts.ceilingOn) {
    const float limit = opts.ceilingDB - peakInDB;
    if (limit < wantedDB) return {limit, true};
  }
  return {wantedDB, false};
}

}  // namespace

std::optional<TALVENTransformScan> scanTransformSource(const std::string& path, float thresholdDB,
                                                       std::string* refusal) {
  const auto reader = AudioFileReader::open(path);
  if (!reader) return std::nullopt;
  const int channels = reader->channelCount();
  try {
    ScanGatherer gatherer(channels, thresholdDB);
    Planes block(channels, kTransformBlockFrames);
    while (true) {
      const int64_t got = reader->read(block.data(), kTransformBlockFrames);
      if (got < 0) {
        if (refusal && reader->nonFiniteFrame() >= 0) *refusal = nonFiniteSampleText(path, reader->nonFiniteFrame());
        return std::nullopt;
      }
      if (got == 0) break;
      gatherer.add(block.data(), got);
    }
    return gatherer.finish();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

TALVENTransformResult transformAudioFile(const std::string& source, const std::string& outputFolder,
                                         const TALVENTransformOpts& opts) {
  TALVENTransformResult result;
  const auto failed = [&result](std::string err) {
    result.files.clear();
    result.err = std::move(err);
    return result;
  };

  if (!optionsFinite(opts)) return failed(text(kTransformOptionInvalid));
  // Probe, then the working file: the source or its copy at the target rate.
  // The copy's blocks give the scan as they are written.
  const std::optional<AudioFileInfo> info = audioFileInfo(source);
  if (!info || wavDataCutShort(source)) return failed(text(kTransformReadFailed));
  const float thresholdDB = opts.trimOn ? opts.trimThreshDB : -200.0f;
  std::optional<TALVENTransformScan> scan;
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
    ScanGatherer gatherer(info->channels, thresholdDB);
    request.onBlock = [&gatherer](const float* const* block, int64_t frames) { gatherer.add(block, frames); };
    const std::string err = convertAudioFile(request);
    if (!err.empty()) return failed(err);
    temporary.path = working = copy;
    scan = gatherer.finish();
  } else if (opts.dryRun || opts.trimOn || opts.dcOn || opts.gainMode == "lufs" || opts.gainMode == "peak") {
    // What must be known of the whole file before its first output frame:
    // the trim's bounds, the DC offsets, the peak a gain aims from. Without
    // any of them no scan is made: the outputs are written at once and the
    // peak is met on the way.
    std::string refusal;
    scan = scanTransformSource(working, thresholdDB, &refusal);
    if (!scan) return failed(refusal.empty() ? text(kTransformReadFailed) : refusal);
  }

  // The kept frames: every one, or those from the first to the last sound the scan found.
  int64_t total = 0, first = 0, kept = 0;
  const auto keep = [&](int64_t frames) {
    total = frames;
    first = opts.trimOn ? scan->first : 0;
    kept = total == 0 ? 0 : (opts.trimOn ? scan->last : total - 1) - first + 1;
  };
  const float foldFactor = static_cast<float>(std::pow(10.0, static_cast<double>(opts.foldLawDB) / 20.0));
  // A peak target and the ceiling are met by what is written: a fold sums the
  // channels and the DC removal shifts them, either of which can pass the
  // input's own peak.
  float scanWrittenPeak = 0;
  if (scan) {
    result.peakIn = peakDecibels(scan->peak);
    keep(scan->frames);
    const bool folds = opts.chMode == "fold" && scan->dc.size() >= 2;
    scanWrittenPeak = scan->peak;
    if ((folds || opts.dcOn) && (opts.gainMode == "peak" || opts.ceilingOn)) {
      const std::vector<float> offsets = opts.dcOn ? scan->dc : std::vector<float>(scan->dc.size(), 0.0f);
      const std::optional<float> peak =
          writtenPeak(working, first, kept, offsets, folds ? std::optional(foldFactor) : std::nullopt);
      if (!peak) return failed(text(kTransformReadFailed));
      scanWrittenPeak = *peak;
    }
  }

  float lufsGainDB = 0;
  if (opts.gainMode == "lufs") {
    const TALVENLoudnessResult loudness = measureFileLoudness(working);
    if (!loudness.err.empty()) return failed(loudness.err);
    result.lufsIn = loudness.lufs;
    lufsGainDB = opts.targetLUFS - loudness.lufs;
  }
  // The gain: towards the mode's target, then never past the ceiling on the
  // written peak (both peaks linear).
  const auto decideGain = [&](float inputPeak, float written) {
    result.peakIn = peakDecibels(inputPeak);
    const float peakOut = peakDecibels(written);
    float wanted = 0;
    if (opts.gainMode == "lufs")
      wanted = lufsGainDB;
    else if (opts.gainMode == "peak")
      wanted = opts.targetPeakDB - peakOut;
    const CeilingGain gain = gainUnderCeiling(opts, wanted, peakOut);
    result.gainDB = gain.db;
    if (gain.capped) result.note = text(kTransformNoteCapped);
    if (opts.gainMode == "lufs") result.lufsOut = result.lufsIn + result.gainDB;
  };
  if (scan) decideGain(scan->peak, scanWrittenPeak);
  if (opts.dryRun) return result;

  const auto reader = AudioFileReader::open(working);
  if (!reader) return failed(text(kTransformReadFailed));
  const int channels = reader->channelCount();
  const double rate = reader->sampleRate();
  if (!scan) keep(reader->length());
  result.trimmedSec = static_cast<double>(total - kept) / rate;

  const bool fold = opts.chMode == "fold" && channels >= 2;
  const bool split = opts.chMode == "split";
  const int fileCount = split ? channels : 1;
  const int perFile = fold || split ? 1 : channels;
  TALVENTransformOutputFormat format = transformOutputFormat(opts.container, perFile, opts.bits, opts.isFloat, rate);
  if (!format.accepted) return failed(format.refusal);
  // A WAV file longer than a RIFF size can state keeps its name as RF64.
  const int64_t limit = audioFrameLimit(format.settings);
  if (format.settings.container == AudioContainer::wav && limit > 0 && kept > limit)
    format.settings.container = AudioContainer::rf64;

  // Constants of the sample processing.
  const int64_t fadeIn = fadeFrames(opts.fadeInOn, rate, opts.fadeInSec);
  const int64_t fadeOut = fadeFrames(opts.fadeOutOn, rate, opts.fadeOutSec);
  const TALVENFadeCurve inCurve = fadeCurveNamed(opts.fadeInCurve);
  const TALVENFadeCurve outCurve = fadeCurveNamed(opts.fadeOutCurve);
  const bool dither = !opts.isFloat && (opts.dither == "tpdf" || (opts.dither == "auto" && opts.bits < 17));
  uint64_t ditherState = ditherSeed();
  std::vector<float> dc(static_cast<size_t>(channels), 0.0f);
  if (opts.dcOn) dc = scan->dc;
  const float polarity = opts.invertOn ? -1.0f : 1.0f;

  // Every output is written under a hidden name and takes its own only when all
  // are complete, so a run that fails or is killed leaves no file that looks finished.
  const std::string base = fs::path(source).stem().string() + opts.suffix;
  std::vector<std::string> names;
  for (int k = 1; k <= fileCount; ++k) {
    std::string name = base;
    if (fileCount > 1) {
      char number[16];
      std::snprintf(number, sizeof number, "_%02d", k);
      name += number;
    }
    names.push_back((fs::path(outputFolder) / (name + "." + format.extension)).string());
  }
  std::vector<std::unique_ptr<HiddenOutput>> hidden;

  // One pass over the kept frames into fresh outputs: blocks are read and
  // processed on a thread of their own, a few ahead of the writing on this
  // one (platform/block_pipeline.h). Without a scan it watches
  // the peak and gives up at the first block that takes it past the ceiling
  // (capped: the gain then depends on the whole file's peak); what it wrote
  // goes with the next pass's fresh outputs.
  enum class PassEnd { written, capped, readFailed, writeFailed };
  float peak = 0, peakWritten = 0;  // linear, of the frames read so far (watching passes only)
  std::vector<float> foldSum(static_cast<size_t>(kTransformBlockFrames));
  const auto watch = [&](const float* const* block, int64_t n) {
    peak = blockPeak(block, channels, n, peak);
    peakWritten = fold ? writtenBlockPeak(block, channels, n, dc, foldFactor, foldSum, peakWritten) : peak;
  };
  const auto pass = [&](bool watchPeak) {
    hidden.clear();
    std::vector<std::unique_ptr<AudioFileWriter>> writers;
    for (int k = 0; k < fileCount; ++k) {
      const auto& file = hidden.emplace_back(std::make_unique<HiddenOutput>(outputFolder, "." + format.extension));
      if (file->path().empty()) return PassEnd::writeFailed;
      auto writer = AudioFileWriter::create(file->path(), format.settings);
      if (!writer) return PassEnd::writeFailed;
      writers.push_back(std::move(writer));
    }
    const float gain = static_cast<float>(std::pow(10.0, static_cast<double>(result.gainDB) / 20.0));
    // Whether every sample leaves the processing as it came (a gain of exactly
    // 0 dB and nothing else to do): the outputs are then the input's planes,
    // file after file in the split, and the block is read straight into them.
    const bool unchanged = gain == 1.0f && fadeIn == 0 && fadeOut == 0 && !opts.dcOn && !opts.invertOn && !fold &&
                           !dither;
    constexpr int64_t block = kTransformBlockFrames;
    Planes input(unchanged ? 0 : channels, block);
    // Blocks' outputs, file after file, one plane per channel of each: blocks
    // are written from some while the next are made in the others.
    const size_t slots = passSlots(fileCount * perFile);
    std::vector<Planes> made;
    for (size_t k = 0; k < slots; ++k) made.emplace_back(fileCount * perFile, block);
    std::vector<PassEnd> madeEnd(slots, PassEnd::written);
    std::vector<float> scale(static_cast<size_t>(block));
    if (!reader->seek(first)) return PassEnd::readFailed;

    // Reads the n frames from kept frame `done` on and makes their outputs.
    const auto make = [&](int64_t done, int64_t n, Planes& outputs) {
      Planes& into = unchanged ? outputs : input;
      if (reader->read(into.data(), n) != n) return PassEnd::readFailed;
      if (watchPeak) {
        watch(into.data(), n);
        if (gainUnderCeiling(opts, 0, peakDecibels(peakWritten)).capped) return PassEnd::capped;
      }
      if (unchanged) return PassEnd::written;
      // (g × e) per frame, with e the product of the fade envelopes; outside
      // both fades e is 1 and the factor g.
      const auto faded = [&](int64_t j) {
        const int64_t i = done + j;
        float e = 1;
        if (fadeIn >= 1 && i < fadeIn)
          e = fadeCurveGain(inCurve, static_cast<float>(static_cast<double>(i) / static_cast<double>(fadeIn)));
        if (fadeOut >= 1 && i > kept - fadeOut)
          e *= fadeCurveGain(outCurve, static_cast<float>(static_cast<double>(kept - i) / static_cast<double>(fadeOut)));
        scale[static_cast<size_t>(j)] = gain * e;
      };
      const int64_t inEnd = std::clamp<int64_t>(fadeIn - done, 0, n);
      const int64_t outStart = fadeOut >= 1 ? std::clamp<int64_t>(kept - fadeOut + 1 - done, inEnd, n) : n;
      std::fill(scale.begin() + inEnd, scale.begin() + outStart, gain);
      for (int64_t j = 0; j < inEnd; ++j) faded(j);
      for (int64_t j = outStart; j < n; ++j) faded(j);
      // Each file's channels, then its dither.
      for (int file = 0; file < fileCount; ++file) {
        float* const* output = outputs.data() + file * perFile;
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
        if (dither) tpdfDither(output, perFile, n, opts.bits, ditherState);
      }
      return PassEnd::written;
    };

    BlockPipeline pipeline((kept + block - 1) / block, slots, [&](int64_t k, size_t slot) {
      madeEnd[slot] = make(k * block, std::min(block, kept - k * block), made[slot]);
      return madeEnd[slot] == PassEnd::written;
    });
    for (int64_t done = 0; const std::optional<size_t> slot = pipeline.take(); done += block) {
      if (madeEnd[*slot] != PassEnd::written) return madeEnd[*slot];
      for (int file = 0; file < fileCount; ++file)
        if (!writers[static_cast<size_t>(file)]->write(made[*slot].data() + file * perFile, std::min(block, kept - done)))
          return PassEnd::writeFailed;
      pipeline.release();
    }
    for (auto& writer : writers)
      if (!writer->close()) return PassEnd::writeFailed;
    return PassEnd::written;
  };

  try {
    PassEnd end = pass(!scan);
    if (end == PassEnd::capped) {
      // The rest of the file only for its peaks; then the pass again under the capped gain.
      Planes block(channels, kTransformBlockFrames);
      for (int64_t got; (got = reader->read(block.data(), kTransformBlockFrames)) != 0;) {
        if (got < 0) return failed(audioReadFailureText(*reader, source, kTransformReadFailed));
        watch(block.data(), got);
      }
      decideGain(peak, peakWritten);
      end = pass(false);
    } else if (!scan && end == PassEnd::written) {
      decideGain(peak, peakWritten);
    }
    // Without a scan the pass is the first read of the source: a non-finite
    // sample is met there.
    if (end == PassEnd::readFailed) return failed(audioReadFailureText(*reader, source, kTransformReadFailed));
    if (end == PassEnd::writeFailed) return failed(text(kTransformWriteFailed));
  } catch (const std::bad_alloc&) {
    return failed(text(kTransformWriteFailed));
  }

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
