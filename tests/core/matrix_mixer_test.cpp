/*
 * Checks the gain table of a matrix mixer unit and the channel formats that go with it. Gains are
 * read back by scope and element number, and a crosspoint's number packs its input and output into
 * one 32-bit value, which is why indices too large for 16 bits matter. Each test makes its own
 * unit.
 */
#include "core/matrix_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace matrix_mixer_test {

using Scope = TALVENMatrixMixerUnit::Scope;

TEST(MatrixMixer, CreatedWithSixtyFourInputBuses) {
  const auto unit = createMatrixMixerUnit();
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->elementCount(Scope::input), 64u);
  // Volumes start at 0, so a new unit passes no sound until its gains are set.
  EXPECT_EQ(unit->volume(Scope::global, TALVENMatrixMixerUnit::masterElement), 0.0f);
}

TEST(MatrixMixer, UnityGainsCoverAtLeastOneElementEachWay) {
  struct Case {
    int inputs, outputs;
  };
  for (const Case c : {Case{0, 0}, Case{-3, 1}, Case{3, 2}, Case{64, 16}}) {
    SCOPED_TRACE(testing::Message() << c.inputs << " in, " << c.outputs << " out");
    const auto unit = createMatrixMixerUnit();
    // Set beforehand to show that the unity call leaves crosspoints alone.
    setMatrixCrosspointGain(*unit, 0, 0, 0.25f);
    matrixMixerUnityGains(*unit, c.inputs, c.outputs);
    EXPECT_EQ(unit->volume(Scope::global, TALVENMatrixMixerUnit::masterElement), 1.0f);
    // Counts below one are raised to one, so -3 inputs still open input 0. The loops go one
    // element further to prove that nothing past the range is opened.
    const int inputs = std::max(c.inputs, 1), outputs = std::max(c.outputs, 1);
    for (int i = 0; i <= inputs; ++i) EXPECT_EQ(unit->volume(Scope::input, i), i < inputs ? 1.0f : 0.0f) << i;
    for (int o = 0; o <= outputs; ++o) EXPECT_EQ(unit->volume(Scope::output, o), o < outputs ? 1.0f : 0.0f) << o;
    EXPECT_EQ(unit->volume(Scope::global, TALVENMatrixMixerUnit::crosspointElement(0, 0)), 0.25f);
  }
}

TEST(MatrixMixer, CrosspointsAreAddressedByInputAndOutput) {
  const auto unit = createMatrixMixerUnit();
  setMatrixCrosspointGain(*unit, 3, 2, 0.5f);
  // The input sits in the upper 16 bits and the output in the lower: (3, 2) is 0x00030002, and the
  // swapped pair must remain 0.
  EXPECT_EQ(unit->volume(Scope::global, 0x00030002u), 0.5f);
  EXPECT_EQ(unit->volume(Scope::global, 0x00020003u), 0.0f);
  // 65,537 would alias crosspoint (1, 1) and 0x10002 crosspoint (3, 2): both refused.
  setMatrixCrosspointGain(*unit, 0x10001, 1, 0.9f);
  setMatrixCrosspointGain(*unit, 2, 0x10002, 0.9f);
  EXPECT_EQ(unit->volume(Scope::global, 0x00010001u), 0.0f);
  EXPECT_EQ(unit->volume(Scope::global, 0x00030002u), 0.5f);
}

TEST(MatrixMixer, DiscreteFormats) {
  EXPECT_EQ(talvenSpeakerMatrixChannels(16, 48000), (TALVENDiscreteFormat{48000, 16, (147u << 16) | 16u}));
  // The tag holds 147 (0x93) in its upper half and the channel count in its lower half, so one
  // channel gives 0x00930001. A count of 70000 would not fit there.
  EXPECT_EQ(talvenSpeakerMatrixChannels(1, 44100)->layoutTag, 0x00930001u);
  for (const auto& [n, rate] : {std::pair{0, 48000.0}, {-2, 48000.0}, {70000, 48000.0}, {2, 0.0}}) {
    SCOPED_TRACE(testing::Message() << n << " ch at " << rate);
    EXPECT_FALSE(talvenSpeakerMatrixChannels(n, rate).has_value());
  }
}

}  // namespace matrix_mixer_test
