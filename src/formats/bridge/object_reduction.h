#pragma once
// Keeping a scene within a format's object limit: the objects are ranked by
// level, motion and size, the best stay objects, and the rest are downfolded
// into one new bed in a given layout that takes their place. Runs on the
// calling job's thread; the ranking spreads its file scans over the pool.
#include "core/neutral_scene.h"
#include "formats/render/downfold.h"

#include <optional>
#include <string>
#include <vector>

// One object's place in the ranking.
struct TALVENReduceRank {
  std::string id;
  std::string name;
  float score = 0;   // rmsDB + gainDB, +6 when moving, +3 with a size; higher ranks first
  float rmsDB = 0;   // sampledRMSDB
  bool moving = false;  // more than one trajectory key
  bool keep = false;
};

// The RMS level (dB) of the element's file (its first per-channel file, else
// its file) over at most 20 quarter-second blocks spread from the start, over
// the element's channels; −144 when unreadable, empty or silent. Ignores clip
// timing, fades and gain. Any thread.
float sampledRMSDB(const TALVENNeutralElement& element);

// The objects a renderer receives for an object element: one per channel
// (a multichannel object is split into mono ones, and each channel is an
// object of its own in IAB), one for an object without channels.
size_t objectChannels(const TALVENNeutralElement& object);
// objectChannels summed over the scene's objects.
size_t objectChannelCount(const TALVENNeutralScene& scene);

// The scene's objects ranked, highest score first (ties in scene order), and,
// in that order, every object marked kept whose objectChannels still fit into
// keepCount (all when below 1). Progress (i + 1) / m after each object, in
// order. Empty when jobCancelRequested is set meanwhile.
std::vector<TALVENReduceRank> rankObjectsForReduction(const TALVENNeutralScene& scene, int keepCount,
                                                      const TALVENProgress& progress = {});

// The scene unchanged when limit < 1 or its objectChannelCount is at most
// `limit`; else the beds and kept objects in scene order followed by the bed
// "bed_reduced" ("Reduced (n objects)") of the dropped objects, rendered in
// `layoutKey` to "reduced_bed_XXXXXXXX.wav" in `folder`, which the caller owns
// and removes. Nothing when cancelled or when the render failed.
std::optional<TALVENNeutralScene> reduceObjectsToBed(const TALVENNeutralScene& scene, int limit,
                                                     const std::string& layoutKey, const std::string& folder,
                                                     const TALVENProgress& progress = {},
                                                     const std::optional<TALVENPanSnapshot>& snapshot = std::nullopt);
