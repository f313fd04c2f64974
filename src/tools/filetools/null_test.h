#pragma once
// The null test: two files meant to hold the same audio, A (the reference) and
// B (the file under test), are aligned in time, B is optionally matched to A
// in polarity and level, and B is subtracted from A sample by sample; what is
// left (the residual) is measured. Levels are dB re full scale, 20·log10 of a
// linear value with a floor of -120 dB (1e-7); -144 marks "not measured".
// Offsets are in sample frames, positive when B's audio starts later than A's.
// Synchronous functions without state of their own; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TLVNullSpot {
  double t = 0;   // window start, s
  float db = 0;   // the window's residual RMS level, dB
  bool operator==(const TLVNullSpot&) const = default;
};

// The outcome of one run; all defaults stand for no result.
struct TLVNullResult {
  float rmsDB = -144;     // residual RMS
  float peakDB = -144;    // residual peak (largest absolute sample)
  float aRMSdB = -144;    // A over the compared stretch
  float bRMSdB = -144;    // B over the compared stretch, after matching
  int64_t offset = 0;     // frames B starts later than A
  double offsetMs = 0;    // offset / A's rate × 1000
  float corr = 0;         // correlation at the offset, -1 … 1
  float gainDB = 0;       // A's level over B's, measured for matching; 0 without matching
  bool flipped = false;   // corr < 0
  int64_t channels = 2;
  double rate = 48000;    // Hz
  int64_t frames = 0;     // length of the compared stretch (the overlap)
  std::vector<TLVNullSpot> worst;  // the loudest residual windows, loudest first, at most 5
  std::string err;        // the error's text; empty after a completed comparison
  // Every residual sample is exactly 0: the files null completely, silent ones included.
  bool identical = false;
  bool operator==(const TLVNullResult&) const = default;
};

// A run's result and its sample lists (interleaved, frames × channels each;
// empty after a failure).
struct TLVNullRun {
  TLVNullResult result;
  std::vector<float> residual;  // aligned A - matched B
  std::vector<float> alignedA;  // A's compared stretch
  std::vector<float> matchedB;  // B's compared stretch after polarity and level matching
};

// Decodes both files whole and compares them. Never throws: a failure is a
// result whose err holds the text (unreadable A or B, other channel count or
// rate, too short an overlap, too little memory). The memory available is
// the system's at the call.
TLVNullRun runNullTest(const std::string& pathA, const std::string& pathB, bool matchGain, bool matchPol);
// The same with the memory available given (none: unknown). A run holds about
// three times the two files decoded as 32-bit floats, by their headers; when
// that is more than half the memory available it fails before decoding.
TLVNullRun runNullTestWithin(const std::string& pathA, const std::string& pathB, bool matchGain, bool matchPol,
                             std::optional<uint64_t> availableBytes);
