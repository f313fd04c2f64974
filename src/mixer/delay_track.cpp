#include "mixer/delay_track.h"

#include <algorithm>

namespace {

// The cubic from value y0 and slope d0 at u = 0 to y1 and d1 at u = h.
TALVENDelayPiece hermite(int start, double y0, double d0, double y1, double d1, double h) noexcept {
  const double m = (y1 - y0) / h;
  return {start, y0, d0, (3.0 * m - 2.0 * d0 - d1) / h, (d0 + d1 - 2.0 * m) / (h * h)};
}

double slopeAt(const TALVENDelayPiece& p, double u) noexcept { return (3.0 * p.c3 * u + 2.0 * p.c2) * u + p.c1; }

}  // namespace

double TALVENDelayBlock::at(int j) const noexcept {
  int i = 0;
  while (i + 1 < count && pieces[static_cast<size_t>(i + 1)].start <= j) ++i;
  const TALVENDelayPiece& p = pieces[static_cast<size_t>(i)];
  return p.at(j - p.start);
}

void TALVENDelayTrack::write(uint64_t index, int64_t stamp, double frames) noexcept {
  const uint64_t first = first_.load(std::memory_order_relaxed);
  const auto knot = [this](uint64_t i) -> const Knot& { return knots_[i % capacity]; };
  double slope = 0.0;
  if (index >= first + 1) {
    // The parabola through this knot and the (at most) two before it, at this knot.
    const double s1 = static_cast<double>(knot(index - 1).stamp.load(std::memory_order_relaxed));
    const double y1 = knot(index - 1).frames.load(std::memory_order_relaxed);
    const double h2 = static_cast<double>(stamp) - s1;
    const double m2 = (frames - y1) / h2;
    slope = m2;
    if (index >= first + 2) {
      const double s0 = static_cast<double>(knot(index - 2).stamp.load(std::memory_order_relaxed));
      const double h1 = s1 - s0;
      const double m1 = (y1 - knot(index - 2).frames.load(std::memory_order_relaxed)) / h1;
      slope = m2 + (m2 - m1) * h2 / (h1 + h2);
    }
  }
  Knot& k = knots_[index % capacity];
  k.stamp.store(stamp, std::memory_order_relaxed);
  k.frames.store(frames, std::memory_order_relaxed);
  k.slope.store(slope, std::memory_order_relaxed);
}

void TALVENDelayTrack::restart(int64_t stamp, double frames) noexcept {
  const uint64_t c = count_.load(std::memory_order_relaxed);
  first_.store(c, std::memory_order_relaxed);
  write(c, stamp, frames);
  count_.store(c + 1, std::memory_order_release);
  provisional_ = false;
}

void TALVENDelayTrack::add(int64_t stamp, double frames, int64_t minSpacing) noexcept {
  const uint64_t c = count_.load(std::memory_order_relaxed);
  const uint64_t first = first_.load(std::memory_order_relaxed);
  if (c == first) {
    restart(stamp, frames);
    return;
  }
  const uint64_t last = c - 1;
  const int64_t lastStamp = knots_[last % capacity].stamp.load(std::memory_order_relaxed);
  stamp = std::max(stamp, lastStamp);
  if (stamp == lastStamp) {
    write(last, stamp, frames);
    return;
  }
  if (provisional_) {
    write(last, stamp, frames);
    provisional_ = last > first && stamp - knots_[(last - 1) % capacity].stamp.load(std::memory_order_relaxed) < minSpacing;
    return;
  }
  write(c, stamp, frames);
  count_.store(c + 1, std::memory_order_release);
  provisional_ = stamp - lastStamp < minSpacing;
}

TALVENDelayBlock TALVENDelayTrack::evaluate(TALVENDelayState& state, int64_t t0, int frames,
                                            int64_t coastFrames) const noexcept {
  TALVENDelayBlock block;
  const uint64_t count = count_.load(std::memory_order_acquire);
  const uint64_t first = first_.load(std::memory_order_relaxed);
  // The slot the main thread writes next is never read.
  const uint64_t lo = std::max(first, count >= capacity - 1 ? count - (capacity - 1) : uint64_t{0});
  if (count <= first) {
    block.pieces[0] = {0, state.frames, 0, 0, 0};
    block.count = 1;
    state.slope = 0;
    return block;
  }
  const auto stampOf = [this](uint64_t i) { return knots_[i % capacity].stamp.load(std::memory_order_relaxed); };
  if (state.track != first) {
    // A new track (a voice that starts, or Doppler switched on) starts at rest on its newest knot.
    state = {knots_[(count - 1) % capacity].frames.load(std::memory_order_relaxed), 0.0, first};
  }

  const int64_t end = t0 + std::max(frames, 1);
  const int64_t coast = std::max<int64_t>(coastFrames, 1);
  int64_t t = t0;
  double y = state.frames, d = state.slope;
  uint64_t k = lo;
  while (k < count && stampOf(k) <= t) ++k;
  for (;;) {
    const bool last = block.count == TALVENDelayBlock::maxPieces - 1;
    int64_t to;
    double y1, d1;
    if (k < count) {
      // Out of pieces: straight on to the first knot at or past the block's end.
      if (last)
        while (k + 1 < count && stampOf(k) < end) ++k;
      const auto& knot = knots_[k % capacity];
      to = stampOf(k);
      y1 = knot.frames.load(std::memory_order_relaxed);
      d1 = knot.slope.load(std::memory_order_relaxed);
      ++k;
    } else {
      // No knot ahead (the updates stopped, or are late): slow to rest.
      to = t + coast;
      y1 = y + d * static_cast<double>(coast) * 0.5;
      d1 = 0.0;
    }
    const auto start = static_cast<int>(t - t0);
    const TALVENDelayPiece piece = hermite(start, y, d, y1, d1, static_cast<double>(to - t));
    block.pieces[static_cast<size_t>(block.count++)] = piece;
    if (to >= end || last) {
      const auto u = static_cast<double>(end - t);
      state.frames = piece.at(u);
      state.slope = slopeAt(piece, u);
      return block;
    }
    t = to;
    y = y1;
    d = d1;
  }
}
