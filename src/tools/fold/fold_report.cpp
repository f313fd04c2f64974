/*
 * Builds the fold's JSON report from a result, the settings and a file name. Measured figures pass
 * through a display format, while settings go in unrounded, so the report repeats the readings as
 * shown but keeps the exact values of the settings.
 */
#include "tools/fold/fold_report.h"

#include "analysis/tool_report.h"
#include "core/number_text.h"

namespace {

double asShown(float value, const char* format) { return numberAsShown(static_cast<double>(value), format); }

// Levels and gains share two decimals; the correlation alone takes three, through asShown.
double shownMeasure(float value) { return asShown(value, "%.2f"); }

}  // namespace

nlohmann::json foldReport(const TLVFoldResult& result, const TLVFoldSetup& setup, const std::string& fileName) {
  // Widening adds no rounding, so a float ceiling of -0.1 appears as -0.10000000149011612.
  const auto widened = [](float v) { return static_cast<double>(v); };
  // The library makes an object of a braced list only while every entry is a pair that starts with
  // a string. One entry of another shape would turn the whole block into an array.
  nlohmann::json settings{
      {"bass_mono_hz", setup.bassMonoHz},
      {"ceiling_db", widened(setup.ceilingDB)},
      {"head_radius_cm", widened(setup.headRadiusCm)},
      {"height_lift_db", widened(setup.heightLiftDB)},
      {"itd_scale", widened(setup.itdScale)},
      {"limit_ceilings",
       nlohmann::json::array({widened(setup.limitLowCeil), widened(setup.limitMidCeil), widened(setup.limitHighCeil)})},
      {"limit_high_hz", setup.limitHighHz},
      {"limit_low_hz", setup.limitLowHz},
      {"lowmid_tame_db", widened(setup.lowMidTameDB)},
      {"multiband", setup.limitBands},
      {"shadow_scale", widened(setup.shadowScale)},
      {"target_lufs", widened(setup.targetLUFS)},
  };
  // The library's default object sorts its keys, so the order written here does not set the order
  // in the output.
  return {
      {"tool", toolReportTitle("Fold Optimizer")},
      {"created", toolReportCreated()},
      {"file", fileName},
      {"layout", result.layout},
      {"target", setup.target},
      {"profile", setup.profileID},
      {"settings", std::move(settings)},
      {"before",
       {{"crest", shownMeasure(result.inCrest)},
        {"lufs", shownMeasure(result.inLUFS)},
        {"peak", shownMeasure(result.inPeak)}}},
      {"after",
       {{"correlation", asShown(result.correlation, "%.3f")},
        {"crest", shownMeasure(result.outCrest)},
        {"lufs", shownMeasure(result.outLUFS)},
        {"peak", shownMeasure(result.outPeak)},
        {"true_peak", shownMeasure(result.outTruePeak)}}},
      {"bass_gain_raw_db", shownMeasure(result.bassGainRaw)},
      {"bass_gain_after_db", shownMeasure(result.bassGainDone)},
      {"limiter_avg_db", shownMeasure(result.limitedDB)},
      {"iterations", result.iterationsUsed},
      {"error", result.err},
  };
}
