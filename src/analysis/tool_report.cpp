#include "analysis/tool_report.h"

#include "analysis/json_text.h"
#include "core/log.h"
#include "platform/atomic_file.h"

#include <QFileInfo>
#include <ctime>

std::string toolReportTitle(const std::string& toolName) { return "TALVEN Studio · " + toolName; }

std::string toolReportCreated() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool writeToolReport(const nlohmann::json& report, const QString& path) {
  const auto text = sortedPrettyJSON(report);
  if (!text) {
    talvenLog(TALVENLogLevel::error, "Stem Doc: JSON konnte nicht erzeugt werden");
    return false;
  }
  QString error;
  if (!writeFileAtomically(path, QByteArray::fromStdString(*text), &error)) {
    talvenLog(TALVENLogLevel::error, "Stem Doc: Report schreiben fehlgeschlagen — " + error.toStdString());
    return false;
  }
  talvenLog(TALVENLogLevel::info, "Stem Doc: Report nach " + QFileInfo(path).fileName().toStdString());
  return true;
}
