#pragma once
// The DJ deck panel's arithmetic: the effective tempo of the readout, the
// filter's snap to off and the morph amount as a percentage. Plain values, any
// thread.
#include <string>

#include "core/shared_routines.h"  // formatMinutesSeconds, the remaining time

// bpm × (1 + f × tempo) in float: f = 0.5 for the range "50", 0.16 for "16",
// else 0.08.
float djEffectiveTempo(float bpm, float tempo, const std::string& tempoRange);

// Below this magnitude the filter is off: sent as 0 and read "off".
inline constexpr float kDJFilterOff = 0.06f;
float djFilterSnap(float value);
// "" while off, else "HP n%" (negative, high-pass) or "LP n%" (positive).
std::string djFilterSide(float value);

// "%.0f%%" of amount × 100.
std::string djPercentText(float amount);
