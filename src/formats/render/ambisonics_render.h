#pragma once
// Offline Ambisonics renders: a whole neutral scene encoded into an Ambisonics
// file (ACN, SN3D, orders 1 to 3), and an Ambisonics file decoded into a
// speaker-layout file by sampling the harmonics at each speaker. Both write
// 24-bit WAVE in 32,768-frame blocks through the one 24-bit writer, run on the
// calling job's thread and stop between blocks when jobCancelRequested is set.
// On false nothing is left at the destination and an older file there is untouched.
#include "core/neutral_scene.h"
#include "formats/render/downfold.h"

#include <string>
#include <string_view>

// Encodes every channel of the scene (LFE bed channels left out) at its bed
// position, or along its element's trajectory, with its clip timing, fades
// and gain. True when the file was written whole; false after a log line
// ("Ambisonics: …"), or silently when cancelled.
bool renderAmbisonics(const TALVENNeutralScene& scene, int order, const std::string& destination,
                      const TALVENProgress& progress = {});

// Decodes the first (order + 1)² channels of `source` into the layout's rows
// (an unknown key gives the stereo table) at the file's own rate; LFE rows stay
// silent. True when the whole file was decoded; false after a log line
// ("Ambi-Decode: …"), or silently when cancelled.
bool decodeAmbisonics(const std::string& source, int order, std::string_view layoutKey,
                      const std::string& destination, const TALVENProgress& progress = {});
