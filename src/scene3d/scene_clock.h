#pragma once
// The clock that node actions and animated transactions run on: seconds of the
// media clock unless a test puts its own in place. Main thread.
#include <functional>

namespace scene3d {

double sceneClockNow();
// Replaces the clock; an empty function brings back the media clock.
void setSceneClock(std::function<double()> clock);

}  // namespace scene3d
