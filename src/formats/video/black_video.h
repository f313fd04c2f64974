#pragma once
// A black H.264 picture of a given size and length, for a video export without
// a movie of the user's: one frame a second, 100 kbit/s on average, a keyframe
// at least every 60 frames, in an MPEG-4 file. Runs on the calling job's
// thread; stops between frames on a cancel.
#include "formats/render/downfold.h"

#include <string>

// ⌈length_s⌉ frames at 0, 1, 2 … s. False for a length of 0 or less (no line),
// after a "Blackscreen: …" line on a failure, or silently when cancelled; the
// destination then is as it was.
bool writeBlackVideo(const std::string& destination, int width, int height, const TALVENProgress& progress,
                     double length_s);
