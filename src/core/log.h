#pragma once
// The program-wide log: a dated, prefixed line on standard output, kept in a
// memory ring of recent lines for the session report and the debug export.
// Callable from any thread except the render thread (which only counts).
#include "core/package_types.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

// Master switch and threshold. Written by the main thread, read by every thread.
inline std::atomic<bool> logEnabled{false};
inline std::atomic<TALVENLogLevel> logLevel{TALVENLogLevel::warning};

void talvenLog(TALVENLogLevel level, std::string_view message);
// A developer's text that is no log line (the engine's status report after a
// load): on standard output as it stands, and only while the terminal is not
// quiet; neither kept in the ring nor written to the log file.
void talvenPrintForDevelopers(std::string_view text);

// A copy of the ring, oldest first (at most 1,000 lines).
std::vector<std::string> talvenLogLines();
// Empties the ring (tests and the debug export's "clear").
void talvenClearLogLines();

// The bracketed prefix text of a level ("⚠️ TALVEN WARNING"); empty for none.
std::string_view talvenLogPrefix(TALVENLogLevel level);
// The current instant as the log writes it: "2026-12-14 05:07:49 +0000" (UTC).
std::string talvenLogTimestamp();
