#pragma once
// The upmix pane's arithmetic, apart from its widgets: the tones of the share
// rows and meter cells (decided on the unrounded 32-bit values), the texts of
// the meter cells and of the verdict, how far a share bar fills, and the
// listening time. Plain functions; any thread.
#include <array>
#include <string>

#include "lift/upmix_model.h"

struct UpmixShareRow {
  const char* labelKey;  // "up_s_front" …
  const char* barRole;   // theme role of the bar
  float share = 0;       // percent
  const char* tone;      // "ok" or "warn"
};
// Front (warns below 40), side (never warns), rear (above 35), top (below 2).
std::array<UpmixShareRow, 4> upmixShareRows(const TLVUpmixResult& result);

struct UpmixMeterCell {
  const char* labelKey;  // "up_m_in" …
  std::string value;     // as shown: "-3.00 dB", "+0.41 dB"
  const char* tone;      // "ok" or "warn"
};
// Input peak, output peak, trim and fold change, in that order.
std::array<UpmixMeterCell, 4> upmixMeterCells(const TLVUpmixResult& result);
// "up_v_clip" above 0 dBFS, else "up_v_shifted" when the fold moves more than 2 dB, else "up_v_ok".
const char* upmixVerdictKey(const TLVUpmixResult& result);

// The part of a share bar that is filled, 0 … 1 (none for a negative or
// undefined share, all above 100 %).
double upmixShareFill(float share);
// "%.0f%%": 44.6 → "45%".
std::string upmixShareText(float share);
