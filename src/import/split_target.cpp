#include "import/split_target.h"

#include "core/audio_convert.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/wav_chunks.h"
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace {

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void logError(const std::string& message) { talvenLog(TALVENLogLevel::error, message); }

// Deinterleaved float channels of one block length.
struct Planes {
  Planes(size_t channels, int64_t frames) : storage(channels, std::vector<float>(static_cast<size_t>(frames))) {
    for (auto& channel : storage) pointers.push_back(channel.data());
  }
  std::vector<std::vector<float>> storage;
  std::vector<float*> pointers;
};

// The open output files. Until commit() they are only a split in progress:
// whatever stops the split early removes every file it opened.
class Outputs {
 public:
  ~Outputs() {
    if (committed_) return;
    writers_.clear();  // close before removing
    for (const std::string& path : paths_) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }

  void add(std::string path, std::unique_ptr<AudioFileWriter> writer) {
    paths_.push_back(std::move(path));
    writers_.push_back(std::move(writer));
  }
  AudioFileWriter& writer(size_t i) { return *writers_[i]; }

  // Completes every header; on a failure the files go with the failed split.
  std::optional<size_t> closeAll() {
    for (size_t i = 0; i < writers_.size(); ++i)
      if (!writers_[i]->close()) return i;
    committed_ = true;
    return std::nullopt;
  }

 private:
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<AudioFileWriter>> writers_;
  bool committed_ = false;
};

// Sets aside the disk space of a whole output at once: files that grow side by
// side would otherwise interleave their blocks on the disk. Only a hint; a file
// system without it lets the file grow as it is written.
void reserveSpace(const std::string& path, int64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes);
  ::close(fd);
}

// Output frames that correspond to the first `sourceFrames` of the source.
int64_t outputFramesFor(int64_t sourceFrames, double sourceRate, double outputRate) {
  if (sourceRate == outputRate) return sourceFrames;
  return std::llround(static_cast<double>(sourceFrames) * outputRate / sourceRate);
}

}  // namespace

