#pragma once
// The A/B slots of the reference comparison: the own master and every
// reference, each its first 90 seconds after the optional codec round trip,
// with the gain that brings the stored file to the normalisation target. All
// slots leave here as stereo at one rate, the own master's (a mono file is
// doubled, three or more channels are folded down, another rate is
// converted), so they play in step however the files differ. Synchronous, for
// a background queue.
#include <optional>
#include <string>
#include <vector>

#include "analysis/ab_player.h"
#include "analysis/codec_preset.h"

struct TLVListeningSlots {
  std::vector<TLVABSlot> slots;  // interleaved stereo at `rate`
  double rate = 48000;
};

// `names`: the slot name of each file, in the order of `paths`; a file that
// cannot be read gives no slot. `target` below 0 sets each slot's gain to the
// target minus the file's loudness when that is above -70 LUFS.
TLVListeningSlots buildListeningSlots(const std::vector<std::string>& paths, const std::vector<QString>& names,
                                      const std::optional<TLVCodecPreset>& codec, float target);
