#pragma once
// IAMF files of one speaker-layout bed in 24-bit PCM, written and read by the
// system itself (the subset of the bitstream in iamf_bitstream.h). The writer
// takes interleaved 24-bit frames in the layout's row order and cuts them into
// fixed-length temporal units, the last one padded and trimmed; the reader
// gives the frames back, row by row, and refuses every other kind of file with
// a reason. Both belong to one job thread.
#include "formats/iamf/iamf_bitstream.h"
#include "tlvd/posix_file.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TALVENIAMFWriter {
 public:
  static constexpr uint32_t frameLength = 960;

  // Starts the file for `destination` (under a temporary name beside it until
  // finish()); none, with *error, for a layout outside the six or a file that
  // cannot be made.
  static std::unique_ptr<TALVENIAMFWriter> create(const std::string& destination, std::string_view layoutKey,
                                                  int sampleRate, std::string* error);
  // Appends interleaved 24-bit little-endian frames (rows of the layout).
  bool writeEncoded(const uint8_t* interleaved, size_t frames);
  // Writes the last unit, stores the measured loudness and puts the file in
  // the destination's place. False (destination untouched) on any failure.
  bool finish(float lufs, float peakDB);
  int channels() const { return channels_; }

 private:
  TALVENIAMFWriter(PosixWriter out) : out_(std::move(out)) {}
  bool writeUnit(uint64_t trimEnd);

  PosixWriter out_;
  TALVENIAMFSubstreams substreams_;
  int channels_ = 0;
  size_t loudnessAt_ = 0;
  std::vector<uint8_t> pending_;  // one unit of interleaved frames
  size_t pendingFrames_ = 0;
  TALVENBytes unit_, frame_;
};

class TALVENIAMFReader {
 public:
  // Reads the descriptors; none, with the reason in *error, for a file that
  // cannot be read or is not of the subset.
  static std::unique_ptr<TALVENIAMFReader> open(const std::string& path, std::string* error);

  const TALVENIAMFConfig& config() const { return config_; }
  int channels() const { return static_cast<int>(config_.substreams.rows.size()); }
  // The descriptor units as they lie in the file (redundant copies left out).
  const TALVENBytes& descriptors() const { return descriptors_; }

  // The next temporal unit: its frames after trimming, `channels()` planes of
  // at least frameLength samples each filled from row 0 on (null planes: only
  // checked, not read); 0 at the end of the file, −1 with *error for a unit
  // that is cut short or broken.
  int64_t next(float* const* planes, std::string* error);
  // The file offsets of the unit next() gave last: [first byte, end).
  uint64_t unitStart() const { return unitStart_; }
  uint64_t unitEnd() const { return at_; }
  // Back to the first temporal unit.
  void rewind() { at_ = firstUnit_; }
  // Every unit checked without reading the audio: the frames the file holds, or −1.
  int64_t countFrames(std::string* error);

 private:
  TALVENIAMFReader() = default;

  PosixFile file_;
  TALVENIAMFConfig config_;
  TALVENBytes descriptors_;
  uint64_t firstUnit_ = 0, at_ = 0, unitStart_ = 0;
  std::vector<uint8_t> payload_;
};
