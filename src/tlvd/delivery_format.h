#pragma once
// The streamable object package (".tlvd"): entry names, slice record layout and
// the records a reader fills. A package is a stored ZIP of "manifest.json",
// "index.json", "spatial.json", "envelope.bin", an optional cover and
// "data.bin" (all slice records back to back), or the same files unpacked into
// a folder with the slice data under "slices/". Plain values; any thread.
//
// Slice record (little-endian): "TLVS", u16 version 1, u16 reserved 0, u32
// header length N, N bytes of compact JSON with sorted keys, then the blobs
// back to back. Blobs are mono: "pcm16" (value × 32767), "pcm24"
// (value × 8388607) or "opus" (see analysis/opus_blob.h).
#include "core/keyframe.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tlvd {

inline constexpr std::string_view manifestEntry = "manifest.json";
inline constexpr std::string_view indexEntry = "index.json";
inline constexpr std::string_view spatialEntry = "spatial.json";
inline constexpr std::string_view envelopeEntry = "envelope.bin";
inline constexpr std::string_view dataEntry = "data.bin";

// The folder form: the index and the single data file below "slices".
inline constexpr std::string_view folderIndexFile = "slices/index.json";
inline constexpr std::string_view folderDataFile = "slices/data.tlvd";
inline constexpr std::string_view singleContainer = "single";

inline constexpr char sliceMagic[4] = {'T', 'L', 'V', 'S'};
inline constexpr size_t sliceHeadBytes = 12;  // magic, version, reserved, header length
inline constexpr uint16_t sliceVersion = 1;

inline constexpr std::string_view codecPCM16 = "pcm16";
inline constexpr std::string_view codecPCM24 = "pcm24";
inline constexpr std::string_view codecOpus = "opus";

inline constexpr float pcm16Scale = 32767.0f;
inline constexpr float pcm24Scale = 8388607.0f;

// Defaults a reader applies when the index or a slice header leaves a key out.
inline constexpr double defaultSliceSeconds = 4.0;
inline constexpr int64_t defaultSampleRate = 48000;

// Frames of a time: seconds × rate cut toward zero, after a guard of a
// millionth of a frame, so that a time the writer built from a frame position
// (and stored as a sum or difference of seconds) leads back to that frame on
// both sides of the format despite binary rounding.
inline int64_t framesOf(double seconds, double rate) {
  const double frames = seconds * rate;
  return static_cast<int64_t>(frames + (frames < 0 ? -1e-6 : 1e-6));
}

inline void putU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t getU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace tlvd

// Bytes read from a package: one buffer handed over without a copy.
class TLVBytes {
 public:
  TLVBytes() = default;
  // An uninitialised buffer of n bytes (the caller fills all of it).
  static TLVBytes forOverwrite(size_t n);
  static TLVBytes copyOf(std::span<const uint8_t> bytes);

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  std::span<const uint8_t> span() const { return {data_.get(), size_}; }
  // Keeps the first n bytes (n ≤ size).
  void shrink(size_t n) { size_ = n < size_ ? n : size_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

// One slice of the index: where its record lies in the data file.
struct TLVIndexEntry {
  int64_t index = 0;   // "i"
  double tStart = 0;   // "t", seconds
  int64_t off = 0;     // "off", byte offset of the record in the data file
  int64_t len = 0;     // "len", record length; 0 for a slice without record
  int64_t l0 = 0;      // "l0", length of the prefix holding the header and every layer-0 blob
  friend bool operator==(const TLVIndexEntry&, const TLVIndexEntry&) = default;
};

// An opened package.
struct TLVDelivery {
  double duration = tlvd::defaultSliceSeconds;  // slice length, seconds
  int64_t count = 0;
  std::string container = std::string(tlvd::singleContainer);
  std::string file;  // "slices/data.tlvd" (folder form, relative) or "data.bin" (entry name)
  std::vector<TLVIndexEntry> entries;
  std::optional<std::string> dir;     // the package folder (folder form)
  std::optional<std::string> zipURL;  // the archive file (archive form)
  int64_t zipBase = 0;                // data offset of "data.bin" in the archive
};

// One automation keyframe inside a slice; t in seconds from the slice start.
struct TLVAutoKF {
  std::string objId;
  double t = 0;
  std::optional<TALVENPosition> p;
  std::optional<float> g;
  friend bool operator==(const TLVAutoKF&, const TLVAutoKF&) = default;
};

// One audio blob of a slice: bytes [off, off + len) of the payload.
struct TLVSliceBlob {
  std::string objId;
  int64_t layer = 0;
  int64_t off = 0;
  int64_t len = 0;
  double inSec = 0;   // first sample, seconds from the slice start
  double outSec = 0;  // end of the audio, seconds from the slice start
  friend bool operator==(const TLVSliceBlob&, const TLVSliceBlob&) = default;
};

// An object's state at a slice start.
struct TLVSnapshot {
  TALVENPosition position;
  float gain = 1.0f;
  friend bool operator==(const TLVSnapshot&, const TLVSnapshot&) = default;
};

// The parsed header of a slice record.
struct TLVSliceMeta {
  int64_t index = 0;
  double tStart = 0;
  double dur = 0;
  int64_t sampleRate = tlvd::defaultSampleRate;
  std::string codec = std::string(tlvd::codecPCM16);
  std::vector<int64_t> layers;
  std::map<std::string, TLVSnapshot> snapshot;
  std::vector<TLVAutoKF> autoKeyframes;  // "auto"
  std::vector<TLVSliceBlob> blobs;
};
