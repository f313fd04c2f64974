#pragma once
// A scene clock the test moves by hand; the media clock comes back when it goes.
#include "scene3d/scene_clock.h"

class FakeSceneClock {
 public:
  FakeSceneClock() { scene3d::setSceneClock([this] { return now; }); }
  ~FakeSceneClock() { scene3d::setSceneClock({}); }
  FakeSceneClock(const FakeSceneClock&) = delete;
  FakeSceneClock& operator=(const FakeSceneClock&) = delete;
  double now = 0;
};
