#pragma once
// Scene transactions: while one with an animation duration above 0 is open, a
// change of a node's position, scale or opacity glides linearly from what is
// shown now to the new value over that duration (the node reports the new
// value at once; what is drawn follows the glide). Duration 0 applies at once.
// Transactions nest: the innermost open one decides. Main thread.
#include <optional>

namespace scene3d {

class Transaction {
 public:
  explicit Transaction(double animationDuration_s);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // The glide that a change made now gets: its start on the scene clock (the
  // moment the outermost transaction opened) and its duration. None outside
  // every transaction or when the innermost one has duration 0.
  struct Glide {
    double start_s;
    double duration_s;
  };
  static std::optional<Glide> current();
};

// A value on its way from `from` to `to`.
template <class T>
struct Gliding {
  T from, to;
  double start_s, duration_s;
  T at(double now) const {
    const double t = (now - start_s) / duration_s;
    if (t >= 1) return to;
    if (t <= 0) return from;
    return from + (to - from) * t;
  }
};

}  // namespace scene3d
