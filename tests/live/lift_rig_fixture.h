#pragma once
// Rigs the live lift tests place their slots on: the 16-speaker rig whose
// names the stereo fold knows (L R C LFE Lss Rss Lrs Rrs Lw Rw Ltf Rtf Ltm Rtm
// Ltr Rtr on channels 1 … 16, left and right mirror images), and its first n
// speakers.
#include "core/package_types.h"

#include <vector>

namespace lifttest {

inline std::vector<TALVENRigSpeaker> rig16() {
  return {{"L", 1, -0.5f, 0, 0.87f},     {"R", 2, 0.5f, 0, 0.87f},     {"C", 3, 0, 0, 1},
          {"LFE", 4, 0, -0.5f, 0.5f},    {"Lss", 5, -1, 0, 0},         {"Rss", 6, 1, 0, 0},
          {"Lrs", 7, -0.7f, 0, -0.7f},   {"Rrs", 8, 0.7f, 0, -0.7f},   {"Lw", 9, -0.87f, 0, 0.5f},
          {"Rw", 10, 0.87f, 0, 0.5f},    {"Ltf", 11, -0.5f, 0.7f, 0.5f}, {"Rtf", 12, 0.5f, 0.7f, 0.5f},
          {"Ltm", 13, -0.7f, 0.7f, 0},   {"Rtm", 14, 0.7f, 0.7f, 0},   {"Ltr", 15, -0.5f, 0.7f, -0.5f},
          {"Rtr", 16, 0.5f, 0.7f, -0.5f}};
}

inline std::vector<TALVENRigSpeaker> firstSpeakers(int n) {
  std::vector<TALVENRigSpeaker> rig = rig16();
  rig.resize(size_t(n));
  return rig;
}

}  // namespace lifttest
