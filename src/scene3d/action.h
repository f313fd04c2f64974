#pragma once
// Timed node actions: waits and opacity fades, chained into sequences. A node
// runs its actions on the scene clock from the moment they are started; the
// scene advances them once per frame (Scene::advanceActions). Main thread.
#include <optional>
#include <vector>

namespace scene3d {

class Action {
 public:
  static Action wait(double duration_s);
  // Fades the node's opacity linearly from what it is when the fade begins
  // to 0; the node keeps opacity 0 afterwards.
  static Action fadeOut(double duration_s);
  // The actions one after the other.
  static Action sequence(const std::vector<Action>& actions);

  double duration_s() const;

  // One timed piece: a wait, or a fade to an opacity.
  struct Step {
    double duration_s = 0;
    std::optional<double> fadeTo;
  };
  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

}  // namespace scene3d
