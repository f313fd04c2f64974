#pragma once
// The timeline loop region as the toolbar and the ruler's handles edit it.
// Switching on without an end takes the whole project; off keeps the region.
// An end of 0 or less means the project end. Plain functions, any thread.

namespace timeline {

struct LoopRegion {
  bool on = false;
  double start = 0;  // seconds
  double end = 0;    // seconds; 0 or less: the project end
  bool operator==(const LoopRegion&) const = default;
};

LoopRegion toggleLoop(LoopRegion loop, double projectDuration);
// The start stays at least 0.1 s before the end, and never below 0.
LoopRegion commitLoopStart(LoopRegion loop, double t, double projectDuration);
// The end stays at least 0.1 s after the start and within the project (at least 0.2 s).
LoopRegion commitLoopEnd(LoopRegion loop, double t, double projectDuration);

}  // namespace timeline
