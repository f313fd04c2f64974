#pragma once
// The drop target of one track row while another row is dragged over the
// list: it marks itself as the row the drag is over, proposes a move, and on
// the drop moves the dragged row to its own place. The two marks are the
// tab's, reached through their getters and setters. Main thread.
#include <cstdint>
#include <functional>
#include <optional>

struct TrackDropDelegate {
  using Mark = std::optional<int64_t>;
  struct Binding {
    std::function<Mark()> get;
    std::function<void(Mark)> set;
  };

  int64_t target = 0;  // the row this delegate belongs to
  Binding current;     // the row being dragged
  Binding hover;       // the row the drag is over
  std::function<void(int64_t from, int64_t to)> move;

  enum class Operation { move };

  void dropEntered() const;
  Operation dropUpdated() const { return Operation::move; }
  // Clears the hover mark only while it still names this row: a drag that
  // entered the next row before it left this one keeps the next row's mark.
  void dropExited() const;
  // Moves the dragged row here unless it is this row, then clears the dragged
  // row and the hover mark, in that order. Every drop is taken.
  bool performDrop() const;
  bool validateDrop() const { return true; }
};
