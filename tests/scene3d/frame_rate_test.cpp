// The 3D views' redraw rate from the visualisation rate setting.
#include "core/settings_mirrors.h"
#include "scene3d/scene_view.h"

#include <gtest/gtest.h>

#include <limits>

namespace frame_rate_test {
namespace {

TEST(SceneViewRate, AtLeastFifteenWholeFramesPerSecond) {
  const struct {
    double rate_Hz;
    int fps;
  } rows[] = {{30, 30}, {7.5, 15}, {15, 15}, {59.9, 59}, {60, 60}, {-5, 15},
              {std::numeric_limits<double>::quiet_NaN(), 15}};
  for (const auto& r : rows) {
    visualisationRateHz = r.rate_Hz;
    EXPECT_EQ(scene3d::SceneView::preferredFramesPerSecond(), r.fps) << r.rate_Hz;
  }
  visualisationRateHz = 30;
}

}  // namespace

}  // namespace frame_rate_test
