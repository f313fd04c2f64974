#include "analysis/tool_report.h"

#include "core/log.h"
#include "platform/atomic_file.h"

#include <QFileInfo>
#include <cmath>
#include <ctime>

namespace {

// JSON has no NaN or infinity; a writer that turned them into null would hide the fault.
bool allNumbersFinite(const nlohmann::json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured())
    for (const auto& item : value)
      if (!allNumbersFinite(item)) return false;
  return true;
}

}  // namespace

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
  std::string text;
  try {
    if (!allNumbersFinite(report)) throw std::domain_error("non-finite number");
    text = report.dump(2);  // nlohmann::json keeps object keys sorted
  } catch (const std::exception&) {
    talvenLog(TALVENLogLevel::error, "Stem Doc: JSON konnte nicht erzeugt werden");
    return false;
  }
  QString error;
  if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error)) {
    talvenLog(TALVENLogLevel::error, "Stem Doc: Report schreiben fehlgeschlagen — " + error.toStdString());
    return false;
  }
  talvenLog(TALVENLogLevel::info, "Stem Doc: Report nach " + QFileInfo(path).fileName().toStdString());
  return true;
}
