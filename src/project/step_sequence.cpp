#include "project/step_sequence.h"

#include <cmath>

ActionSequence stretchActionSequence(ActionSequence sequence, double factor) {
  // An infinite factor would leave times no project file can hold.
  if (!(factor > 0) || factor == 1 || !std::isfinite(factor)) return sequence;
  for (std::vector<ActionStep>& group : sequence)
    for (ActionStep& step : group) {
      if (step.beats > 0) step.beats *= factor;
      if (step.time > 0) step.time *= factor;
    }
  return sequence;
}