bool splitToMonoFiles(const std::string& source, const std::vector<TALVENSplitTarget>& targets,
                      const std::function<void(double fraction)>& progress, double outputRate) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(source);
  if (!reader) {
    logError("Split: Quelle nicht lesbar: " + fileNameOf(source));
    return false;
  }
  const int64_t length = reader->length();
  const int sourceChannels = reader->channelCount();
  if (length < 1 || sourceChannels < 1) {
    logError("Split: leere/ungueltige Quelle");
    return false;
  }
  if (wavDataCutShort(source)) {
    logError("Split: Quelle unvollstaendig: " + fileNameOf(source));
    return false;
  }
  const double sourceRate = reader->sampleRate();
  const double rate = outputRate > 0 && std::isfinite(outputRate) ? outputRate : sourceRate;
  const bool converting = rate != sourceRate;
  const int64_t outputLength = outputFramesFor(length, sourceRate, rate);

  // The source channels some target copies, each once, in rising order; only
  // these pass the rate converter.
  std::vector<int> used;
  for (const TALVENSplitTarget& target : targets)
    for (int k : target.channels)
      if (k >= 0 && k < sourceChannels) used.push_back(k);
  std::ranges::sort(used);
  used.erase(std::ranges::unique(used).begin(), used.end());

  std::unique_ptr<SampleRateConverter> converter;
  if (converting && !used.empty()) {
    converter = SampleRateConverter::create(sourceRate, rate, static_cast<int>(used.size()));
    if (!converter) {
      logError("Split: Ratenwandlung nicht moeglich: " + fileNameOf(source));
      return false;
    }
  }
  // Frames one write may carry: a read block, or what the converter gives for one.
  const int64_t blockCapacity = converting ? convertOutputBufferFrames(sourceRate, rate) : kSplitBlockFrames;

  std::optional<Planes> input, converted, silence;
  try {
    input.emplace(static_cast<size_t>(sourceChannels), kSplitBlockFrames);
    if (converter) converted.emplace(used.size(), blockCapacity);
    silence.emplace(1, blockCapacity);
  } catch (const std::bad_alloc&) {
    return false;
  }

  // Each output channel writes straight from the plane of its source channel
  // (or the silent plane): no copy per block.
  const auto planeOf = [&](int k) -> const float* {
    if (k < 0 || k >= sourceChannels) return silence->pointers[0];
    if (!converter) return input->pointers[static_cast<size_t>(k)];
    return converted->pointers[static_cast<size_t>(std::ranges::lower_bound(used, k) - used.begin())];
  };

  Outputs outputs;
  std::vector<std::vector<const float*>> targetPlanes;
  for (const TALVENSplitTarget& target : targets) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(target.url).parent_path(), ignored);
    AudioFileWriteSettings settings;
    settings.container = AudioContainer::wav;
    settings.sampleRate = rate;
    settings.channelCount = static_cast<int>(target.channels.size());
    settings.bitsPerChannel = 32;
    settings.isFloat = true;
    settings.byteOrder = AudioByteOrder::little;
    const int64_t limit = audioFrameLimit(settings);
    if (limit > 0 && outputLength > limit) settings.container = AudioContainer::rf64;
    // A target without channels asks for a file of no channels: it cannot be made.
    std::unique_ptr<AudioFileWriter> writer =
        target.channels.empty() ? nullptr : AudioFileWriter::create(target.url, settings);
    if (!writer) {
      logError("Split: Output nicht anlegbar: " + fileNameOf(target.url));
      return false;
    }
    reserveSpace(target.url, outputLength * 4 * settings.channelCount);
    outputs.add(target.url, std::move(writer));
    std::vector<const float*> planes;
    for (int k : target.channels) planes.push_back(planeOf(k));
    targetPlanes.push_back(std::move(planes));
  }

  int64_t written = 0;  // frames in every output so far
  const auto emit = [&](int64_t frames) {
    for (size_t i = 0; i < targetPlanes.size(); ++i) {
      if (!outputs.writer(i).write(targetPlanes[i].data(), frames)) {
        logError("Split: Schreiben fehlgeschlagen: " + fileNameOf(targets[i].url));
        return false;
      }
    }
    written += frames;
    return true;
  };
  // Writes whatever the planes hold until the outputs reach `frames`, in
  // blocks the planes can carry.
  const auto emitUpTo = [&](int64_t frames) {
    while (written < frames)
      if (!emit(std::min(blockCapacity, frames - written))) return false;
    return true;
  };
  // Hands what the converter gives for the input to every target, never past
  // the output length.
  std::vector<const float*> cursor(used.size());
  const auto convert = [&](int64_t frames) {
    for (int64_t taken = 0; taken < frames;) {
      for (size_t c = 0; c < used.size(); ++c)
        cursor[c] = input->pointers[static_cast<size_t>(used[c])] + taken;
      int64_t consumed = 0;
      const int64_t produced =
          converter->process(cursor.data(), frames - taken, &consumed, converted->pointers.data(), blockCapacity);
      if (produced < 0 || (produced == 0 && consumed == 0)) {
        logError("Split: Ratenwandlung fehlgeschlagen: " + fileNameOf(source));
        return false;
      }
      if (!emit(std::min(produced, outputLength - written))) return false;
      taken += consumed;
    }
    return true;
  };

  for (int64_t done = 0; done < length;) {
    const int64_t n = reader->read(input->pointers.data(), std::min(length - done, kSplitBlockFrames));
    if (n <= 0) {
      // The file ends before the length its header states, or cannot be read
      // on: tracks shorter than the source are a failure, not a result.
      logError("Split: Quelle bricht bei Frame " + std::to_string(done) + " ab: " + fileNameOf(source));
      return false;
    }
    done += n;
    const bool ok = converter    ? convert(n)
                    : converting ? emitUpTo(outputFramesFor(done, sourceRate, rate))  // silent targets only
                                 : emit(n);
    if (!ok) return false;
    if (progress) progress(static_cast<double>(done) / static_cast<double>(length));
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;  // the outputs go with `outputs`
  }
  // The converter's tail, then silence should it give less than the rate asks.
  while (converter && written < outputLength) {
    const int64_t produced = converter->drain(converted->pointers.data(), blockCapacity);
    if (produced < 0) {
      logError("Split: Ratenwandlung fehlgeschlagen: " + fileNameOf(source));
      return false;
    }
    if (produced == 0) break;
    if (!emit(std::min(produced, outputLength - written))) return false;
  }
  if (converter && written < outputLength) {
    for (auto& plane : converted->storage) std::ranges::fill(plane, 0.0f);
    if (!emitUpTo(outputLength)) return false;
  }

  if (const std::optional<size_t> failed = outputs.closeAll()) {
    logError("Split: Schreiben fehlgeschlagen: " + fileNameOf(targets[*failed].url));
    return false;
  }
  talvenLog(TALVENLogLevel::info, "Split: " + std::to_string(targets.size()) + " float32-WAVs, " +
                                      std::to_string(length) + " frames");
  return true;
}
