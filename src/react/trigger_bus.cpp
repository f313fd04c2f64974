/*
 * Keeps trigger values behind a lock and merges them with the session clock for the reactive tick.
 * Writers change values_ and raise version_ under the lock; snapshot compares that count with its
 * own and copies the map only when they differ. reactValuesSnapshot then walks the copy and the
 * clock keys together, editing the caller's map in place.
 */
#include "react/trigger_bus.h"

#include "platform/thread_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

TALVENTriggerBus& TALVENTriggerBus::shared() {
  static TALVENTriggerBus bus;
  return bus;
}

void TALVENTriggerBus::set(std::string_view key, float value) {
  // NaN is caught first, since std::clamp would let it through.
  const float held = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  const std::lock_guard hold(lock_);
  const auto it = values_.find(key);
  if (it != values_.end())
    it->second = held;
  else
    values_.emplace(std::string(key), held);
  ++version_;
}

void TALVENTriggerBus::remove(std::string_view key) {
  const std::lock_guard hold(lock_);
  const auto it = values_.find(key);
  // A missing key leaves the version alone, so the reader makes no needless copy.
  if (it == values_.end()) return;
  values_.erase(it);
  ++version_;
}

void TALVENTriggerBus::removeAll() {
  const std::lock_guard hold(lock_);
  values_.clear();
  ++version_;
}

const TALVENReactSnapshot& TALVENTriggerBus::snapshot() {
  TALVEN_ASSERT_MAIN_THREAD();
  std::unique_lock hold(lock_, std::try_to_lock);
  // version_ may be read only with the lock held, hence the order of the tests. After a failed try
  // the counts still differ, so a later call picks the change up.
  if (hold.owns_lock() && version_ != lastGoodVersion_) {
    lastGood_ = values_;
    lastGoodVersion_ = version_;
  }
  return lastGood_;
}

TALVENReactSnapshot reactValuesSnapshot(bool playing) {
  TALVENReactSnapshot values;
  reactValuesSnapshot(playing, values);
  return values;
}

void reactValuesSnapshot(bool playing, TALVENReactSnapshot& into) {
  const TALVENReactSnapshot& bus = TALVENTriggerBus::shared().snapshot();
  // The clock keys in ascending order; "session.play" only while playing.
  std::array<std::pair<std::string_view, float>, 3> clock{{{"session.beat", 1.0f}, {"session.play", 1.0f},
                                                          {"session.time", 1.0f}}};
  const size_t clockCount = playing ? 3 : 2;
  // Closes the gap left by "session.play", so the first two slots are beat and time, still in
  // ascending order.
  if (!playing) clock[1] = clock[2];

  // Both sources are sorted: walk them once and write each wanted entry over
  // `into`, dropping the entries it has that are no longer wanted.
  auto out = into.begin();
  // Needs ascending keys: `out` only moves forward. With a and c in the map, putting b passes over
  // no wanted entry: a is erased unless it was put before, and b goes in ahead of c.
  const auto put = [&into, &out](std::string_view key, float value) {
    while (out != into.end() && out->first < key) out = into.erase(out);
    if (out != into.end() && out->first == key) {
      out->second = value;
      ++out;
    } else {
      into.emplace_hint(out, std::string(key), value);
    }
  };
  auto in = bus.begin();
  size_t c = 0;
  while (in != bus.end() || c < clockCount) {
    // On equal keys the clock goes first, so that the bus entry can be skipped.
    if (c < clockCount && (in == bus.end() || clock[c].first <= in->first)) {
      if (in != bus.end() && in->first == clock[c].first) ++in;  // the clock replaces the bus value
      put(clock[c].first, clock[c].second);
      ++c;
    } else {
      put(in->first, in->second);
      ++in;
    }
  }
  // What is left sorts after the last wanted key.
  into.erase(out, into.end());
}
