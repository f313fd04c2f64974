#pragma once
// A project clock that stands still until the test moves it: timers fire only
// inside advance(), in the order they fall due, each at its own time. Header only.
#include "project/edit_context.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class ManualEditClock : public EditClock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return origin_ +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(now_s_));
  }

  std::unique_ptr<EditTimer> start(double interval_s, bool repeating, std::function<void()> tick) override {
    auto entry = std::make_shared<Entry>(Entry{now_s_ + interval_s, interval_s, repeating, std::move(tick)});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
  }

  // Moves the time on by seconds, firing every timer that falls due on the way.
  void advance(double seconds) {
    const double end = now_s_ + seconds;
    while (true) {
      std::erase_if(entries_, [](const std::weak_ptr<Entry>& e) { return e.expired() || !e.lock()->live; });
      std::shared_ptr<Entry> next;
      for (const auto& weak : entries_)
        if (auto e = weak.lock(); e && e->due <= end + 1e-9 && (!next || e->due < next->due)) next = e;
      if (!next) break;
      now_s_ = std::max(now_s_, next->due);
      if (next->repeating)
        next->due += next->interval;
      else
        next->live = false;
      const std::function<void()> tick = next->tick;  // the tick may destroy its timer
      tick();
    }
    now_s_ = end;
  }

  double seconds() const { return now_s_; }
  // Timers still waiting to fire.
  size_t pending() const {
    return static_cast<size_t>(std::ranges::count_if(entries_, [](const std::weak_ptr<Entry>& w) {
      const auto e = w.lock();
      return e && e->live;
    }));
  }

 private:
  struct Entry {
    double due;
    double interval;
    bool repeating;
    std::function<void()> tick;
    bool live = true;
  };
  struct Handle : EditTimer {
    explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
    ~Handle() override { entry->live = false; }
    std::shared_ptr<Entry> entry;
  };

  std::chrono::system_clock::time_point origin_ = std::chrono::system_clock::from_time_t(1'700'000'000);
  double now_s_ = 0;
  std::vector<std::weak_ptr<Entry>> entries_;
};
