/*
 * Supplies the localized choices of motion source and applies a choice to one track, keeping the
 * live path store in step with it.
 */
#include "timeline/motion_sources.h"

#include "app/lang.h"
#include "project/edit_project.h"
#include "project/live_paths.h"

std::vector<MotionSourceSegment> motionSourceSegments() {
  return {{localized(QStringLiteral("motion.by.pattern")), QStringLiteral("pattern")},
          {localized(QStringLiteral("motion.by.automation")), QStringLiteral("automation")},
          {localized(QStringLiteral("motion.by.path")), QStringLiteral("path")},
          {localized(QStringLiteral("motion.by.none")), QStringLiteral("none")}};
}

void setMotionSource(EditProject& edit, TALVENLivePaths& livePaths, const std::string& trackId,
                     const std::string& source) {
  edit.setTrackMotionBy(trackId, source);
  // Any other tag, "none" included, falls through to the removal.
  if (source == "path") return;
  livePaths.removePath(trackId);
}
