/*
 * Judges a TLVNullResult by how far the residual lies below A, and writes the result out as a JSON
 * object. The report takes its verdict and depth from the two functions above it, the same ones
 * the pane uses. A failed run still gets a full report, with its error text beside the figures.
 */
#include "tools/filetools/null_test_report.h"

#include "analysis/tool_report.h"
#include "core/number_text.h"

#include <nlohmann/json.hpp>

namespace {

constexpr float kInaudibleDepthDB = 90;
constexpr float kSmallDepthDB = 40;

}  // namespace

float nullTestDepthDB(const TLVNullResult& result) { return result.aRMSdB - result.rmsDB; }

std::string nullTestVerdict(const TLVNullResult& result) {
  // Tested before identical, so a run with an error text fails whatever its other fields hold.
  if (!result.err.empty()) return "fail";
  // The depth floors the residual at -120 dB, so quiet or silent files that
  // null exactly would read as different; an exact null is the best result.
  if (result.identical) return "ok";
  // A at -18 dB over a residual at -75 dB gives a depth of 57 dB, so "warn". Both limits are
  // exclusive: exactly 90 is "warn", exactly 40 is "fail".
  const float depth = nullTestDepthDB(result);
  if (depth > kInaudibleDepthDB) return "ok";
  if (depth > kSmallDepthDB) return "warn";
  return "fail";
}

nlohmann::json nullTestReport(const TLVNullResult& result, const std::string& nameA, const std::string& nameB) {
  // An explicit array, because a default json is null and a result without spots would otherwise
  // report null.
  nlohmann::json spots = nlohmann::json::array();
  for (const TLVNullSpot& spot : result.worst)
    spots.push_back(nlohmann::json{{"seconds", numberAsShown(spot.t, "%.2f")}, {"rms_db", numberAsShown(spot.db, "%.2f")}});
  return {
      {"tool", toolReportTitle("Null Test")},
      {"created", toolReportCreated()},
      {"file_a", nameA},
      {"file_b", nameB},
      {"verdict", nullTestVerdict(result)},
      {"residual_rms_db", numberAsShown(result.rmsDB, "%.2f")},
      {"residual_peak_db", numberAsShown(result.peakDB, "%.2f")},
      {"null_depth_db", numberAsShown(nullTestDepthDB(result), "%.2f")},
      {"offset_samples", result.offset},
      {"offset_ms", numberAsShown(result.offsetMs, "%.4f")},
      {"gain_applied_db", numberAsShown(result.gainDB, "%.3f")},
      {"polarity_flipped", result.flipped},
      {"correlation", numberAsShown(result.corr, "%.4f")},
      {"channels", result.channels},
      {"rate", int64_t(result.rate)},
      {"frames", result.frames},
      {"worst_spots", spots},
      {"error", result.err},
  };
}
