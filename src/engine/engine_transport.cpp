// The engine's side of the transport: its time, its state, and the reports of
// both. The voice mixer keeps its own transport.
#include "core/log.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "engine/engine.h"
#include "mixer/transport.h"
#include "mixer/transport_values.h"

#include <algorithm>
#include <cmath>

double loopWindowEnd() {
  const double duration = transportDuration.load(std::memory_order_relaxed);
  if (!timelineLoopOn) return duration;
  const double end = timelineLoopEnd > 0 ? timelineLoopEnd : duration;
  const double lower = std::max(timelineLoopStart, 0.0) + 0.01;
  const double upper = duration > 0 ? duration : end;
  return std::min(std::max(end, lower), upper);
}

void _TALVENEngine::seek(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  const double duration = transportDuration.load(std::memory_order_relaxed);
  double t = std::max(std::min(seconds, duration), 0.0);
  if (playerLoopOn.load(std::memory_order_relaxed)) {
    if (timelineLoopOn) {
      const double start = std::max(timelineLoopStart, 0.0);
      if (t < start)
        t = start;
      else if (t >= loopWindowEnd() - 0.05)
        t = start;
    } else if (t >= loopWindowEnd() - 0.05) {
      t = 0;
    }
  }
  talvenLog(TALVENLogLevel::debug, "Seek to: " + talvenShortestText(t));
  transportTime.store(t, std::memory_order_relaxed);
  onTimeUpdate(t, duration > 0 ? t / duration : 0.0);
}

void _TALVENEngine::stop() {
  talvenLog(TALVENLogLevel::info, "Stop");
  transportTime.store(0.0, std::memory_order_relaxed);
  onTimeUpdate(0.0, 0.0);
  onSpeakerLevels(std::vector<float>{});
  talvenSetEngineState(TALVENState::stopped);
}
