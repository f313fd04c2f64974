#pragma once
// Where the blocks of the path editor's timing strip lie: one block per hold
// and one per travel leg that lasts longer than 0, placed at its start time
// and as wide as its duration on a strip of the given width (no blocks for a
// path without duration). Plain values; any thread.
#include "project/path.h"

#include <QString>

#include <vector>

struct PathStripBlock {
  size_t index = 0;     // the node the block belongs to
  bool travel = false;  // the node's leaving leg, else its hold
  double x = 0;         // left edge, pixels from the strip's left
  double width = 0;     // the time span in pixels, before the gap between blocks
  QString label;        // "n" for the hold, "n→" for the travel (n counted from 1)
  friend bool operator==(const PathStripBlock&, const PathStripBlock&) = default;
};

std::vector<PathStripBlock> pathStripBlocks(bool loop, const TALVENPath::Nodes& nodes, double bpm,
                                            double stripWidth);

// The rectangle a block is drawn in: one pixel narrower than its span (a gap
// to the next block) but at least 3 wide, 30 high, 2 below the strip's top.
struct PathStripRect {
  double x, y, width, height;
};
PathStripRect pathStripRect(const PathStripBlock& block);
