#include "core/log.h"

#include "core/log_output.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace {

constexpr size_t kRingTrimAt = 1000;  // a trim runs when the ring already holds this many lines
constexpr size_t kRingTrimBy = 500;   // and drops this many of the oldest at once

std::atomic<bool> quietTerminal{false};

// The ring's lock also orders the file's lines.
std::mutex ringMutex;
std::FILE* logFile = nullptr;  // guarded by ringMutex
std::vector<std::string>& ring() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

std::string_view talvenLogPrefix(TALVENLogLevel level) {
  switch (level) {
    case TALVENLogLevel::none: return {};
    case TALVENLogLevel::error: return "❌ TALVEN ERROR";
    case TALVENLogLevel::warning: return "⚠️ TALVEN WARNING";
    case TALVENLogLevel::info: return "ℹ️ TALVEN";
    case TALVENLogLevel::debug: return "🔍 TALVEN DEBUG";
    case TALVENLogLevel::all: return "📝 TALVEN";
  }
  return {};
}

std::string talvenLogTimestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

void talvenLog(TALVENLogLevel level, std::string_view message) {
  if (!logEnabled.load(std::memory_order_relaxed) || level == TALVENLogLevel::none ||
      rawValue(logLevel.load(std::memory_order_relaxed)) < rawValue(level))
    return;
  std::string tagged = "[";
  tagged.append(talvenLogPrefix(level)).append("] ").append(message);

  const std::string printed = "[" + talvenLogTimestamp() + "] " + tagged + "\n";
  if (!quietTerminal.load(std::memory_order_relaxed) || rawValue(level) <= rawValue(TALVENLogLevel::warning)) {
    std::fwrite(printed.data(), 1, printed.size(), stdout);
    std::fflush(stdout);
  }

  // The kept line reads the clock again, as the printed one may be a second older.
  std::string kept = "[" + talvenLogTimestamp() + "] " + tagged;
  std::lock_guard lock(ringMutex);
  if (logFile != nullptr) {
    std::fwrite(printed.data(), 1, printed.size(), logFile);
    std::fflush(logFile);
  }
  auto& lines = ring();
  const bool trim = lines.size() >= kRingTrimAt;
  lines.push_back(std::move(kept));
  if (trim) lines.erase(lines.begin(), lines.begin() + kRingTrimBy);
}

void talvenPrintForDevelopers(std::string_view text) {
  if (quietTerminal.load(std::memory_order_relaxed)) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::vector<std::string> talvenLogLines() {
  std::lock_guard lock(ringMutex);
  return ring();
}

void talvenClearLogLines() {
  std::lock_guard lock(ringMutex);
  ring().clear();
}

void talvenSetLogQuiet(bool quiet) { quietTerminal.store(quiet, std::memory_order_relaxed); }

bool talvenSetLogFile(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::FILE* file = std::fopen(path.c_str(), "ae");
  std::lock_guard lock(ringMutex);
  if (logFile != nullptr) std::fclose(logFile);
  logFile = file;
  return file != nullptr;
}
