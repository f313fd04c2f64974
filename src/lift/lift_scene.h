#pragma once
// The player's stereo-to-3D lift: a stereo file brought to 48 kHz and rendered
// into its five L/R/M/S stems, and the neutral scene that places labelled
// stems in the room by the zones of their roles. Synchronous and stateless:
// call on a background queue.
#include "core/neutral_scene.h"
#include "lift/lift_stem.h"

#include <string>
#include <vector>

// The converted copy of the source that the stems are rendered from.
inline constexpr const char* kLiftSourceFileName = "lrms_src48.wav";

// Converts the source into <outputFolder>/lrms_src48.wav (48 kHz, 24-bit,
// TPDF dither) and renders its L/R and M/S stems from that copy, giving them
// the roles "lrms.l", "lrms.r", "lrms.mid", "lrms.side.l", "lrms.side.r" in
// this order: every stem rendered (none when nothing could be). When the
// conversion fails, a source already at 48 kHz is rendered as it is; any other
// gives no stems, so that a scene of them never claims a rate they lack. The
// caller makes the output folder beforehand.
std::vector<TALVENLiftStem> liftStereoToLRMSStems(const std::string& source, const std::string& outputFolder);

// One object per stem, in stem order: id "lift_<index>_<role>", named by the
// stem's name (its role when empty), at the position of its role's zone
// ("center" for roles the catalogue lacks), one key at time 0, every channel
// of its file (0 and 1 when the file cannot be read). The meta states 48 kHz,
// 24 bits, frame rate "24" and the longest readable stem as the duration.
TALVENNeutralScene makeLiftStemScene(const std::vector<TALVENLiftStem>& stems, const std::string& title);
