#pragma once
// The club check: how a stereo master survives a club system's mono sum. The
// left/right correlation and the level lost by the mono sum over the whole
// file and in seven bands, the energy shares of the subsonic and sub range,
// the crest of the left channel's bass, the peaks, and the highest mono
// crossover below which the mix is decorrelated; then the findings and the
// report. The bands are fourth-order Linkwitz-Riley filters run in double
// precision. Levels are dB re full scale (20·log10, -120 at or below 1e-7); -144
// marks the peaks of a result that failed. Plain functions over plain values;
// any background thread.
#include "analysis/doc_file.h"
#include "app/tool_jobs.h"

#include <nlohmann/json_fwd.hpp>

#include <QUuid>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One analysed band of one run.
struct TLVClubBand {
  QUuid id = QUuid::createUuid();  // fresh for every band of every run
  std::string nameKey;             // localisation key of the band's name
  double loHz = 0;                 // lower edge; 0: no high-pass
  double hiHz = 0;                 // upper edge
  float corr = 0;                  // correlation of the band-limited left and right
  float monoLossDB = 0;            // dB lost by their mono sum
  float energyPct = 0;             // share of the file's energy (both channels), percent
};

struct TLVClubResult {
  float corrOverall = 0;
  float monoLossDB = 0;             // dB
  std::vector<TLVClubBand> bands;   // the seven bands in table order
  float subsonicPct = 0;            // share below 25 Hz, percent
  float subPct = 0;                 // share of 25 to 120 Hz, percent
  float bassCrestDB = 0;            // peak over RMS of the left channel's 60-120 Hz band, dB
  double recommendMonoHz = 0;       // 0: none
  float peakDB = -144;              // sample peak over all channels, dBFS
  float truePeakDB = -144;          // dBTP
  std::vector<TLVDocFinding> findings;
  int64_t channels = 2;
  double rate = 48000;              // Hz
  std::string err;                  // localised reason; empty when analysed

  // "fail" with an error or a failing finding; else "warn" with a warning; else "ok".
  std::string verdict() const;
};

// A row of the band table: its name key and the edges handed to the band filter.
struct TLVClubBandEdges {
  const char* nameKey;
  double loHz;
  double hiHz;
};
inline constexpr std::array<TLVClubBandEdges, 7> clubBandTable{{{"club_b_subsonic", 0, 25},
                                                                 {"club_b_sub", 25, 60},
                                                                 {"club_b_bass", 60, 120},
                                                                 {"club_b_lowmid", 120, 300},
                                                                 {"club_b_mid", 300, 2000},
                                                                 {"club_b_high", 2000, 8000},
                                                                 {"club_b_air", 8000, 20000}}};

// The mono crossovers weighed, ascending, Hz.
inline constexpr std::array<double, 9> clubCrossoverCandidates{40, 60, 80, 100, 120, 150, 200, 250, 300};

// The stereo copies of the analysed span that the check and its listening
// versions hold at most at once.
inline constexpr double kClubCheckCopies = 5;

// Analyses the file (its first maxSeconds when above 0, else all of it),
// reporting "club_p_overall" at 0.1, each band's name at 0.1 + 0.7·i/7,
// "club_p_mono" at 0.85 and ("", 1.0). A file that cannot be read, or whose
// five stereo copies would not fit in memory, gives "club_err_read" (2
// channels at 48 kHz); a file without exactly two channels "club_err_stereo"
// with its own channels and rate. Logs one line when analysed.
TLVClubResult runClubCheck(const std::string& path, double maxSeconds, const ToolProgress& progress);

// 10·(log10 S − log10 M) over the common length, S = Σ(a² + b²)/2 and
// M = Σ((a + b)/2)²; 0 for no samples or S or M not above 1e-18.
float monoLossDB(std::span<const float> a, std::span<const float> b);

// The highest candidate whose left and right, low-passed there (Linkwitz-Riley,
// as the bands), correlate below 0.5 (silence counts as 0); 0 when none does.
double recommendMonoCrossover(std::span<const float> left, std::span<const float> right, double rate);

// The findings of the measured fields, in rule order, each naming the file;
// "clean" when no other rule holds.
std::vector<TLVDocFinding> clubFindings(const TLVClubResult& result, const std::string& fileName);

// The report's fourteen keys; decimals as printf shows them, read back.
nlohmann::json clubCheckReport(const TLVClubResult& result, const std::string& fileName);
