#pragma once
// Each of the system's BS.1770 meters run over the same per-channel audio, so one
// table of expectations can judge them all.
#include <functional>
#include <string>
#include <vector>

#include "support/test_signals.h"

namespace testsignals {

struct MeterUnderTest {
  std::string name;
  // Integrated loudness of the channels at the rate, in LUFS.
  std::function<double(const Channels&, double rate)> integrated;
};

// The live meter (fed one 100 ms bucket per call), the K-meter (with the weights of
// the live meter's channel order) and the weighted buffer loudness.
const std::vector<MeterUnderTest>& metersUnderTest();

// The live meter's weight of each channel index, as a list for the K-meter.
std::vector<float> indexWeights(size_t channels);

}  // namespace testsignals
