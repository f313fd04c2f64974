/*
 * Allocates the zeroed rings of a set and writes blocks into them, moving each ring's valid window
 * so that a slot leaves it before it is overwritten and joins it afterwards.
 */
#include "live/live_ring.h"

#include "mixer/ring_slots.h"

#include <algorithm>

TALVENLiveRingSet::TALVENLiveRingSet(TALVENLiveMode m, int n, int64_t frames, uint64_t gen)
    : mode(m), count(n), ringFrames(frames), generation(gen), rings(new TALVENLiveRing[size_t(n)]) {
  for (int k = 0; k < n; ++k) rings[size_t(k)].buf.reset(new float[size_t(frames)]());
}

void writeRing(TALVENLiveRingSet& set, int k, const float* s, int64_t n, int64_t p) noexcept {
  TALVENLiveRing& ring = set.rings[size_t(k)];
  const int64_t L = set.ringFrames;
  const int64_t from = std::max<int64_t>(p + n - L, 0);
  const int64_t oldFrom = ring.vf.load(std::memory_order_relaxed);
  if (from > oldFrom) {
    ring.vf.store(from, std::memory_order_release);
    beginOverwrite();
  } else if (p < ring.vt.load(std::memory_order_relaxed)) {
    // Writing behind what was announced (a resync backward): nothing of the
    // overwritten frames may stay valid while they change.
    ring.vt.store(std::max(p, from), std::memory_order_release);
    beginOverwrite();
  }
  // The second modulo step brings a negative p into range: −100 becomes 95900 in a ring of 96000.
  // From there a 512-frame block puts 100 samples at the end and 412 at the start; it wraps once,
  // so n must not exceed L.
  const int64_t o = ((p % L) + L) % L;
  const int64_t first = std::min(L - o, n);
  float* buf = ring.buf.get();
  for (int64_t i = 0; i < first; ++i) storeRingSlot(buf + o + i, s[i]);
  for (int64_t i = first; i < n; ++i) storeRingSlot(buf + (i - first), s[i]);
  ring.vt.store(p + n, std::memory_order_release);
  if (from < oldFrom) ring.vf.store(from, std::memory_order_release);
}
