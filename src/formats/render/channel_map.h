#pragma once
// How a scene lays out on the channels of every render of it: its elements in
// scene order, each element's source channels in order, and the length that
// every render takes. Plain values and functions; any thread.
#include "core/neutral_scene.h"

#include <vector>

// One output channel of a scene render.
struct TALVENADMChannelMap {
  int outCh = 0;          // output channel, from 0 in map order
  int srcCh = 0;          // the element's source channel feeding it; negative: silent
  int elementIndex = 0;   // index in the scene's elements
  int slotInElement = 0;  // position of the channel within its element
  friend bool operator==(const TALVENADMChannelMap&, const TALVENADMChannelMap&) = default;
};

// One entry per entry of every element's audio.channels; elements without
// channels add nothing, nothing is reordered.
std::vector<TALVENADMChannelMap> channelMap(const TALVENNeutralScene& scene);

// Seconds every render of the scene lasts: the largest of meta.duration, each
// clip's end (startOffset + clipLen, for clips with a positive length) and
// each trajectory key's time; at least 0.001.
double renderLength(const TALVENNeutralScene& scene);
