#pragma once
// What a seek on the timeline does: load the project into the player when
// nothing is prepared yet, move the package renderer (never past the end of
// the package) and the voice mixer (by frames at 48 kHz). Main thread.
#include <cstdint>
#include <functional>

struct TimelineSeekTargets {
  std::function<bool()> isPrepared;             // the studio model's
  std::function<void()> prefeed;                // loads the editing project into the player
  std::function<void(double time_s)> seekEngine;
  std::function<void(int64_t frame)> seekMixer;  // raises a negative frame to 0 itself
};

void timelineSeek(double time_s, const TimelineSeekTargets& targets);
