/*
 * Builds one scan's JSON report in two passes, first over the findings and then over the file
 * records. The findings pass tallies failures and warnings and gathers the issue list; the file
 * pass turns each record into its own object. The verdict is drawn from the same two tallies that
 * are written beside it, so the three can't disagree. No state is kept between calls.
 */
#include "tools/delivery/stem_doc_report.h"

#include <cmath>
#include <cstdint>

#include "analysis/tool_report.h"
#include "core/number_text.h"

namespace {

constexpr float kDCFloorLinear = 1e-7f;
constexpr double kDCFloorDB = -120;

// The sample count becomes a double before the division, so fractions of a millisecond survive and
// the sign is kept: -24 samples at 48000 give -0.5. A rate of 0 gives 0 instead of a division by
// zero.
double offsetMilliseconds(const TLVDocFile& f) { return f.rate > 0 ? double(f.offsetSamples) / f.rate * 1000 : 0; }

nlohmann::json docFileObject(const TLVDocFile& f) {
  // The floor is tested before the logarithm because log10 of 0 is minus infinity, which JSON has
  // no number for. A dcMax of 0.001 gives 20 * -3 = -60.0.
  const double dcDB = f.dcMax <= kDCFloorLinear ? kDCFloorDB : numberAsShown(20 * std::log10(double(f.dcMax)), "%.1f");
  return {
      {"file", f.name},
      {"sample_rate", static_cast<int64_t>(f.rate)},
      {"bit_depth", f.bits},
      {"used_bits", f.usedBits},
      {"float", f.isFloat},
      {"channels", f.channels},
      {"seconds", numberAsShown(f.seconds, "%.3f")},
      {"frames", f.frames},
      {"peak_db", numberAsShown(double(f.peakDB), "%.2f")},
      {"true_peak_db", numberAsShown(double(f.truePeakDB), "%.2f")},
      {"lufs", numberAsShown(double(f.lufs), "%.1f")},
      {"dc_db", dcDB},
      {"clip_runs", f.clipRuns},
      {"silent", f.silent},
      {"dual_mono", f.dualMono},
      {"lead_silence", numberAsShown(f.leadSilence, "%.3f")},
      {"tail_silence", numberAsShown(f.tailSilence, "%.3f")},
      {"audio_hash", f.audioHash},
      {"is_reference", f.isReference},
      {"offset_samples", f.offsetSamples},
      {"offset_ms", numberAsShown(offsetMilliseconds(f), "%.3f")},
      {"polarity_flip", f.polarityFlip},
      {"rf64", f.isRF64},
      {"adm", f.hasADM},
      {"error", f.err},
  };
}

}  // namespace

nlohmann::json stemDocReport(const std::vector<TLVDocFile>& files, const std::vector<TLVDocFinding>& findings,
                             int expectBits, double expectRate) {
  int64_t fails = 0, warns = 0;
  nlohmann::json issues = nlohmann::json::array();
  for (const TLVDocFinding& f : findings) {
    if (f.severity == "fail") ++fails;
    if (f.severity == "warn") ++warns;
    // The test is against "ok" alone, so a severity that is neither "fail" nor "warn" is still
    // listed, though it raises neither count and leaves the verdict as it was.
    if (f.severity != "ok")
      issues.push_back({{"severity", f.severity}, {"code", f.code}, {"file", f.file}, {"text", f.text}});
  }
  nlohmann::json records = nlohmann::json::array();
  for (const TLVDocFile& f : files) records.push_back(docFileObject(f));
  return {
      {"tool", toolReportTitle("Stem Doc")},
      {"created", toolReportCreated()},
      {"expect_rate", static_cast<int64_t>(expectRate)},
      {"expect_bits", expectBits},
      {"file_count", files.size()},
      {"fail_count", fails},
      {"warn_count", warns},
      {"verdict", fails > 0 ? "fail" : warns > 0 ? "warn" : "ok"},
      {"files", std::move(records)},
      {"issues", std::move(issues)},
  };
}
