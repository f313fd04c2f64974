/*
 * Reduces an upmix result to label keys, tones, texts and fill fractions, which the cards then
 * copy into their widgets by position.
 */
#include "tools/upmix/upmix_pane_rules.h"

#include <cmath>

#include "core/number_text.h"

std::array<UpmixShareRow, 4> upmixShareRows(const TLVUpmixResult& r) {
  return {{{"up_s_front", "accent", r.frontShare, r.frontShare < 40 ? "warn" : "ok"},
           {"up_s_side", "glow", r.sideShare, "ok"},
           {"up_s_rear", "accent2", r.rearShare, r.rearShare > 35 ? "warn" : "ok"},
           {"up_s_top", "glow", r.topShare, r.topShare < 2 ? "warn" : "ok"}}};
}

std::array<UpmixMeterCell, 4> upmixMeterCells(const TLVUpmixResult& r) {
  const auto shown = [](const char* format, float value) { return formatC(format, static_cast<double>(value)); };
  return {{{"up_m_in", shown("%.2f dB", r.inPeak), "ok"},
           {"up_m_out", shown("%.2f dB", r.outPeak), r.outPeak > -0.1f ? "warn" : "ok"},
           {"up_m_trim", shown("%+.2f dB", r.trimApplied), r.trimApplied < -1.0f ? "warn" : "ok"},
           {"up_m_fold", shown("%+.2f dB", r.foldDelta), std::fabs(r.foldDelta) > 2.0f ? "warn" : "ok"}}};
}

const char* upmixVerdictKey(const TLVUpmixResult& r) {
  // Clipping is tested first and hides a fold change: an output peak of 0.3 with a fold of 3 gives
  // "up_v_clip".
  if (r.outPeak > 0) return "up_v_clip";
  if (std::fabs(r.foldDelta) > 2) return "up_v_shifted";
  return "up_v_ok";
}

double upmixShareFill(float share) {
  // NaN fails this comparison too and so returns 0; a plain share < 0 test would pass it to fmin,
  // which yields 100 and a full bar.
  if (!(share >= 0)) return 0;
  return std::fmin(static_cast<double>(share), 100.0) / 100.0;
}

std::string upmixShareText(float share) { return formatC("%.0f%%", static_cast<double>(share)); }
