#pragma once
// One vocabulary for speaker labels: canonical labels from the aliases met in
// imported files and user input, a unit direction per label for bed positions,
// and the rig output channel that plays a label. Pure functions; any thread.
#include "core/neutral_scene.h"
#include "core/package_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The label a text names: after blanks and a leading "RC_" or "speaker:" are
// dropped, an ADM speaker code (BS.2051 "M+110", "U-030", "T+000" …) becomes
// its label and every label of the speaker layout tables ("L" … "Rtb", "Ls",
// "Rs", "Lw", "Cts", "LFE2", "Lbf" …) stands for itself; empty when the text is
// not recognised. Case-sensitive.
std::string canonicalSpeakerLabel(std::string_view label);
// The fourteen canonical labels in the order above, which pickers offer them in.
std::span<const std::string_view> canonicalSpeakerLabels();

// The label's unit direction (x right, y up, z front) with time 0 and gain 0 dB;
// exact match, the origin for an unknown label. Labels of the layout tables
// take their row's place in the first layout that has them.
TALVENNeutralKey neutralKeyForSpeakerLabel(std::string_view label);

// The channel of the first rig speaker whose name (case ignored) matches the label's
// canonical form or, failing that, its neighbours in a fixed order of preference
// (Lss or Ls for either of them, Ltm for a missing top speaker …).
std::optional<int64_t> rigChannelForLabel(std::string_view label,
                                          std::span<const TALVENRigSpeaker> speakers);
