// The gain arithmetic on its own: inputs in, delay and target gains out.
#include "mixer/voice_gains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace voice_gains_test {

// The mode comes from the switches alone and the frame count from the distance: at the listener
// the mode stays fixed although the delay is 0 frames.
TEST(VoiceGains, PropagationDelayFollowsTheSwitchesAndTheDistance) {
  struct Case {
    const char* name;
    TALVENVoiceGainInputs in;
    TALVENDelayMode mode;
    double frames;
  };
  // worldScale_m keeps its default here, so the expected frames also pin that default to 5 m per
  // unit.
  TALVENVoiceGainInputs base;
  base.z = 2.0f;  // 2 units × 5 m at 343 m/s
  base.delayApplies = true;
  base.delayOn = true;
  // 10 m / 343 m/s × 48,000 Hz ≈ 1,399.4 frames; the delay stays fractional.
  const double twoUnits = 10.0 / 343.0 * 48'000.0;
  // Works on a copy of base, so each case differs from it in one field and a failure points at
  // that field.
  const auto with = [&](auto change) {
    TALVENVoiceGainInputs in = base;
    change(in);
    return in;
  };
  const std::vector<Case> cases = {
      {"delay", base, TALVENDelayMode::fixed, twoUnits},
      {"doppler", with([](auto& in) { in.dopplerOn = true; }), TALVENDelayMode::doppler, twoUnits},
      {"metres per unit", with([](auto& in) { in.worldScale_m = 1.0; }), TALVENDelayMode::fixed, twoUnits / 5.0},
      {"other tab", with([](auto& in) { in.delayApplies = false; }), TALVENDelayMode::none, 0},
      {"bypass", with([](auto& in) { in.physicsBypass = true; }), TALVENDelayMode::none, 0},
      {"bed object", with([](auto& in) { in.bedChannel = 3; }), TALVENDelayMode::none, 0},
      {"switches off", with([](auto& in) { in.delayOn = false; }), TALVENDelayMode::none, 0},
      {"at the listener", with([](auto& in) { in.z = 0; }), TALVENDelayMode::fixed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TALVENVoiceDelay delay = voicePropagationDelay(c.in);
    EXPECT_EQ(delay.mode, c.mode);
    // The tolerance is relative, with a floor of 1e-6 frames so that the cases expecting 0 don't
    // demand an exact match.
    EXPECT_NEAR(delay.frames, c.frames, 1e-6 * std::max(c.frames, 1.0));
  }
}

TEST(VoiceGains, TargetsCarryDistanceGainAndBedChannel) {
  const std::vector<TALVENPosition> speakers = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}};
  const TALVENPanLayout layout{{}, speakers, {}};
  struct Case {
    const char* name;
    float z, gain, rolloff;
    int bed;
    bool bypass;
    float expectedPower;  // Σ g², the pan set having unit power
    int onlyChannel;      // -1: panned over several
  };
  // Distance 3 with rolloff 0.5: 1 / (2 × 0.5 + 1) = 0.5.
  const std::vector<Case> cases = {
      {"near", 1, 1, 0.5f, 0, false, 1.0f, -1},
      {"far", 3, 1, 0.5f, 0, false, 0.25f, -1},
      {"far, bypassed", 3, 1, 0.5f, 0, true, 1.0f, -1},
      {"object gain", 1, 0.5f, 0, 0, false, 0.25f, -1},
      {"bed", 3, 0.5f, 0.5f, 2, false, 0.25f, 1},
      {"bed beyond the layout", 1, 1, 0, 9, false, 1.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TALVENVoiceGainInputs in;
    in.z = c.z;
    in.gain = c.gain;
    in.distanceRolloff = c.rolloff;
    in.bedChannel = c.bed;
    in.physicsBypass = c.bypass;
    const auto gains = voiceTargetGains(in, layout);
    // Summed power checks the overall gain without fixing how panning splits it: an object gain of
    // 0.5 gives 0.25. The bed case also expects 0.25, not 0.0625, so distance doesn't attenuate a
    // bed.
    float power = 0;
    for (float g : gains) power += g * g;
    EXPECT_NEAR(power, c.expectedPower, 1e-5f);
    // Slots past the layout's three speakers must be exactly silent.
    for (size_t k = speakers.size(); k < gains.size(); ++k) EXPECT_EQ(gains[k], 0.0f) << k;
    // Bed channels count from 1, so bed 2 sounds on index 1 alone; bed 9 has no speaker here and
    // is panned like an object.
    if (c.onlyChannel >= 0) {
      for (size_t k = 0; k < gains.size(); ++k)
        EXPECT_EQ(gains[k] > 0.0f, k == static_cast<size_t>(c.onlyChannel)) << k;
    }
  }
}

TEST(VoiceGains, ListenerYawTurnsAboutTheVerticalAxis) {
  float x = 1, z = 0;
  // Turns x and z in place; a quarter turn taking +x to +z fixes the sign of the rotation.
  turnByListenerYaw(x, z, std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(x, 0.0f, 1e-6f);
  EXPECT_NEAR(z, 1.0f, 1e-6f);
}

}  // namespace voice_gains_test
