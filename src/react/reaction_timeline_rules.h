#pragma once
// The arithmetic of the reaction timeline: a step sequence planned on a time
// axis (every group starts where the one before ends and lasts as long as its
// longest step), the chip text and colour role of a step, and the geometry of
// the time area — column widths that follow the groups' durations, its height
// and the playhead. Times in milliseconds, lengths in points. Plain
// functions; any thread.
#include "project/reaction_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One planned group.
struct TlvPlanGroup {
  int64_t index = 0;  // its place in the sequence, from 0
  double startMS = 0;
  double durMS = 0;  // 0 for a group without duration (an instant group)
  std::vector<ActionStep> steps;
};

namespace reactTimeline {

// The groups in order with their start and length at the tempo (bpm): a
// step's time when above 0, else its beats at its own tempo (when above 0) or
// the given one, and 0 without a tempo above 0.
std::vector<TlvPlanGroup> plan(const ActionSequence& seq, double bpm);
// The last group's end; 0 without groups.
double planTotalMS(const std::vector<TlvPlanGroup>& plan);
// The most steps of any group, at least 1.
int64_t rowCount(const ActionSequence& seq);

// What a step's chip says: a localisation key, or a text shown as it stands
// (a param's `paramTo`, a pattern's `patternTo`, an unknown command).
struct StepLabel {
  std::string text;
  bool isKey = false;
  friend bool operator==(const StepLabel&, const StepLabel&) = default;
};
StepLabel stepLabel(const ActionStep& step);
// The theme role of a command's chip.
std::string_view stepRole(std::string_view cmd);
// Chips of the roles "line" and "textDim" are outlined, the others filled.
bool isOutlinedRole(std::string_view role);

// The time area of a view offered `width` points.
struct Geometry {
  double width = 0;                  // the offered width, at least 120
  std::vector<double> columnWidths;  // one per planned group
  double height = 0;                 // (rowH + gap) × rows + 18
  std::optional<double> playheadX;   // from the area's left; none while nothing runs
};
struct Metrics {
  double rowH = 26;
  double gap = 3;
  double minInstantW = 90;
};
// elapsedSec: seconds since the sequence started, negative when none runs.
Geometry geometry(const ActionSequence& seq, double bpm, double elapsedSec, double width,
                                     const Metrics& metrics = {});

}  // namespace reactTimeline
