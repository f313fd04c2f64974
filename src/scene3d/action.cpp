/*
 * Builds actions as flat step lists: a wait has no fade target, a fade has target 0, and a
 * sequence copies its parts' steps in order, so nested sequences flatten and an empty one lasts 0
 * seconds.
 */
#include "scene3d/action.h"

namespace scene3d {

namespace {
double nonNegative(double s) { return s > 0 ? s : 0; }  // NaN counts as 0
}  // namespace

Action Action::wait(double duration_s) {
  Action a;
  a.steps_.push_back({nonNegative(duration_s), std::nullopt});
  return a;
}

Action Action::fadeOut(double duration_s) {
  Action a;
  a.steps_.push_back({nonNegative(duration_s), 0.0});
  return a;
}

Action Action::sequence(const std::vector<Action>& actions) {
  Action a;
  for (const Action& each : actions) a.steps_.insert(a.steps_.end(), each.steps_.begin(), each.steps_.end());
  return a;
}

double Action::duration_s() const {
  double sum = 0;
  for (const Step& s : steps_) sum += s.duration_s;
  return sum;
}

}  // namespace scene3d
