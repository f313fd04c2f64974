#pragma once
// The tool panes' JSON button: a save panel proposing the pane's report name
// ("talven_" + tool + ".json", JSON only), then the report built from the
// pane's results and written with the tools' one report writer (numbers shown
// at a fixed count of decimals go in through numberAsShown). Main thread.
#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <functional>

enum class ToolReportSave { cancelled, saved, failed };

// A failed write is the pane's to show: "tool_report_failed" in its status line.
ToolReportSave saveToolReport(const QString& proposedName, const std::function<nlohmann::json()>& report);
