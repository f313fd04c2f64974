/*
 * Keeps one replaceable time source for the whole process and reads the media clock while that is
 * empty.
 */
#include "scene3d/scene_clock.h"

#include "core/log_stats.h"

namespace scene3d {
namespace {
std::function<double()>& clock() {
  static std::function<double()> c;
  return c;
}
}  // namespace

double sceneClockNow() { return clock() ? clock()() : talvenMediaClock(); }

void setSceneClock(std::function<double()> c) { clock() = std::move(c); }

}  // namespace scene3d
