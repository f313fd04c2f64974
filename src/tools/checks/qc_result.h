#pragma once
// What the master QC finds: one judged requirement (TLVQCCheck), the
// measurements and checks of one file (TLVQCResult) and the counts and verdict
// of a whole batch. Severity words are "ok", "warn" and "fail". Plain values
// whose texts were looked up when the file was judged; any thread.
#include <QUuid>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kQCOk = "ok";
inline constexpr const char* kQCWarn = "warn";
inline constexpr const char* kQCFail = "fail";

struct TLVQCCheck {
  QUuid id = QUuid::createUuid();  // identity in lists; never reported
  std::string code;                // "rate", "bits", … "rel_bits"
  std::string severity;            // "ok", "warn" or "fail"
  std::string label;               // localised name of the check
  std::string value;               // the measured value as shown
  std::string want;                // the requirement as shown
  std::string hint;                // localised advice; empty for "ok"
};

struct TLVQCResult {
  QUuid id = QUuid::createUuid();
  std::string url;              // the file's path
  std::string name;             // its last path component
  double rate = 0;              // Hz
  int64_t bits = 0;             // bits per sample of the format
  bool isFloat = false;
  int64_t channels = 0;
  double seconds = 0;
  float lufs = -70;             // channel-weighted integrated loudness, LUFS; -70: not measured
  float lra = 0;                // one-second level range, dB
  float peak = -144;            // sample peak, dBFS
  float truePeak = -144;        // dBTP
  float truePeakCoded = -144;   // dBTP after the target's codec; -144: no codec measurement
  float correlation = 1;        // left/right, two-channel files only
  double leadSilence = 0;       // s
  double tailSilence = 0;       // s
  int64_t clipRuns = 0;
  float dcMax = 0;              // largest per-channel mean, linear
  bool dualMono = false;
  int64_t usedBits = 0;         // 16, 24, or 0 when neither grid fits (integer files)
  std::vector<TLVQCCheck> checks;
  std::string err;              // localised error text; empty when measured

  int64_t failCount() const;
  int64_t warnCount() const;
  // "fail" with an error or a failing check, else "warn" with a warning, else "ok".
  std::string verdict() const;
};

// The counts of a batch: the checks of every file and of the release. A file
// that could not be measured has no checks and adds nothing.
struct TLVQCBatchCounts {
  int64_t fails = 0;
  int64_t warns = 0;
  std::string verdict() const;
};
TLVQCBatchCounts qcBatchCounts(const std::vector<TLVQCResult>& results, const std::vector<TLVQCCheck>& release);
