/*
 * Small value functions for the band lists: the list helpers take their list by value and return
 * the changed copy.
 */
#include "mixing/rig_fx_bands.h"

#include <algorithm>

TALVENFilterSpec rigFXDefaultBand() { return {"off", 1000.0f, 0.707f, 0.0f}; }

RigFXBands firstBands(RigFXBands bands) {
  if (bands.size() > size_t(rigFXBandCount)) bands.resize(size_t(rigFXBandCount));
  return bands;
}

// Holding index n takes n + 1 entries: an empty list with n = 2 grows to three bands. A list
// already long enough comes back unchanged.
RigFXBands paddedTo(RigFXBands bands, int n) {
  while (bands.size() <= size_t(n)) bands.push_back(rigFXDefaultBand());
  return bands;
}

float clampedBandFreq(float hz) { return std::clamp(hz, 10.0f, 20000.0f); }
float clampedBandQ(float q) { return std::clamp(q, 0.1f, 10.0f); }
float clampedBandGain(float db) { return std::clamp(db, -24.0f, 24.0f); }

int activeBandCount(const RigFXBands& bands) {
  return int(std::count_if(bands.begin(), bands.end(), [](const TALVENFilterSpec& b) { return b.type != "off"; }));
}

bool bandUsesGain(std::string_view type) { return type == "peak" || type == "lowshelf" || type == "highshelf"; }
