#include "core/audio_convert.h"

#include "core/audio_read_failure.h"
#include "core/localized_text.h"
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

std::string failure(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

std::string convertExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// The file a conversion writes into: a new file beside the destination that
// replaces it only once everything was written, so that a failed conversion
// leaves neither a partial file nor a damaged older one.
class PendingOutput {
 public:
  explicit PendingOutput(const std::string& destination) : destination_(destination) {
    const size_t slash = destination.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::string candidate = folder + ".convert-" + std::to_string(getpid()) + "-" +
                                    std::to_string(counter.fetch_add(1)) + "-" + name;
      const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        path_ = candidate;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  ~PendingOutput() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& path() const { return path_; }
  bool commit() {
    if (path_.empty() || ::rename(path_.c_str(), destination_.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string destination_;
  std::string path_;
};

// Deinterleaved float block with a channel pointer table.
struct Block {
  Block(int channels, int64_t frames)
      : storage(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames))) {
    for (auto& channel : storage) pointers.push_back(channel.data());
  }
  float* const* data() const { return pointers.data(); }
  std::vector<std::vector<float>> storage;
  std::vector<float*> pointers;
};

}  // namespace

std::optional<AudioFileInfo> audioFileInfo(const std::string& path) {
  const auto reader = AudioFileReader::open(path);
  if (!reader) return std::nullopt;
  const AudioFileFormat& format = reader->fileFormat();
  AudioFileInfo info;
  info.sampleRate = format.sampleRate;
  info.bits = format.bitsPerChannel;
  info.losslessBits = format.losslessBits;
  info.channels = format.channelCount;
  info.isFloat = format.isFloat;
  info.frames = reader->length();
  info.seconds = info.sampleRate > 0 ? static_cast<double>(info.frames) / info.sampleRate : 0;
  info.ambisonic = format.ambisonic;
  return info;
}

int64_t convertOutputBufferFrames(double sourceRate, double targetRate) {
  // The converter takes only as much input as fits the output block, so a
  // large ratio costs more passes, not more memory.
  const double ratio = std::min(targetRate / sourceRate, kConvertMaxBlockRatio);
  return static_cast<int64_t>(std::floor(ratio * static_cast<double>(kConvertBlockFrames))) + 8192;
}

void tpdfDither(float* const* channels, int channelCount, int64_t frames, int bits, uint64_t& state) noexcept {
  if (bits < 1 || bits > 31) return;
  const float lsb = std::ldexp(1.0f, 1 - bits);
  // xorshift64*; the top 24 bits of the output give a uniform number in [0, 1).
  const auto uniform = [&state] {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<float>((state * 0x2545F4914F6CDD1Dull) >> 40) * 0x1p-24f;
  };
  for (int c = 0; c < channelCount; ++c) {
    float* samples = channels[c];
    for (int64_t i = 0; i < frames; ++i) {
      const float u1 = uniform();
      const float u2 = uniform();
      samples[i] += lsb * (u1 - u2);
    }
  }
}

std::string convertAudioFile(const AudioConvertRequest& request) {
  const auto reader = AudioFileReader::open(request.source);
  if (!reader) return failure(kConvertReadFailed);
  const int channels = reader->channelCount();
  const double sourceRate = reader->sampleRate();
  const double targetRate = request.sampleRate;
  if (!(targetRate > 0) || !std::isfinite(targetRate) || channels < 1) return failure(kConvertFormatFailed);

  const std::optional<AudioContainer> container = audioContainerForExtension(convertExtensionOf(request.destination));
  if (!container) return failure(kConvertWriteFailed);
  AudioFileWriteSettings settings;
  settings.container = *container;
  settings.sampleRate = targetRate;
  settings.channelCount = channels;
  settings.bitsPerChannel = request.isFloat ? 32 : request.bitDepth;
  settings.isFloat = request.isFloat;
  settings.byteOrder = AudioByteOrder::little;
  // A wav file too long for a RIFF header is written as RF64, the WAVE form
  // with 64-bit sizes that keeps the name.
  const double expectedFrames = std::ceil(static_cast<double>(reader->length()) * targetRate / sourceRate);
  const int64_t limit = audioFrameLimit(settings);
  if (settings.container == AudioContainer::wav && limit > 0 && expectedFrames > static_cast<double>(limit))
    settings.container = AudioContainer::rf64;
  PendingOutput output(request.destination);
  if (output.path().empty()) return failure(kConvertWriteFailed);
  const auto writer = AudioFileWriter::create(output.path(), settings);
  if (!writer) return failure(kConvertWriteFailed);

  const bool dither = !request.isFloat && request.bitDepth <= 31 && request.ditherMode == "tpdf";
  uint64_t ditherState = kTPDFDitherSeed;
  const auto emit = [&](float* const* block, int64_t frames) {
    if (request.onBlock) request.onBlock(block, frames);
    if (dither) tpdfDither(block, channels, frames, request.bitDepth, ditherState);
    return writer->write(block, frames);
  };

  try {
    Block input(channels, kConvertBlockFrames);
    if (sourceRate == targetRate) {
      while (true) {
        if (request.cancelRequested && request.cancelRequested->load(std::memory_order_relaxed))
          return failure(kJobAborted);
        const int64_t got = reader->read(input.data(), kConvertBlockFrames);
        if (got < 0) return audioReadFailureText(*reader, request.source, kConvertReadFailed);
        if (got == 0) break;
        if (!emit(input.data(), got)) return failure(kConvertWriteFailed);
      }
    } else {
      const auto converter = SampleRateConverter::create(sourceRate, targetRate, channels);
      if (!converter) return failure(kConvertSrcFailed);
      const int64_t capacity = convertOutputBufferFrames(sourceRate, targetRate);
      Block converted(channels, capacity);
      std::vector<const float*> cursor(static_cast<size_t>(channels));
      while (true) {
        const int64_t got = reader->read(input.data(), kConvertBlockFrames);
        if (got < 0) return audioReadFailureText(*reader, request.source, kConvertReadFailed);
        if (got == 0) break;
        for (int64_t taken = 0; taken < got;) {
          for (int c = 0; c < channels; ++c) cursor[static_cast<size_t>(c)] = input.data()[c] + taken;
          int64_t consumed = 0;
          const int64_t produced = converter->process(cursor.data(), got - taken, &consumed, converted.data(), capacity);
          if (produced < 0 || (produced == 0 && consumed == 0)) return failure(kConvertSrcFailed);
          if (produced > 0 && !emit(converted.data(), produced)) return failure(kConvertWriteFailed);
          taken += consumed;
        }
      }
      while (true) {
        const int64_t produced = converter->drain(converted.data(), capacity);
        if (produced < 0) return failure(kConvertSrcFailed);
        if (produced == 0) break;
        if (!emit(converted.data(), produced)) return failure(kConvertWriteFailed);
      }
    }
  } catch (const std::bad_alloc&) {
    return failure(kConvertBufferFailed);
  }
  if (!writer->close() || !output.commit()) return failure(kConvertWriteFailed);
  return {};
}
