/*
 * Turns a finished comparison result into one JSON object. Small converters handle a finding, a
 * segment and the fold check, and referencePlusReport gathers their output under fixed keys. The
 * result is only read, and the JSON is returned to the caller.
 */
#include "tools/reference/refplus_report.h"

#include <cmath>

#include "analysis/channel_layout.h"
#include "analysis/tool_report.h"
#include "core/number_text.h"

namespace {

// The segment level rounds in float: a float level on a half rounds as the
// float holds it, not as its double does.
double floatDecimals2(float value) { return roundToDecimals(double(std::round(value * 100.0f) / 100.0f), 2); }

// The id and the segment index stay out, so a finding on the whole track shows as start 0 and end
// 0.
nlohmann::json noteJSON(const TLVRefNote& note) {
  return {
      {"severity", note.severity}, {"start", roundToDecimals(note.start, 2)}, {"end", roundToDecimals(note.end, 2)},
      {"headline", note.headline}, {"body", note.body},                {"suggestion", note.suggestion},
  };
}

// Precision differs by kind: a share of 12.34 becomes 12.3, a correlation of 0.9876 becomes 0.988.
nlohmann::json foldJSON(const TLVRefFold& fold) {
  return {
      {"layout", fold.layout},
      {"clip_risk", fold.clipRisk},
      {"level_db", roundToDecimals(fold.foldLevelDB, 2)},
      {"peak_db", roundToDecimals(fold.foldPeakDB, 2)},
      {"true_peak_db", roundToDecimals(fold.foldTruePeak, 2)},
      {"bass_gain_db", roundToDecimals(fold.bassGainDB, 2)},
      {"correlation", roundToDecimals(fold.correlation, 3)},
      {"bed_pct", roundToDecimals(fold.bedShare, 1)},
      {"height_pct", roundToDecimals(fold.heightShare, 1)},
      {"lfe_pct", roundToDecimals(fold.lfeShare, 1)},
  };
}

}  // namespace

nlohmann::json segmentJSON(const TLVRefSegment& segment) {
  return {
      {"start", roundToDecimals(segment.start, 2)}, {"end", roundToDecimals(segment.end, 2)},
      {"state", segment.state},              {"bass", segment.hasBass},
      {"drums", segment.hasDrums},           {"level", floatDecimals2(segment.levelDB)},
      {"label", segment.userLabel},
  };
}

nlohmann::json segmentsJSON(const std::vector<TLVRefSegment>& segments) {
  // An explicit array makes an empty list come out as [], where a default JSON value would be
  // null.
  nlohmann::json list = nlohmann::json::array();
  for (const TLVRefSegment& segment : segments) list.push_back(segmentJSON(segment));
  return list;
}

nlohmann::json referencePlusReport(const TLVRefPlusResult& result) {
  nlohmann::json notes = nlohmann::json::array();
  for (const TLVRefNote& note : result.notes) notes.push_back(noteJSON(note));
  nlohmann::json report = {
      {"tool", toolReportTitle("ReferencePlus")},
      {"created", toolReportCreated()},
      {"mine", result.mineName},
      {"reference", result.refName},
      {"channels", result.channels},
      {"layout", layoutNameForCount(result.channels)},
      {"segments_mine", segmentsJSON(result.mine)},
      {"segments_ref", segmentsJSON(result.refs)},
      {"notes", std::move(notes)},
  };
  // Without a fold check the key is absent rather than null, so a reader has to test for it.
  if (result.fold) report["fold"] = foldJSON(*result.fold);
  return report;
}
