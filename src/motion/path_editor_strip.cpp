/*
 * Turns a path's node timing into drawable blocks by scaling times to pixels, then derives each
 * block's rectangle in a separate step.
 */
#include "motion/path_editor_strip.h"

#include <algorithm>

std::vector<PathStripBlock> pathStripBlocks(bool loop, const TALVENPath::Nodes& nodes, double bpm,
                                            double stripWidth) {
  const double duration = TALVENPath::duration(loop, nodes, bpm);
  // Width 400 over duration 8 gives 50, so a hold of 2 spans 100 pixels.
  const double scale = duration > 0 ? stripWidth / duration : 0;
  std::vector<PathStripBlock> blocks;
  for (const TALVENPathNodeTimes& times : TALVENPath::nodeStartTimes(loop, nodes, bpm)) {
    const QString number = QString::number(times.index + 1);
    if (times.hold > 0) blocks.push_back({times.index, false, times.arrive * scale, times.hold * scale, number});
    if (times.travel > 0)
      blocks.push_back({times.index, true, times.depart * scale, times.travel * scale, number + QStringLiteral("→")});
  }
  return blocks;
}

// A span of 10 draws 9 wide; a span of 2 draws 3, reaching past its end.
PathStripRect pathStripRect(const PathStripBlock& block) { return {block.x, 2, std::max(block.width - 1, 3.0), 30}; }
