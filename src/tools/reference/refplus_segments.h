#pragma once
// The structure of one file for the reference-plus comparison: six band levels
// of every half-second window, and the segments cut where the band balance
// changes, each with a loudness state, a bass and a drums flag and its band
// means. Also the records the comparison shares: a segment and a finding.
// Thresholds are fixed. Pure apart from one log line; any background thread.
#include <QUuid>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TLVRefSegment {
  QUuid id = QUuid::createUuid();
  double start = 0;           // seconds: first window × 0.5
  double end = 0;             // seconds: the window after the last × 0.5
  std::string state;          // "empty", "thin", "mid", "full" or "peak"
  bool hasBass = false;       // the "bass" band carries substantial energy
  bool hasDrums = false;      // the "high" band carries substantial energy
  float levelDB = -144;       // the highest band mean
  float crest = 0;            // not measured
  std::vector<float> bands;   // six band means in dB, in the order of structureBands
  std::string userLabel;
};

struct TLVRefNote {
  QUuid id = QUuid::createUuid();
  std::string severity;  // "ok", "warn" or "fail"
  int64_t segment = -1;  // index of the own segment; -1 for the whole track
  double start = 0;      // seconds; 0 for the whole track
  double end = 0;
  std::string headline;
  std::string body;
  std::string suggestion;
};

struct TLVStructureBand {
  const char* name;  // also part of localisation keys ("rp_band_<name>")
  double lowHz, highHz;
};
inline constexpr std::array<TLVStructureBand, 6> structureBands{{
    {"sub", 20, 60},
    {"bass", 60, 180},
    {"low", 180, 700},
    {"mid", 700, 3000},
    {"high", 3000, 9000},
    {"air", 9000, 20000},
}};
inline constexpr size_t kStructureBassBand = 1, kStructureHighBand = 4;

// Six band levels in dB of one half-second window, in band order.
using TLVWindowBands = std::array<float, structureBands.size()>;

// Levels at or below this are nothing: a band never computed.
inline constexpr float kStructureNoneDB = -144;
// Band means count only values above this.
inline constexpr float kStructureMeanFloorDB = -140;
// A window band whose RMS is at most 1e-7.
inline constexpr float kStructureSilenceDB = -120;
// Bands at or below this take no part in change detection and window levels.
inline constexpr float kStructureActivityDB = -100;
inline constexpr size_t kMinBandWindows = 3, kMinSegmentWindows = 5;
inline constexpr size_t kMinBoundaryDistance = 8;  // windows (4 s)
inline constexpr float kChangeThresholdDB = 6;
inline constexpr double kReferenceLevelQuantile = 0.9;
inline constexpr float kReferenceLevelWithoutActivity = -20;
inline constexpr float kBassFlagBelowDB = 14, kDrumsFlagBelowDB = 18;

// "empty" 0, "thin" 1, "mid" 2, "full" 3, any other state 4.
int stateRank(const std::string& state);

// Band levels of every whole half-second window (hop max(trunc(rate/2), 1)
// frames) of the channel mean of interleaved samples; none for a file of
// trunc(rate) frames or fewer, or with fewer than 3 windows.
std::vector<TLVWindowBands> halfSecondBandLevels(std::span<const float> samples, int channels, double rate);

// The segments in time order; none with fewer than 5 windows. Logs at info level
// "RefPlus: <n> Abschnitte · <states>" when it gives segments.
std::vector<TLVRefSegment> detectSegments(const std::vector<TLVWindowBands>& levels);
