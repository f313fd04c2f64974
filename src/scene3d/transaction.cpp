/*
 * Keeps the durations of the open transactions on one static stack: the constructor pushes, the
 * destructor pops, and current reads the top. Transactions must therefore close in the reverse
 * order of opening, as scoped objects do.
 */
#include "scene3d/transaction.h"

#include "scene3d/scene_clock.h"

#include <cassert>
#include <vector>

namespace scene3d {
namespace {

struct Open {
  std::vector<double> durations;
  double start_s = 0;
};
Open& open() {
  static Open o;
  return o;
}

}  // namespace

Transaction::Transaction(double animationDuration_s) {
  Open& o = open();
  if (o.durations.empty()) o.start_s = sceneClockNow();
  // A negative or NaN duration is stored as 0, since neither compares above 0.
  o.durations.push_back(animationDuration_s > 0 ? animationDuration_s : 0);
}

Transaction::~Transaction() {
  assert(!open().durations.empty());
  open().durations.pop_back();
}

std::optional<Transaction::Glide> Transaction::current() {
  const Open& o = open();
  if (o.durations.empty() || !(o.durations.back() > 0)) return std::nullopt;
  return Glide{o.start_s, o.durations.back()};
}

}  // namespace scene3d
