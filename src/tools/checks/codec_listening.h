#pragma once
// The codec check's listening versions of one preset, built from a fresh read
// of the source at the length in effect and a fresh round trip: the source as
// read, the decoded copy without the codec's delay at the source's RMS level,
// and their difference raised by 24 dB. Any background thread.
#include "analysis/ab_player.h"
#include "analysis/codec_preset.h"
#include "tools/checks/codec_check.h"

#include <optional>
#include <string>
#include <vector>

struct TLVCodecListening {
  std::vector<TLVABSlot> slots;  // "cc_slot_orig", "cc_slot_coded", "cc_slot_delta"
  int channels = 0;
  double rate = 0;
};

// The difference slot's lift, dB.
inline constexpr int kCodecDeltaLiftDB = 24;

// Nothing when the source cannot be read (or would not fit in memory three
// times over) or the round trip gives nothing.
std::optional<TLVCodecListening> buildListeningSlots(const std::string& path, const TLVCodecPreset& preset,
                                                     const TLVCodecResult& result, double maxSeconds);
