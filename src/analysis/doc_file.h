#pragma once
// The per-file analysis record of the stem doctor and master QC, and the finding
// record every checking tool reports. probe() takes the format facts from the
// file header (and the chunk map of WAVE files); measure() reads all samples once
// for peak, DC, clipping, used bits, silence, dual mono, a 10 ms envelope and a
// hash of the decoded audio. Plain values; one file per call, any background thread.
#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TLVDocFinding {
  QUuid id = QUuid::createUuid();
  std::string severity;  // "ok", "warn" or "fail"
  std::string code;      // the tool's finding code ("read_error", "silent", "clipping", …)
  std::string file;      // name of the file concerned
  std::string text;      // localised message
  bool operator==(const TLVDocFinding&) const = default;
};

template <>
struct std::hash<TLVDocFinding> {
  size_t operator()(const TLVDocFinding& finding) const noexcept;
};

struct TLVDocFile {
  QUuid id = QUuid::createUuid();
  std::string url;   // the file's path
  std::string name;  // its last path component
  double rate = 0;   // Hz
  int bits = 0;
  int channels = 0;
  int64_t frames = 0;
  double seconds = 0;
  bool isFloat = false;
  bool isRF64 = false;
  bool hasADM = false;  // an "axml" chunk is present
  float peakDB = -144;
  float truePeakDB = -144;  // filled by the caller
  float lufs = -70;         // filled by the caller
  float dcMax = 0;          // largest per-channel mean, linear
  int clipRuns = 0;
  int usedBits = 0;  // integer files: 16, 24 or 0
  bool silent = false;
  bool dualMono = false;
  double leadSilence = 0;  // s
  double tailSilence = 0;  // s
  std::string audioHash;   // FNV-1a 64 of the decoded float samples, 16 hex digits
  int64_t offsetSamples = 0;  // the stem doctor's alignment against its reference
  float offsetCorr = 0;
  bool polarityFlip = false;
  bool isReference = false;
  std::vector<float> env;  // peak of the channel mean per 10 ms window
  std::string err;         // localised error text; empty: the file is usable

  // A new record with the header's facts; err set when the file cannot be read.
  static TLVDocFile probe(const std::string& path);
  // Reads the file whole and fills the measured fields. A file that cannot be
  // opened, is empty, or fails to read part-way (a non-finite sample, data
  // ending before the header's length) sets err and keeps the measured fields
  // as they were.
  void measure();
};
