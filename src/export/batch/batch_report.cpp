/*
 * Turns a run's rows into JSON text, puts it on disk and lets the user choose where. The steps
 * build on each other: the save panel's path goes to the writer, which makes the text itself, so a
 * failure to encode and a failure to write end in the same error line.
 */
#include "export/batch/batch_report.h"

#include "analysis/json_text.h"
#include "core/dialogs.h"
#include "core/log.h"
#include "platform/atomic_file.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

using nlohmann::json;

std::optional<std::string> buildBatchReport(const std::vector<TALVENBatchResult>& rows) {
  json results = json::array();
  int64_t ok = 0;
  for (const TALVENBatchResult& row : rows) {
    ok += row.ok ? 1 : 0;
    // A braced list whose items are all pairs starting with a string becomes an object in
    // nlohmann::json, not an array.
    results.push_back({{"project", row.project.toStdString()},
                       {"format", row.format.toStdString()},
                       {"ok", row.ok},
                       {"seconds", static_cast<int64_t>(row.seconds)},
                       {"note", row.note.toStdString()}});
  }
  // The failed count is the rest, so cancelled jobs and those of unopened projects fall under it:
  // 8 rows with 5 ok give 3 failed.
  const auto total = static_cast<int64_t>(rows.size());
  const json report = {
      {"tool", "talven Studio"}, {"total", total}, {"ok", ok}, {"failed", total - ok}, {"results", results}};
  std::optional<std::string> text = sortedPrettyJSON(report);
  if (text) *text += '\n';
  return text;
}

bool writeBatchReport(const std::vector<TALVENBatchResult>& rows, const QString& path) {
  const std::optional<std::string> text = buildBatchReport(rows);
  // Stays the reason when there is no text, since the && then skips the write.
  QString error = QStringLiteral("not encodable");
  if (text && writeFileAtomically(path, QByteArray::fromStdString(*text), &error)) {
    talvenLog(TALVENLogLevel::info, "Batch-Report → " + QFileInfo(path).fileName().toStdString());
    return true;
  }
  talvenLog(TALVENLogLevel::error,
            "Batch-Report nicht geschrieben: " + QFileInfo(path).fileName().toStdString() + " (" +
                error.toStdString() + ")");
  return false;
}

void saveBatchReport(const std::vector<TALVENBatchResult>& rows) {
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.proposedName = QStringLiteral("talven_batch.json");
  panel.defaultSuffix = QStringLiteral("json");
  if (const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel)) writeBatchReport(rows, *path);
}
