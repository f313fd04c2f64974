// A source moving around the listener changes its gains every block; the
// render must move them smoothly. A 1 kHz tone circling at 360°/s leaves, above
// 4 kHz, no more than a static tone would plus a residue below −80 dBFS: over
// the 7.1.4 rig and folded to two ears, at several block sizes, with positions
// set every block or at the time driver's 30 Hz.
#include "engine/binaural.h"
#include "engine/rig_files.h"
#include "mixer/offline_render.h"
#include "mixer/voice_mixer.h"
#include "core/rig_state.h"
#include "support/test_signals.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace motion_residue_test {
namespace {

constexpr double kRate = 48'000.0;
constexpr size_t kAnalysed = 65'536;
constexpr int64_t kSkip = 24'000;  // the transport ramp and the first gain steps

// Level above 4 kHz of x[0 .. kAnalysed) in dBFS (a full-scale sine is 0 dBFS),
// from a Hann-windowed spectrum, leaving out 100 Hz around every multiple of
// 1 kHz: the soft clip's own harmonics of the tone and their slow sidebands.
double residueAbove4kHz(const float* x) {
  std::vector<float> in(kAnalysed);
  double windowPower = 0;
  for (size_t i = 0; i < kAnalysed; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(kAnalysed - 1));
    in[i] = float(w) * x[i];
    windowPower += w * w;
  }
  std::vector<fftwf_complex> spectrum(kAnalysed / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(int(kAnalysed), in.data(), spectrum.data(), FFTW_ESTIMATE);
  fftwf_execute(plan);
  fftwf_destroy_plan(plan);
  double band = 0;
  for (size_t k = size_t(4000.0 / kRate * kAnalysed); k < kAnalysed / 2; ++k) {
    const double hz = double(k) * kRate / double(kAnalysed);
    if (std::fabs(hz - 1000.0 * std::round(hz / 1000.0)) < 100.0) continue;
    band += double(spectrum[k][0]) * spectrum[k][0] + double(spectrum[k][1]) * spectrum[k][1];
  }
  const double meanSquare = 2.0 * band / (double(kAnalysed) * windowPower);
  return 10.0 * std::log10(2.0 * meanSquare + 1e-30);
}

struct Case {
  bool binaural;
  int blockFrames;
  bool everyBlock;  // positions set before every block, else at 30 Hz
};

// The loudest residue over the output channels of a tone at radius 1 turning
// at `turnsPerSecond`.
double residueOf(const Case& c, double turnsPerSecond) {
  const auto speakers = builtinRig714();
  TALVEN_RIG_SPEAKERS = speakers;
  TALVENVoiceMixer m;
  m.loadRig();
  if (c.binaural) {
    std::vector<TALVENPosition> positions;
    for (const auto& s : speakers) positions.push_back({s.x, s.y, s.z});
    auto fold = std::make_shared<TALVENBinaural>();
    fold->configure(positions, float(kRate), 1, 1, binauralHeadRadius);
    m.setBinauralFold(fold);
  }
  binauralOn = c.binaural;
  const size_t toneFrames = size_t(kSkip) + kAnalysed + 8192;
  auto tone = std::make_shared<std::vector<float>>(testsignals::sineFrames(1000.0, 0.5, toneFrames, kRate));
  TALVENVoiceMixer::ObjectDescription sound;
  sound.playback.samples = tone->data();
  sound.playback.frameCount = int64_t(tone->size());
  sound.z = 1;
  sound.keepAlive = tone;
  EXPECT_TRUE(m.addObject("tone", std::move(sound)));
  m.updateAudibility();
  m.maxFrames = int64_t(tone->size());
  m.isPlaying = true;

  const auto place = [&](int64_t frame) {
    const double angle = 2 * M_PI * turnsPerSecond * double(frame) / kRate;
    m.setPosition("tone", float(std::sin(angle)), 0, float(std::cos(angle)));
  };
  constexpr int64_t tickFrames = 1'600;  // 30 Hz
  int64_t lastTick = -1;
  const RenderPlanes out = renderOffline(m, kSkip + int64_t(kAnalysed), c.blockFrames, 16, [&](int64_t first) {
    if (c.everyBlock) {
      place(first);
    } else if (first / tickFrames != lastTick) {
      lastTick = first / tickFrames;
      place(lastTick * tickFrames);
    }
  });
  binauralOn = false;
  TALVEN_RIG_SPEAKERS.clear();
  double loudest = -300;
  for (const auto& plane : out) loudest = std::max(loudest, residueAbove4kHz(plane.data() + kSkip));
  return loudest;
}

class MotionResidue : public testing::TestWithParam<Case> {};

TEST_P(MotionResidue, ACirclingToneLeavesNoClicksAboveFourKilohertz) {
  const double still = residueOf(GetParam(), 0.0);
  const double moving = residueOf(GetParam(), 1.0);
  RecordProperty("still_dBFS", std::to_string(still));
  RecordProperty("moving_dBFS", std::to_string(moving));
  EXPECT_LT(still, -95.0) << "the measurement's own floor";
  EXPECT_LT(moving, -80.0);
}

INSTANTIATE_TEST_SUITE_P(
    BlockSizesOutputsAndUpdateRates, MotionResidue,
    testing::Values(Case{true, 64, true}, Case{true, 512, true}, Case{true, 4096, true}, Case{false, 64, true},
                    Case{false, 512, true}, Case{false, 4096, true}, Case{true, 64, false}, Case{true, 512, false},
                    Case{true, 4096, false}, Case{false, 64, false}, Case{false, 512, false},
                    Case{false, 4096, false}),
    [](const testing::TestParamInfo<Case>& param) {
      return std::string(param.param.binaural ? "Binaural" : "Rig714") + "Block" +
             std::to_string(param.param.blockFrames) + (param.param.everyBlock ? "EveryBlock" : "At30Hz");
    });

}  // namespace

}  // namespace motion_residue_test
