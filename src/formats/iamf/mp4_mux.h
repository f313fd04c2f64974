#pragma once
// A sound file and an optional movie joined into one MPEG-4 file, the sound
// shifted against the picture by a delay. With "MP4Box" in the tool folder the
// tool does the joining; without it the system does it itself: an IAMF sound
// file goes into a movie of our own box writer, any other sound through the
// movie mux that encodes it. Runs on the calling job's thread; a cancel ends
// the tool or stops between samples.
#include <optional>
#include <string>

// The delay in whole milliseconds as the mux takes it: rounded to the nearest,
// halves away from zero; negative when the sound starts early.
long long muxDelayMilliseconds(double delay_s);

// Joins `audio` and `video` (none: the sound alone) into `destination`. True
// when the destination holds the new file; false after an "MP4Box …" line or
// the line of the step that failed, or silently when cancelled. The file
// appears under its name only when complete; an older one stays until then.
bool muxMP4(const std::string& audio, const std::optional<std::string>& video, const std::string& destination,
            double delay_s);
