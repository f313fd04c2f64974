#pragma once
// Level and gain arithmetic of the meters and faders, in 32-bit floats: the
// 60 dB window that maps a level in dB to a fraction of a meter's height, and
// the dB fader's gain ↔ dB rules. Plain functions; any thread.
#include <array>

// The dB marks beside meters and faders, top to bottom.
inline constexpr std::array<float, 9> meterScaleMarks{0, -3, -6, -12, -18, -24, -36, -48, -60};

// (dB + 60) / 60 clamped to 0…1; 0 for a value that is not a number.
float windowFraction(float db) noexcept;
// The window fraction of 20·log10 of a linear amplitude above 1e-7, else 0
// (silence, negative and not-a-number amplitudes draw empty).
float meterFraction(float amplitude) noexcept;

// 20·log10 of a gain above 1e-4, else -60 (the fader's "−∞").
float gainToDb(float gain) noexcept;
// 0 at or below -60 dB, else 10^(dB / 20).
float dbToGain(float db) noexcept;
