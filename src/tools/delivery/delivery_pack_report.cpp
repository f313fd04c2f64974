/*
 * Builds the JSON report from finished results and the stem list: two arrays are filled in the
 * order of their inputs, then moved into one object beside the title, the creation stamp and the
 * counts.
 */
#include "tools/delivery/delivery_pack_report.h"

#include "analysis/tool_report.h"
#include "core/number_text.h"

nlohmann::json deliveryPackReport(const std::vector<TLVDeliveryPackResult>& results,
                                  const std::vector<TLVDeliveryPackStem>& stems, const std::string& baseName) {
  // Starting from an explicit array makes a pack without stems report [] here; a default-made json
  // value would be null. The files array below does the same.
  nlohmann::json stemList = nlohmann::json::array();
  for (const TLVDeliveryPackStem& stem : stems)
    stemList.push_back({{"name", stem.name}, {"role", stem.role}, {"vocal", stem.isVocal}});
  nlohmann::json files = nlohmann::json::array();
  for (const TLVDeliveryPackResult& r : results)
    files.push_back({{"version", r.version},
                     {"file", r.file},
                     {"seconds", numberAsShown(r.seconds, "%.2f")},
                     {"peak_db", numberAsShown(double(r.peakDB), "%.2f")},
                     {"gain_applied", numberAsShown(double(r.gainApplied), "%.2f")},
                     {"ok", r.ok},
                     {"error", r.err}});
  return {{"tool", toolReportTitle("Delivery Pack")},
          {"created", toolReportCreated()},
          {"base_name", baseName},
          {"stem_count", stems.size()},
          {"stems", std::move(stemList)},
          {"files", std::move(files)}};
}
