#pragma once
// The motion driver's change groups as 3D scene transactions: while a group is
// open, the moves it makes to nodes of the 3D scenes glide over its animation
// duration. The driver opens one group at a time. Main thread.
#include "project/motion_scene.h"
#include "scene3d/transaction.h"

#include <optional>

class SceneMotionTransactions : public MotionTransactions {
 public:
  void begin(double animation_s) override;
  void commit() override;

 private:
  std::optional<scene3d::Transaction> open_;
};
