/*
 * Maps an RMS level linearly in decibels onto the bar's width: -45 dB fills 17 points.
 */
#include "arrays/array_import_rules.h"

#include <algorithm>

namespace {

constexpr double kBarRangeDB = 90;  // the bar spans -90 … 0 dB

}  // namespace

double arrayLevelFill(float rmsDB) {
  return kArrayLevelBarWidth * std::clamp((double(rmsDB) + kBarRangeDB) / kBarRangeDB, 0.0, 1.0);
}
