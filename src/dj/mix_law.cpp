/*
 * Turns a crossfader position into deck gains. djLanePosition maps the crossfader into one lane's
 * crossing as t, and djDeckAGain and djDeckBGain map t to a gain by curve. djLaneGains does this
 * for a whole list of lanes, djLaneGain for one id and deck. No state is kept between calls.
 */
#include "dj/mix_law.h"

#include <algorithm>
#include <cmath>

namespace {

// One unit in the last place below the single-precision value nearest to pi;
// the law's quarter turn multiplies by it in single precision, in this order.
constexpr float kMixLawPi = 3.1415925f;

float quarterTurn(float t) {
  float a = t * kMixLawPi;
  a = a * 0.5f;
  return a;
}

}  // namespace

float djLanePosition(float crossfader, float offset, float width) {
  const float w = width < 1.0f ? std::max(width, 0.02f) : 1.0f;  // NaN compares false: 1
  // With offset 0.5 and width 0.5, a crossfader at 0.25 gives 0, 0.5 gives 0.5 and 0.75 gives 1.
  float t = (crossfader - offset + w * 0.5f) / w;
  t = std::min(t, 1.0f);
  if (t < 0.0f) t = 0.0f;
  return t;
}

float djDeckAGain(const std::string& curve, float t) {
  if (curve == "linear") return 1.0f - t;
  if (curve == "cut") return t < 0.5f ? 1.0f : 0.0f;
  // Cosine here and sine on deck "b" keep the sum of the squared gains at 1: t = 0.5 gives about
  // 0.707 on both.
  return std::cos(quarterTurn(t));
}

float djDeckBGain(const std::string& curve, float t) {
  if (curve == "linear") return t;
  if (curve == "cut") return t < 0.5f ? 0.0f : 1.0f;
  return std::sin(quarterTurn(t));
}

DJLaneGainPair djLaneGains(const std::string& curve, const std::vector<DJGroupLane>& lanes, float crossfader) {
  DJLaneGainPair gains;
  for (const DJGroupLane& lane : lanes) {
    const float t = djLanePosition(crossfader, lane.offset, lane.width);
    gains.a[lane.id] = lane.killA ? 0.0f : djDeckAGain(curve, t);
    gains.b[lane.id] = lane.killB ? 0.0f : djDeckBGain(curve, t);
  }
  return gains;
}

float djLaneGain(const std::vector<DJGroupLane>& lanes, const std::string& curve, float crossfader,
                 const std::string& id, DJSlot slot) {
  const auto lane = std::find_if(lanes.begin(), lanes.end(), [&id](const DJGroupLane& l) { return l.id == id; });
  if (lane == lanes.end()) return 0;
  if (slot == DJSlot::a ? lane->killA : lane->killB) return 0;
  const float t = djLanePosition(crossfader, lane->offset, lane->width);
  return slot == DJSlot::b ? djDeckBGain(curve, t) : djDeckAGain(curve, t);
}
