/*
 * Asks for the path first and calls report only once a path is chosen, so a cancelled panel builds
 * nothing.
 */
#include "tools/common/tool_report_save.h"

#include "analysis/tool_report.h"
#include "core/dialogs.h"
#include "core/localized_text.h"

#include <nlohmann/json.hpp>


ToolReportSave saveToolReport(const QString& proposedName, const std::function<nlohmann::json()>& report) {
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.proposedName = proposedName;
  panel.defaultSuffix = QStringLiteral("json");
  panel.message = talvenLocalized(QStringLiteral("sd_json"));
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  // No path and an empty path both count as cancelled, which keeps failed for the write alone.
  if (!path || path->isEmpty()) return ToolReportSave::cancelled;
  return writeToolReport(report(), *path) ? ToolReportSave::saved : ToolReportSave::failed;
}

