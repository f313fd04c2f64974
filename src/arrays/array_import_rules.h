#pragma once
// The arithmetic of the array import window's channel rows: how much of the
// level bar an RMS level fills. Plain functions; any thread.

// Width of the level bar (points).
inline constexpr double kArrayLevelBarWidth = 34;
// The bar's fill (points): -90 dB RMS and below empty, 0 dB and above full.
double arrayLevelFill(float rmsDB);
