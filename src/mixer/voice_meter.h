#pragma once
// The share of a voice meter's reading that is left after one block, where the
// block's own peak is lower.
inline constexpr float voiceMeterDecay = 0.94f;
