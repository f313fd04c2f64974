/*
 * Turns QC results into the JSON report. masterQCReport() writes the target's requirements and the
 * batch totals, then one object per file from qcFileObject(); file checks and release checks share
 * qcIssues(), so both have the same shape.
 */
#include "tools/checks/qc_report.h"

#include "analysis/tool_report.h"
#include "core/number_text.h"

namespace {

// Widening to double comes first, so a float of -14.1 is written as -14.1 and not with the stray
// digits of its single-precision value.
double rounded(float value, int decimals) { return roundToDecimals(double(value), decimals); }

// The error text is written for each file, empty when there was none, while the peak after the
// codec is a key that readers may find absent.
nlohmann::json qcFileObject(const TLVQCResult& r) {
  nlohmann::json file{
      {"file", r.name},
      {"verdict", r.verdict()},
      {"rate", static_cast<int64_t>(r.rate)},
      {"bits", r.bits},
      {"float", r.isFloat},
      {"channels", r.channels},
      {"seconds", roundToDecimals(r.seconds, 2)},
      {"lufs", rounded(r.lufs, 2)},
      {"lra", rounded(r.lra, 2)},
      {"peak_db", rounded(r.peak, 2)},
      {"true_peak_db", rounded(r.truePeak, 2)},
      {"correlation", rounded(r.correlation, 3)},
      {"issues", qcIssues(r.checks)},
      {"error", r.err},
  };
  // Present only when a codec measurement was made.
  if (r.truePeakCoded > -144) file["true_peak_after_codec_db"] = rounded(r.truePeakCoded, 2);
  return file;
}

}  // namespace

// Passing checks are left out. Starting from an explicit array makes a clean file give [] instead
// of null.
nlohmann::json qcIssues(const std::vector<TLVQCCheck>& checks) {
  nlohmann::json issues = nlohmann::json::array();
  for (const TLVQCCheck& c : checks)
    if (c.severity != kQCOk)
      issues.push_back({{"code", c.code},
                        {"severity", c.severity},
                        {"check", c.label},
                        {"measured", c.value},
                        {"required", c.want},
                        {"hint", c.hint}});
  return issues;
}

nlohmann::json masterQCReport(const std::vector<TLVQCResult>& results, const std::vector<TLVQCCheck>& release,
                              const TLVQCTarget& target) {
  // The totals are taken over the files and the release checks together, so they can differ from a
  // sum over the file objects alone.
  const TLVQCBatchCounts counts = qcBatchCounts(results, release);
  nlohmann::json files = nlohmann::json::array();
  for (const TLVQCResult& r : results) files.push_back(qcFileObject(r));
  // The rate is cut to a whole number, and the other limits are written unrounded.
  return {
      {"tool", toolReportTitle("Master QC")},
      {"created", toolReportCreated()},
      {"target", target.id},
      {"target_name", target.name},
      {"requirements",
       {{"min_rate", static_cast<int64_t>(target.minRate)},
        {"min_bits", target.minBits},
        {"lufs", double(target.lufs)},
        {"lufs_tolerance", double(target.lufsTol)},
        {"max_true_peak", double(target.maxTruePeak)},
        {"codec_check", target.codecID}}},
      {"file_count", results.size()},
      {"fail_count", counts.fails},
      {"warn_count", counts.warns},
      {"verdict", counts.verdict()},
      {"files", std::move(files)},
      {"release", qcIssues(release)},
  };
}
