#pragma once
// The background part of a lift split: the stems of the mode rendered into a
// private staging folder of the run, and where the distribution preset places
// their tags. The track name a part's tag gives. Any thread unless stated.
#include "lift/dist_placement.h"
#include "lift/distribution_preset.h"
#include "lift/lift_stem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A run's own folder for its stems: a fresh private folder (mode 0700) below
// the private "lift_staging" folder of the temporary base. Removed with
// everything in it when the object goes, whether the run finished or not.
class LiftStagingFolder {
 public:
  // None (logged) when either folder is refused: a link, not ours, open to others.
  static std::unique_ptr<LiftStagingFolder> make();
  ~LiftStagingFolder();
  LiftStagingFolder(const LiftStagingFolder&) = delete;
  LiftStagingFolder& operator=(const LiftStagingFolder&) = delete;

  // With a trailing slash.
  const std::string& path() const { return path_; }

 private:
  explicit LiftStagingFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

struct LiftSplitOutcome {
  std::vector<TLVSeparatorPart> parts;                // in render order; none when the render failed
  std::map<std::string, TLVDistPosition> positions;  // by part tag
};

// Renders the stems of mode into the folder: "ms" mid/side (progress reported
// per block), "lrms" left/right then mid/side (progress in the mid/side pass),
// any other text left/right (no progress). Each part becomes an item with its
// tag as id and tag and its band, placed under the preset. The renderers read
// the shared cancel flag after every block.
LiftSplitOutcome liftSplitJob(const std::string& source, const std::string& mode, const std::string& folder,
                              const TLVDistributionPreset& preset, std::function<void(double fraction)> progress);

// "L", "R", "Mid", "Side", "Side L", "Side R" for the renderers' tags; any
// other tag with the first letter of each word upper-cased and the rest lower.
std::string liftTrackName(const std::string& tag);
