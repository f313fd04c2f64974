#pragma once
// The one 24-bit WAVE writer of the interchange formats. The file is RIFF, or
// RF64 with a 28-byte ds64 chunk once its sizes no longer fit 32 bits; its
// header (fmt, the caller's own chunks such as bext, chna and axml, and the
// data chunk's header) is written once, the audio follows in blocks, and the
// size field is patched at the end. The file is written under a temporary name
// in the destination's folder and replaces the destination only when complete,
// so a failed or cancelled render leaves no partial file and an older file
// untouched. One writer belongs to one thread (a job's); not for the render thread.
#include "formats/render/riff.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

inline constexpr int32_t kMax24 = 8388607;

// A float sample as a 24-bit integer: 1.0 and above give 8,388,607, −1.0 and
// below −8,388,607, a NaN 0; every other value is scaled by 2^23 (the scale a
// reader divides by, so a 24-bit source passes through unchanged) and
// truncated toward zero.
inline int32_t sample24(float value) noexcept {
  if (std::isnan(value)) return 0;
  if (value >= 1.0f) return kMax24;
  if (value <= -1.0f) return -kMax24;
  return static_cast<int32_t>(value * 8388608.0f);
}

// Whether a file of `dataBytes` audio bytes behind a RIFF header of
// `riffHeaderBytes` must be RF64: when the data and a 64 KiB margin reach
// 2^32, or when the whole file (with the data's pad byte) minus 8 would pass
// 32 bits.
bool wave24UsesRF64(uint64_t dataBytes, uint64_t riffHeaderBytes);

struct TALVENWave24Header {
  TALVENBytes bytes;          // everything before the first sample
  bool rf64 = false;
  uint64_t dataBytes = 0;     // channels × frames × 3
  uint64_t fileBytes = 0;     // header, data and the data's pad byte
  uint64_t sizeFieldAt = 0;   // where file length − 8 is patched: byte 4, or 20 in ds64
};

// The header of a file of `frames` frames, with the size fields as written
// before the audio (RIFF size 0, ds64 riffSize 0). `ownChunks` are whole
// chunks (from riffChunk) placed between fmt and data.
TALVENWave24Header wave24Header(int channels, int sampleRate, uint64_t frames, std::span<const uint8_t> ownChunks);

class TALVENWave24Writer {
 public:
  // Starts the file of exactly `frames` frames for `destination`: refuses
  // fewer than 1 or more than kMaxWave24Channels channels and rates the fmt
  // chunk cannot state; none, with *error, when refused or the temporary file
  // cannot be made or written.
  static std::unique_ptr<TALVENWave24Writer> create(const std::string& destination, int channels, int sampleRate,
                                                    uint64_t frames, std::span<const uint8_t> ownChunks,
                                                    std::string* error = nullptr);
  ~TALVENWave24Writer();  // an unfinished file is removed; the destination stays as it was
  TALVENWave24Writer(const TALVENWave24Writer&) = delete;
  TALVENWave24Writer& operator=(const TALVENWave24Writer&) = delete;

  // Appends frames from one plane per channel (a null plane is silence) by the
  // sample rule. False on a write error or past the planned frames.
  bool write(const float* const* planes, size_t frames);
  // Appends frames that are already 24-bit little-endian and interleaved
  // (channels × 3 bytes each), unchanged. False as write() is.
  bool writeEncoded(const uint8_t* bytes, size_t frames);
  // Writes the pad byte, patches the size, closes the file and puts it in the
  // destination's place. False (the destination untouched) when fewer frames
  // than planned were written or any of these steps failed.
  bool finish(std::string* error = nullptr);

  bool rf64() const { return header_.rf64; }
  uint64_t framesWritten() const { return framesWritten_; }
  // Samples beyond ±1.0 that the rule clamped so far.
  uint64_t clippedSamples() const { return clipped_; }

 private:
  struct File;
  TALVENWave24Writer() = default;

  std::unique_ptr<File> file_;
  TALVENWave24Header header_;
  int channels_ = 0;
  uint64_t frames_ = 0;
  uint64_t framesWritten_ = 0;
  uint64_t clipped_ = 0;
  TALVENBytes block_;
  std::vector<int32_t> tile_;
};
