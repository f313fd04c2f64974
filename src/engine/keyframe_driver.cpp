// Keyframe motion: on every tick of the mixer's time driver the movements are
// evaluated afresh at the transport time and applied through the track setters.
#include "core/log.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

namespace {

// More objects than this on screen, and motion runs on every third tick only.
constexpr int64_t kFullRateObjectLimit = 256;

bool flagged(const std::map<std::string, bool>& table, const std::string& id) {
  const auto entry = table.find(id);
  return entry != table.end() && entry->second;
}

// The developer line about the first streamed object's motion, once in the
// first tenth of every second.
void logStreamedPosition(const TALVENMovement& movement, double t, const TALVENPosition& p) {
  const auto& keys = movement.keyframes;
  const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                      [](double time, const TALVENKeyframe& k) { return time < k.time; });
  const size_t i = after == keys.begin() ? 0 : static_cast<size_t>(after - keys.begin()) - 1;
  const TALVENKeyframe& k0 = keys[i];
  const TALVENKeyframe& k1 = i + 1 < keys.size() ? keys[i + 1] : k0;
  // The shaped fraction between the two keyframes, from the same evaluation the
  // motion uses: a 0-to-1 ramp over the pair.
  TALVENKeyframe ramp0 = k0, ramp1 = k1;
  ramp0.volume = 0.0f;
  ramp1.volume = 1.0f;
  const TALVENKeyframe pair[] = {ramp0, ramp1};
  const float f = &k0 == &k1 ? 0.0f : evaluateKeyframes(pair, t).volume.value_or(0.0f);
  talvenLog(TALVENLogLevel::info,
            "POS " + movement.trackId +
                formatC(": t=%.3f -> x=%.2f z=%.2f [prevKF@%.3f nextKF@%.3f f=%.2f]", t, static_cast<double>(p.x),
                        static_cast<double>(p.z), k0.time, k1.time, static_cast<double>(f)));
}

}  // namespace

void _TALVENEngine::applyMovements() {
  if (!motionEnabled && currentTab == TALVENMainTab::create) return;
  ++talvenPosTick;
  if (sceneObjectCount > kFullRateObjectLimit && talvenPosTick % 3 != 0) return;

  const double t = transportTime.load(std::memory_order_relaxed);
  const std::vector<TALVENMovement>* movements = nullptr;
  if (activeMovements)
    movements = &*activeMovements;
  else if (spatial)
    movements = &spatial->movements;
  if (!movements || movements->empty()) return;
  // The setters may reach code that replaces the movements; work on a copy.
  const std::vector<TALVENMovement> list = *movements;

  for (size_t m = 0; m < list.size(); ++m) {
    const TALVENMovement& movement = list[m];
    const std::string& id = movement.trackId;
    if (flagged(mutedTracks, id) || flagged(trackMotionHeld, id) || movement.keyframes.empty()) continue;

    const TALVENKeyframeSample sample = evaluateKeyframes(movement.keyframes, t, TALVENLinearLeadIn::extend);
    if (sample.spread) trackSpreads[id] = *sample.spread;
    if (sample.position) {
      const TALVENPosition& p = *sample.position;
      setPosition(id, p.x, p.y, p.z);
      if (m == 0 && id.starts_with("STR/") && static_cast<int64_t>(std::floor(t * 10)) % 10 == 0)
        logStreamedPosition(movement, t, p);
    }
    if (sample.volume) setVolume(id, *sample.volume);
    if (sample.pitchShift) setPitch(id, *sample.pitchShift);
    if (sample.reverbBlend) trackReverbs[id] = *sample.reverbBlend;

    const auto position = trackPositions.find(id);
    const auto volume = trackVolumes.find(id);
    if (position != trackPositions.end() && volume != trackVolumes.end())
      onObjectUpdate(id, position->second.x, position->second.y, position->second.z, volume->second);
  }
}
