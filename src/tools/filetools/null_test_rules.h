#pragma once
// What the null test pane shows of a result: the verdict's text, the five
// measure tiles (label key, value text, verdict role), the lift's label and
// where a worst spot's button seeks to. Levels in dB, times in seconds.
// Main thread (texts in the user's language).
#include "tools/filetools/null_test.h"

#include <QString>

#include <array>
#include <string>

struct NullTestMeasure {
  QString labelKey;
  QString value;
  std::string status;  // "ok" or "warn" (the depth's tile: the verdict)
};

// The badge's text: an exact null, inaudible, small or different (with the depth).
QString nullTestVerdictText(const TLVNullResult& result);
// Depth, residual, offset, gain, polarity.
std::array<NullTestMeasure, 5> nullTestMeasures(const TLVNullResult& result);
// "+40 dB".
QString nullTestLiftText(double liftDB);
// The difference slot's level: the lift, but never so much that the
// residual's peak (dBFS) plays above -1 dBFS; below 0 for a residual that is
// already louder than that.
float nullTestListeningLiftDB(float liftDB, float residualPeakDB);
// Where a spot starting at t plays from: 0.2 s before it, not before the start.
double nullTestSpotSeconds(double t);
