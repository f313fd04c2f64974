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

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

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
  // stride of the whole frame across a block of megabytes.
  const size_t run = std::max<size_t>(1, kPackBytes / (3 * channels));
  block_.resize(std::min(frames, run) * channels * 3);
  uint64_t clipped = 0;
  for (size_t start = 0; start < frames; start += run) {
    const size_t n = std::min(run, frames - start);
    uint8_t* out = block_.data();
    for (size_t f = start; f < start + n; ++f)
      for (size_t c = 0; c < channels; ++c, out += 3) {
        const float v = planes[c] ? planes[c][f] : 0.0f;
        clipped += (v > 1.0f) | (v < -1.0f);
        const auto s = static_cast<uint32_t>(sample24(v));
        out[0] = static_cast<uint8_t>(s);
        out[1] = static_cast<uint8_t>(s >> 8);
        out[2] = static_cast<uint8_t>(s >> 16);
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
