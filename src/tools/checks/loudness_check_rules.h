#pragma once
// The loudness check's rows and rules: one file of the batch (TALVENCheckRow),
// the extensions it takes, the chosen delivery target (an unknown id gives
// the immersive record), the two tests (loudness within 1 LU of the target in
// single precision, true peak at or below the ceiling), the texts of a row's
// cells and verdict, and the JSON report of the measured rows. The texts are
// looked up in the language current at the call (main thread); the rest runs
// on any thread.
#include "analysis/loudness_target.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TALVENCheckRow {
  QUuid id = QUuid::createUuid();
  std::string url;        // the file's path
  int64_t channels = 0;   // from the probe; 0 when it found nothing
  double seconds = 0;     // from the probe; 0 when it found nothing
  float lufs = -70;       // integrated loudness, LUFS
  float truePeak = -144;  // dBTP
  bool done = false;      // measured (also when the measurement failed)
  std::string err;        // the loudness measurement's error text; empty when none

  bool operator==(const TALVENCheckRow&) const = default;
};

// The lower-case extensions the check takes.
inline constexpr std::array<std::string_view, 7> loudnessCheckExtensions{"wav", "aif", "aiff", "caf",
                                                                         "flac", "mp3", "m4a"};
// More channels than this are flagged ("lc_toomany"); they are measured all the same.
inline constexpr int64_t loudnessCheckChannelLimit = 24;

// The target of that id; any other id gives "atmos" at -18 LUFS and -1 dBTP.
TALVENLoudnessTarget chosenLoudnessTarget(const std::string& id);
// "<name> · <loudness cut toward zero>": "YouTube / IAMF (Eclipsa) · -14".
QString loudnessPickerLabel(const TALVENLoudnessTarget& target);

bool loudnessPasses(const TALVENCheckRow& row, const TALVENLoudnessTarget& target);
bool truePeakPasses(const TALVENCheckRow& row, const TALVENLoudnessTarget& target);

// "lc_toomany" above the channel limit, else "lc_pass" when both tests pass,
// else the failures joined by " · ": "+1.1 LU", "TP +0.5".
QString loudnessVerdictText(const TALVENCheckRow& row, const TALVENLoudnessTarget& target);

// A row's verdict: the error triangle with its text, the check or cross with
// the verdict text once measured, else the clock with "lc_pending"; and its
// colour role ("textDim" until measured, then "ok" or "warn").
struct LoudnessVerdictMark {
  QString symbol;
  QString text;
  QString role;
};
LoudnessVerdictMark loudnessVerdictMark(const TALVENCheckRow& row, const TALVENLoudnessTarget& target);

// The cells of a row: "—" until it is measured.
QString loudnessChannelsCell(const TALVENCheckRow& row);
QString loudnessLengthCell(const TALVENCheckRow& row);     // "4s"
QString loudnessLufsCell(const TALVENCheckRow& row);       // "-14.0"
QString loudnessTruePeakCell(const TALVENCheckRow& row);   // "+0.5"

// "tool", "target", "target_lufs", "target_true_peak_db" and one object per
// measured row in "files" (channels, file, lufs and true_peak_db to one
// decimal, pass, seconds cut to a whole number); no "created".
nlohmann::json loudnessCheckReport(const std::vector<TALVENCheckRow>& rows, const TALVENLoudnessTarget& target);
