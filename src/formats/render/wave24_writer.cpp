#include "formats/render/wave24_writer.h"

#include "tlvd/posix_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint64_t kHeaderMargin = 65536;
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFFu;
constexpr uint64_t kDs64ChunkBytes = 8 + 28;
constexpr uint64_t kFmtChunkBytes = 48;
constexpr size_t kPackBytes = 192 * 1024;
// Frames of every channel made integers before they are interleaved: 32 KB at 128 channels.
constexpr size_t kTileFrames = 64;

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

typedef float v8 __attribute__((vector_size(32)));
typedef int32_t v8i __attribute__((vector_size(32)));

// n samples by the sample rule (sample24), eight at a time; returns how many
// it clamped (beyond ±1.0).
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
uint64_t samples24(const float* in, size_t n, int32_t* out) noexcept {
  const v8i top = v8i{} + kMax24, bottom = v8i{} - kMax24;
  v8i clamped{};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    v8 v;
    std::memcpy(&v, in + i, sizeof v);
    // Held inside ±1 and a NaN made 0 before the conversion, which is defined
    // only for values that fit; the ends are then set by the rule.
    v8 inside = v > 1.0f ? v8{} + 1.0f : v;
    inside = inside < -1.0f ? v8{} - 1.0f : inside;
    inside = v == v ? inside : v8{};
    v8i s = __builtin_convertvector(inside * 8388608.0f, v8i);
    s = v >= 1.0f ? top : s;
    s = v <= -1.0f ? bottom : s;
    clamped -= (v > 1.0f) | (v < -1.0f);
    std::memcpy(out + i, &s, sizeof s);
  }
  uint64_t count = 0;
  for (int lane = 0; lane < 8; ++lane) count += static_cast<uint64_t>(clamped[lane]);
  for (; i < n; ++i) {
    count += (in[i] > 1.0f) | (in[i] < -1.0f);
    out[i] = sample24(in[i]);
  }
  return count;
}

}  // namespace

struct TALVENWave24Writer::File {
  PosixWriter out;
};

bool wave24UsesRF64(uint64_t dataBytes, uint64_t riffHeaderBytes) {
  if (dataBytes + kHeaderMargin >= k4GiB) return true;
  return riffHeaderBytes + dataBytes + (dataBytes & 1) - 8 > std::numeric_limits<uint32_t>::max();
}

TALVENWave24Header wave24Header(int channels, int sampleRate, uint64_t frames, std::span<const uint8_t> ownChunks) {
  TALVENWave24Header header;
  header.dataBytes = static_cast<uint64_t>(channels) * frames * 3;
  const uint64_t riffHeaderBytes = 12 + kFmtChunkBytes + ownChunks.size() + 8;
  header.rf64 = wave24UsesRF64(header.dataBytes, riffHeaderBytes);

  TALVENBytes& b = header.bytes;
  b.reserve(riffHeaderBytes + kDs64ChunkBytes);
  appendText(b, header.rf64 ? "RF64" : "RIFF");
  appendBytes(b, le32(header.rf64 ? kSizeInDs64 : 0));
  appendText(b, "WAVE");
  if (header.rf64) {
    appendText(b, "ds64");
    appendBytes(b, le32(28));
    header.sizeFieldAt = b.size();
    appendBytes(b, le64(0));  // riffSize, patched after the audio
    appendBytes(b, le64(header.dataBytes));
    appendBytes(b, le64(frames));
    appendBytes(b, le32(0));  // no table entries
  } else {
    header.sizeFieldAt = 4;
  }
  appendBytes(b, wavFmtChunk(channels, sampleRate));
  appendBytes(b, ownChunks);
  appendText(b, "data");
  appendBytes(b, le32(header.rf64 ? kSizeInDs64 : static_cast<uint32_t>(header.dataBytes)));
  header.fileBytes = b.size() + header.dataBytes + (header.dataBytes & 1);
  return header;
}

