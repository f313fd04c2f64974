#pragma once
// A neutral scene delivered as an IAMF file: the scene downfolded to a bed of
// one of the six IAMF layouts, the bed trimmed to a loudness target, wrapped as
// ADM BWF and encoded, all in a private working folder that is removed on every
// path. Runs on the calling job's thread; stops between steps on a cancel.
#include "core/neutral_scene.h"
#include "formats/render/downfold.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The layouts an IAMF export writes, in the order offered; any other key is
// exported as the first.
inline constexpr std::array<std::string_view, 6> kIAMFExportLayouts{"7.1.4", "5.1.4", "5.1.2", "7.1", "5.1", "2.0"};

// The gain (dB) that brings a bed measured at `lufs` with the true peak
// `truePeakDB` to a target without passing its ceiling: the smaller of the two
// distances, at most +20 dB; none for a bed at or below −70 LUFS (silent or
// unmeasurable), which is left as it is.
std::optional<float> iamfLoudnessTrim(float lufs, float truePeakDB, float targetLUFS, float ceilingDB);

// Writes the scene as IAMF to the destination. `targetID` names a loudness
// target (an unknown id skips the trim). True when the destination holds the
// new file; false after an "IAMF: …" line, or silently when cancelled. An older
// file at the destination stays until the new one replaces it.
bool exportIAMF(const TALVENNeutralScene& scene, const std::string& destination, std::string_view layoutKey,
                const std::string& targetID, const TALVENProgress& progress = {});
