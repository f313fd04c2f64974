#pragma once
// The codec check pane's arithmetic and texts, apart from its widgets: the
// result table's columns and cell texts, the preset tile's second line and
// the blind score's judgement. No widgets; any thread.
#include "tools/checks/codec_check.h"

#include <string>
#include <vector>

// The result table's columns: header key, width (0: the free width), trailing.
struct CodecCheckColumn {
  const char* key;
  int width;
  bool trailing;
};
inline constexpr CodecCheckColumn codecCheckColumns[] = {
    {"cc_col_target", 190, false}, {"cc_col_delta", 80, true}, {"cc_col_tp", 120, true}, {"cc_col_overs", 64, true},
    {"cc_col_kbps", 70, true},     {"cc_col_shift", 70, true}, {"cc_col_worst", 0, false}};

// The six value cells of a compared result: delta "%.1f", true peaks
// "%.2f → %.2f", overs, kbit/s "%.0f", shift "%+.2f", and the first three
// worst spots "%.1fs" joined by " · " ("—" for none).
struct CodecRowTexts {
  std::string delta, truePeaks, overs, kbps, shift, worst;
};
CodecRowTexts codecRowTexts(const TLVCodecResult& r);

// The tile's second line: the codec upper-cased, " · ", the bit rate.
std::string codecTileLine(const TLVCodecPreset& preset);

// The preset's name, or the id itself for an id the table does not know.
std::string codecPresetName(const std::string& id);

// A score shows as good when more than half of the answers were right.
constexpr bool codecBlindScoreGood(int hits, int tries) { return 2 * hits > tries; }