std::unique_ptr<TALVENWave24Writer> TALVENWave24Writer::create(const std::string& destination, int channels,
                                                               int sampleRate, uint64_t frames,
                                                               std::span<const uint8_t> ownChunks, std::string* error) {
  const auto refuse = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (channels < 1 || channels > kMaxWave24Channels)
    return refuse("unsupported channel count " + std::to_string(channels));
  if (sampleRate < 1 || uint64_t{3} * static_cast<uint64_t>(channels) * static_cast<uint64_t>(sampleRate) >
                            std::numeric_limits<uint32_t>::max())
    return refuse("unsupported sample rate " + std::to_string(sampleRate));
  // A frame count whose byte count would not fit 64 bits is no file either.
  if (frames > std::numeric_limits<uint64_t>::max() / 4 / static_cast<uint64_t>(channels))
    return refuse("too many frames");

  std::unique_ptr<TALVENWave24Writer> writer(new TALVENWave24Writer);
  writer->channels_ = channels;
  writer->frames_ = frames;
  writer->header_ = wave24Header(channels, sampleRate, frames, ownChunks);
  writer->file_ = std::make_unique<File>(File{PosixWriter::createBeside(destination)});
  if (!writer->file_->out.valid()) return refuse(failure("cannot create a file beside the destination"));
  if (!writer->file_->out.write(writer->header_.bytes.data(), writer->header_.bytes.size()))
    return refuse(failure("write failed"));
  return writer;
}

TALVENWave24Writer::~TALVENWave24Writer() = default;

bool TALVENWave24Writer::write(const float* const* planes, size_t frames) {
  if (frames > frames_ - framesWritten_) return false;
  const size_t channels = static_cast<size_t>(channels_);
  // Frame by frame, in runs whose bytes stay in a core's second-level cache
  // until they are written: packing channel by channel stored three bytes at a
  // stride of the whole frame across a block of megabytes. Within a run, tiles
  // of a few frames of every channel are made integers plane by plane (which
  // vectorises) and then interleaved from the first-level cache.
  const size_t run = std::max<size_t>(1, kPackBytes / (3 * channels));
  // One byte more: each sample is stored as four bytes, the fourth overwritten by the next.
  block_.resize(std::min(frames, run) * channels * 3 + 1);
  tile_.resize(channels * kTileFrames);
  uint64_t clipped = 0;
  for (size_t start = 0; start < frames; start += run) {
    const size_t n = std::min(run, frames - start);
    uint8_t* out = block_.data();
    for (size_t t = start; t < start + n; t += kTileFrames) {
      const size_t m = std::min(kTileFrames, start + n - t);
      for (size_t c = 0; c < channels; ++c) {
        int32_t* row = tile_.data() + c * kTileFrames;
        if (planes[c])
          clipped += samples24(planes[c] + t, m, row);
        else
          std::fill_n(row, m, 0);
      }
      for (size_t f = 0; f < m; ++f)
        for (size_t c = 0; c < channels; ++c, out += 3) {
          const int32_t sample = tile_[c * kTileFrames + f];
          std::memcpy(out, &sample, 4);  // little-endian, as the data chunk wants
        }
    }
    if (!file_->out.write(block_.data(), n * channels * 3)) return false;
  }
  clipped_ += clipped;
  framesWritten_ += frames;
  return true;
}

bool TALVENWave24Writer::writeEncoded(const uint8_t* bytes, size_t frames) {
  if (frames > frames_ - framesWritten_) return false;
  if (!file_->out.write(bytes, frames * static_cast<size_t>(channels_) * 3)) return false;
  framesWritten_ += frames;
  return true;
}

bool TALVENWave24Writer::finish(std::string* error) {
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (framesWritten_ != frames_)
    return fail("wrote " + std::to_string(framesWritten_) + " of " + std::to_string(frames_) + " frames");
  PosixWriter& out = file_->out;
  if ((header_.dataBytes & 1) && !out.write("", 1)) return fail(failure("write failed"));
  const uint64_t riffSize = header_.fileBytes - 8;
  const bool patched = header_.rf64 ? out.patch(header_.sizeFieldAt, le64(riffSize).data(), 8)
                                    : out.patch(header_.sizeFieldAt, le32(static_cast<uint32_t>(riffSize)).data(), 4);
  if (!patched) return fail(failure("size patch failed"));
  if (!out.commit()) return fail(failure("completing the file failed"));
  return true;
}
