/*
 * Turns a step sequence into the numbers and texts a timeline view draws. Planning comes first:
 * the groups' durations are added up into start times, and the geometry builds on that plan,
 * sharing the width out by duration and placing the playhead by elapsed time. Label and role
 * lookups depend on a step's command and texts alone. Nothing is kept between calls except a
 * constant key table.
 */
#include "react/reaction_timeline_rules.h"

#include <algorithm>
#include <map>

namespace {

constexpr double leastWidth = 120;       // points; the area is never narrower
constexpr double leastScaleWidth = 60;   // points left for the timed groups at least
constexpr double timeLineHeight = 18;    // points for the groups' time texts
constexpr double leastColumnShare = 0.6;  // of minInstantW: the narrowest column

// Two beats at 120 bpm give 2 × (60 / 120) × 1000 = 1000 ms. A negative time or beat count falls
// through to 0, so starts never run backwards.
double stepMS(const ActionStep& step, double bpm) {
  if (step.time > 0) return step.time;
  if (step.beats > 0) {
    const double b = step.bpm > 0 ? step.bpm : bpm;
    return b > 0 ? step.beats * (60 / b) * 1000 : 0;
  }
  return 0;
}

}  // namespace

namespace reactTimeline {

std::vector<TlvPlanGroup> plan(const ActionSequence& seq, double bpm) {
  std::vector<TlvPlanGroup> groups;
  groups.reserve(seq.size());
  double start = 0;
  for (size_t i = 0; i < seq.size(); ++i) {
    double longest = 0;
    for (const ActionStep& step : seq[i]) longest = std::max(longest, stepMS(step, bpm));
    // Each planned group gets its own copy of the steps, so the plan does not depend on `seq`
    // afterwards.
    groups.push_back({static_cast<int64_t>(i), start, longest, seq[i]});
    start += longest;
  }
  return groups;
}

double planTotalMS(const std::vector<TlvPlanGroup>& groups) {
  return groups.empty() ? 0 : groups.back().startMS + groups.back().durMS;
}

int64_t rowCount(const ActionSequence& seq) {
  // Starting at 1 keeps the height of one row for an empty sequence.
  size_t rows = 1;
  for (const auto& group : seq) rows = std::max(rows, group.size());
  return static_cast<int64_t>(rows);
}

StepLabel stepLabel(const ActionStep& step) {
  static const std::map<std::string_view, std::string_view> keys{
      {"move", "react_tl_move"},     {"gain", "react_tl_gain"},   {"spread", "react_tl_spread"},
      {"toggle", "react_tl_toggle"}, {"mute", "react_tl_mute"},   {"solo", "react_tl_solo"},
      {"doppler", "react_tl_doppler"}, {"reset", "react_tl_reset"}, {"speed", "react_tl_speed"},
      {"wait", "react_tl_wait"},     {"start", "react_tl_start"}, {"retrigger", "react_tl_start"}};
  if (step.cmd == "param") return step.paramTo.empty() ? StepLabel{"react_tl_param", true} : StepLabel{step.paramTo};
  if (step.cmd == "pattern")
    return step.patternTo.empty() ? StepLabel{"react_tl_pattern", true} : StepLabel{step.patternTo};
  // An empty `paramTo` or `patternTo` was handled above; here only the command decides.
  if (const auto key = keys.find(step.cmd); key != keys.end()) return {std::string(key->second), true};
  return {step.cmd};
}

std::string_view stepRole(std::string_view cmd) {
  if (cmd == "pattern" || cmd == "toggle" || cmd == "doppler" || cmd == "speed") return "accent2";
  if (cmd == "gain" || cmd == "mute" || cmd == "solo") return "warn";
  if (cmd == "reset") return "textDim";
  if (cmd == "wait") return "line";
  return "ok";
}

bool isOutlinedRole(std::string_view role) { return role == "line" || role == "textDim"; }

Geometry geometry(const ActionSequence& seq, double bpm, double elapsedSec, double width,
                                     const Metrics& metrics) {
  const std::vector<TlvPlanGroup> planned = plan(seq, bpm);
  const double total = planTotalMS(planned);
  Geometry g;
  g.width = std::max(width, leastWidth);
  g.height = (metrics.rowH + metrics.gap) * static_cast<double>(rowCount(seq)) + timeLineHeight;

  const auto n = static_cast<double>(planned.size());
  const auto instants = static_cast<double>(
      std::count_if(planned.begin(), planned.end(), [](const TlvPlanGroup& group) { return group.durMS <= 0; }));
  const double gaps = planned.size() < 2 ? 0 : n - 1;
  // At width 400 with the default metrics, groups of 1000, 0 and 3000 ms leave 400 − 90 − 6 = 304
  // points, giving columns of 76, 90 and 228.
  const double scale = std::max(leastScaleWidth, g.width - metrics.minInstantW * instants - metrics.gap * gaps);
  for (const TlvPlanGroup& group : planned) {
    const double w = group.durMS <= 0 ? metrics.minInstantW : group.durMS / std::max(total, 1.0) * scale;
    // This floor, like the one on `scale`, can make the columns together wider than `g.width`.
    g.columnWidths.push_back(std::max(w, leastColumnShare * metrics.minInstantW));
  }

  if (elapsedSec >= 0) {
    const double elapsedMS = elapsedSec * 1000;
    // Below 1 ms in total, the elapsed milliseconds serve as the fraction, which avoids dividing
    // by zero.
    const double f = !planned.empty() && total >= 1 ? elapsedMS / total : elapsedMS;
    g.playheadX = std::clamp(f, 0.0, 1.0) * g.width;
  }
  return g;
}

}  // namespace reactTimeline
