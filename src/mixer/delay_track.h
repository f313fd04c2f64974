#pragma once
// The propagation delay of a moving voice (Doppler) as a curve in time, so that
// the delay line's read position never steps and the pitch never jumps.
//
// The main thread adds a knot (motion time, delay in frames) whenever the
// voice's position changes; motion time counts the mixer's rendered frames, and
// a knot carries the time its position belongs to (the time driver's tick).
// The render thread plays the knots a fixed latency later, along cubic Hermite
// pieces through them, with the slope at each knot taken from a parabola
// through it and the two knots before it: value and slope are continuous, so
// the Doppler pitch follows the motion without steps at the updates. Each block
// starts its first piece from the value and slope the last block ended on, so
// a late, moved or replaced knot bends the curve instead of breaking it; with
// no knot ahead, the delay coasts to a stop over one update interval.
//
// Threads: add/restart on the main thread; evaluate on the render thread. The
// knots are atomics: a knot is written before the count that announces it.
#include <array>
#include <atomic>
#include <cstdint>

// One cubic piece of a block's delay: frame j of the block (start ≤ j, up to
// the next piece's start) is delayed by c0 + c1·u + c2·u² + c3·u³ frames,
// u = j − start.
struct TALVENDelayPiece {
  int start = 0;
  double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  double at(double u) const noexcept { return ((c3 * u + c2) * u + c1) * u + c0; }
};

// The delay of one block: at most maxPieces pieces, the first starting at 0.
struct TALVENDelayBlock {
  static constexpr int maxPieces = 6;
  std::array<TALVENDelayPiece, maxPieces> pieces{};
  int count = 0;
  // Delay (frames) at block frame j (j ≥ 0).
  double at(int j) const noexcept;
};

// Where the render thread's curve stands: the delay and its slope (frames per
// frame) at the end of the last block it played. Render thread only.
struct TALVENDelayState {
  double frames = 0;
  double slope = 0;
  uint64_t track = UINT64_MAX;  // the knot track it follows (restart() starts a new one)
};

class TALVENDelayTrack {
 public:
  static constexpr int capacity = 8;

  // Main thread. Starts a new track holding one knot: the state that follows
  // it starts there, at rest.
  void restart(int64_t stamp, double frames) noexcept;
  // Main thread. A knot at motion time `stamp` (never before the last knot's):
  // a knot at the same time replaces it; one closer than minSpacing frames to
  // the knot before it stays provisional, and the next knot takes its place,
  // so that updates faster than the render needs them never crowd the ring.
  void add(int64_t stamp, double frames, int64_t minSpacing) noexcept;

  // Render thread. The delay of the block of `frames` frames whose first frame
  // plays motion time t0, from where `state` stands, which moves to the end of
  // the block. coastFrames: how long the delay takes to come to rest when no
  // knot lies ahead.
  TALVENDelayBlock evaluate(TALVENDelayState& state, int64_t t0, int frames, int64_t coastFrames) const noexcept;

 private:
  struct Knot {
    std::atomic<int64_t> stamp{0};
    std::atomic<double> frames{0.0};
    std::atomic<double> slope{0.0};
  };
  // Writes knot `index` (slot index % capacity) with its slope from the knots
  // before it in the current track. Main thread.
  void write(uint64_t index, int64_t stamp, double frames) noexcept;

  std::array<Knot, capacity> knots_;
  std::atomic<uint64_t> count_{0};  // knots written; main stores (release) after the knot
  std::atomic<uint64_t> first_{0};  // index of the current track's first knot; main writes before count_
  bool provisional_ = false;        // main only: the last knot is closer than minSpacing to the one before
};
