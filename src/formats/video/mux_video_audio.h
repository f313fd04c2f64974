#pragma once
// A finished audio render put under the picture of a movie as an MPEG-4 movie:
// the movie's first picture track copied packet for packet (with its display
// matrix), or re-encoded as H.264 at its own size and frame rate when MPEG-4
// cannot carry its codec, the sound encoded as AAC (up to 8 channels) or Opus (more) at
// 48 kHz and shifted by an offset: a positive offset starts it that far into
// the picture, a negative one skips that much of its beginning; it ends with
// the picture. Runs on the calling job's thread; stops between packets on a
// cancel. The file appears at the destination only when complete.
#include "formats/render/downfold.h"

#include <string>

// The sound's placement in the picture, in seconds on the 1/600 grid: where it
// starts in the picture, where it starts in the sound file, and how long it
// plays (0 or less: no sound is left inside the picture).
struct TALVENAudioPlacement {
  double insertAt = 0, sourceStart = 0, duration = 0;
};
TALVENAudioPlacement videoAudioPlacement(double offset_s, double movie_s, double audio_s);

// True when the movie was written; false after a "Video: …" line. An empty
// `movie` gives a file of the sound alone, whole, after a positive offset.
bool muxVideoAudio(const std::string& movie, const std::string& audio, const std::string& destination,
                   const TALVENProgress& progress, double offset_s);
