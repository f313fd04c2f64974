#pragma once
// The one writer of the tools' JSON reports: pretty-printed, keys sorted in every
// object. Every report holds "tool" (toolReportTitle) and "created"
// (toolReportCreated) beside the tool's own keys. Any thread; no state.
#include <nlohmann/json.hpp>

#include <QString>
#include <string>

// "TALVEN Studio · " followed by the tool's name.
std::string toolReportTitle(const std::string& toolName);
// The current instant in ISO 8601, UTC, with a "Z" suffix ("2025-03-01T09:30:00Z").
std::string toolReportCreated();

// Writes the report to `path`, replacing the file safely; false (with a log
// line) when the report cannot be serialised (a non-finite number, text that is
// not UTF-8) or the file cannot be written.
bool writeToolReport(const nlohmann::json& report, const QString& path);
