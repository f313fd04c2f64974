#pragma once
// What rehearsal uses of the stem preview player: the one shared player that
// plays a single file alone, optionally placed in 3D by its own environment.
// The stem folder builds the player after this one; the composition root
// hands it in. Times in seconds, positions in the player's environment with
// the listener at the origin. Main thread only.
#include "core/keyframe.h"

#include <cstdint>
#include <string>

class TALVENStemPreview {
 public:
  virtual ~TALVENStemPreview() = default;

  // Whether a load routes the file in mono through the 3D environment.
  virtual bool spatialize() const = 0;
  virtual void setSpatialize(bool on) = 0;
  // Stops, reads the file and plays it from its start, claiming playback as
  // "stem" (which stops every other player). A file it cannot read leaves it
  // silent and not playing. Every load counts one more load generation.
  virtual void load(const std::string& path) = 0;
  virtual void pause() = 0;
  virtual void seek(double seconds) = 0;
  // The playback position: 0 without a file, never beyond its end.
  virtual double currentTime() const = 0;
  // False once the file has played to its end, was paused or stopped.
  virtual bool isPlaying() const = 0;
  // 0 … 1; setting it reaches the playing audio.
  virtual float volume() const = 0;
  virtual void setVolume(float volume) = 0;
  // Of the loaded file.
  virtual double sampleRate() const = 0;
  virtual int64_t totalFrames() const = 0;
  // The source's place in the environment while spatialised.
  virtual void setSourcePosition(TALVENPosition position) = 0;
  virtual uint64_t loadGeneration() const = 0;
};
