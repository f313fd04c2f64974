#pragma once
// "envelope.bin": a small overview of a streamable package for drawing over a
// seek bar. The package length is split into columns; each column holds seven
// levels (arriving from −x, +x, −z, +z, −y, +y, and the total), as bytes scaled
// so that the loudest value of the file is 255.
//
// File (little-endian): "TLVE", u16 version 1, u16 columns C, u16 values per
// column 7, u16 reserved 0, then 7 × C bytes, column after column.
#include "core/keyframe.h"
#include "core/spatial.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The envelope as read back: `columns` × 7 values in 0 … 1, value k of column j at 7j + k.
struct TLVEnvelope {
  int64_t columns = 0;
  std::vector<float> v;
};

// Builds the envelope of one export run: fed the (mono) audio of every blob,
// written once at the end. One thread at a time.
class TALVENEnvelope {
 public:
  static constexpr int valuesPerColumn = 7;

  // Muted and disabled tracks never contribute. `columns` is raised to 2 (and
  // kept below 65,536); a length ≤ 0 gives columns of one second.
  TALVENEnvelope(const TALVENSpatial& spatial, int64_t columns, double length_s);

  // Adds the energy of samples that start `start_s` seconds into the package.
  void accumulate(const std::string& trackId, std::span<const float> samples, double start_s, double rate);

  // The bytes of "envelope.bin".
  std::vector<uint8_t> write() const;

  int64_t columns() const { return columns_; }
  double colSec() const { return colSec_; }

 private:
  int64_t columns_;
  double colSec_;
  double sr_ = 48000;
  std::map<std::string, TALVENTrack> trackById_;
  std::map<std::string, std::vector<TALVENKeyframe>> movesById_;
  std::map<std::string, std::vector<double>> energy_;
};

// The package's "envelope.bin"; nothing when missing or malformed.
std::optional<TLVEnvelope> loadDeliveryEnvelope(const std::string& url);
