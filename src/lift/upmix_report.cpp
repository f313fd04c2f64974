/*
 * Copies one finished upmix result, and the model that shaped it, into a JSON object with the
 * model's amounts nested under "settings". Nothing is measured or checked here, so a failed run
 * yields the same keys as a good one and differs in its values and its "error" text.
 */
#include "lift/upmix_report.h"

#include "analysis/tool_report.h"
#include "core/number_text.h"

nlohmann::json upmixReport(const TLVUpmixResult& result, const TLVUpmixModel& model, const std::string& fileName) {
  // Widening to double comes before rounding: -1.0347 is stored as the double nearest -1.03 and
  // prints short, whereas a float widened afterwards would bring a tail of stray digits.
  const auto level = [](float v) { return roundToDecimals(static_cast<double>(v), 2); };
  const auto share = [](float v) { return roundToDecimals(static_cast<double>(v), 1); };
  // The model's 32-bit amounts go in widened, not rounded; its trim is not listed.
  const nlohmann::json settings{
      {"bass_keep_hz", model.bassKeepHz},
      {"center_amount", static_cast<double>(model.centerAmount)},
      {"rear_amount", static_cast<double>(model.rearAmount)},
      {"side_amount", static_cast<double>(model.sideAmount)},
      {"top_highpass_hz", model.topHighpassHz},
      {"top_amount", static_cast<double>(model.topAmount)},
      {"decorrelation_ms", model.decorrelationMs},
      {"transient_hold", static_cast<double>(model.transientHold)},
  };
  // The braces become an object because each element is a pair that starts with a string; one
  // element of another shape would turn the whole list into an array.
  return {
      {"tool", toolReportTitle("Upmix")},
      {"created", toolReportCreated()},
      {"file", fileName},
      {"layout", result.layout},
      {"channels", result.channels},
      {"model", model.id},
      {"settings", settings},
      {"in_peak_db", level(result.inPeak)},
      {"out_peak_db", level(result.outPeak)},
      {"fold_peak_db", level(result.foldPeak)},
      {"fold_delta_db", level(result.foldDelta)},
      {"trim_db", level(result.trimApplied)},
      {"front_pct", share(result.frontShare)},
      {"side_pct", share(result.sideShare)},
      {"rear_pct", share(result.rearShare)},
      {"top_pct", share(result.topShare)},
      {"seconds", roundToDecimals(result.seconds, 2)},
      {"error", result.err},
  };
}
