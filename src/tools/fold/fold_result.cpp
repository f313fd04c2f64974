/*
 * Judges a run by its error first, then true peak, then loudness.
 */
#include "tools/fold/fold_result.h"

#include <cmath>

std::string TLVFoldResult::verdict() const {
  if (!err.empty()) return "fail";
  if (outTruePeak > ceilingBreach) return "warn";
  if (std::fabs(outLUFS - wantedLUFS) > 1) return "warn";
  return "ok";
}
