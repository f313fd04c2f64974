#pragma once
// The streaming session report: the streaming statistics and the last log lines,
// written as a text file into the log folder when a streaming session ends.
#include "core/slots.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the report reads of the voice mixer; the mixer fills the slot below.
struct TALVENMixerReportFacts {
  int64_t lastBlockFrames = 0;  // frames of the last render block
  int64_t activeVoices = 0;     // voices currently active
};
inline TALVENSlot<TALVENMixerReportFacts()> sessionReportMixerFacts;

// Everything a report shows, gathered at one instant.
struct TALVENSessionReportInput {
  std::string label;      // the occasion, e.g. "stop"
  std::string timestamp;  // as the log writes it (talvenLogTimestamp)
  double duration_s = 0;
  TALVENMixerReportFacts mixer;
  std::string poolRTStatus;
  std::array<int64_t, 16> workgroupStates{};
  int64_t slowBlocks = 0, slowBlockMax_ms = 0, overBlocks = 0, renderGaps = 0, renderGapMax_ms = 0;
  int64_t ringSeams = 0, feedRuns = 0;
  double feedMax_ms = 0, feedTotal_ms = 0;
  std::vector<std::string> logLines;  // the whole ring, oldest first
};

// The report text (UTF-8, every line ending with a line feed).
std::string composeSessionReport(const TALVENSessionReportInput& input);

// The current statistics and log lines under the label. Main thread (it reads
// the mixer's slot).
TALVENSessionReportInput currentSessionReportInput(const std::string& label);

// Writes the report into <Application Support>/talven/logs as
// "talven_session_<local yyyy-MM-dd_HH-mm-ss>.txt" (atomically, so synced to
// the disk: on a busy disk that takes seconds) and logs the outcome. Gives the
// file's path, or none when nothing was written. Any thread.
std::optional<QString> writeSessionReport(const TALVENSessionReportInput& input);
