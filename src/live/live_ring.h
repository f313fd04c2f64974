#pragma once
// The live lift's rings: mono 32-bit float rings at the mixer's 48 kHz, each
// with its valid window (valid-from, valid-to) in the mixer's playhead frames,
// as the mixer's stream reader expects (mixer/ring_slots.h). One set per mode
// of a run: built whole on the main thread, published to the capture thread,
// which is the only writer of its rings; the mixer's objects read them on the
// render thread and keep the set alive until the render thread has passed it.
#include <atomic>
#include <cstdint>
#include <memory>

struct TALVENLiveRing {
  std::unique_ptr<float[]> buf;      // ringFrames samples, zeroed at creation
  std::atomic<int64_t> vf{0};        // capture writes (release), render reads
  std::atomic<int64_t> vt{0};        // capture writes (release), render reads
};

enum class TALVENLiveMode : int { probe = 0, mch = 1, lift = 2 };

struct TALVENLiveRingSet {
  TALVENLiveRingSet(TALVENLiveMode mode, int count, int64_t ringFrames, uint64_t generation);

  const TALVENLiveMode mode;
  const int count;
  const int64_t ringFrames;
  const uint64_t generation;  // tells a new set from the one before, whatever its address
  std::unique_ptr<TALVENLiveRing[]> rings;
};

// Writes n frames of s into ring k at absolute frame p (any p, also negative),
// then announces them: valid-to p + n, valid-from max(p + n − ringFrames, 0).
// Slots that may lie inside the old window are given up before they change.
// Capture thread.
void writeRing(TALVENLiveRingSet& set, int k, const float* s, int64_t n, int64_t p) noexcept;
