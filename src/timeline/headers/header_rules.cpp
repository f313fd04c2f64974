/*
 * Turns a track's motion settings and automation mode names into the letters and colours of its
 * header. Names are compared exactly, and each chain of tests ends in a fallback, so an unknown
 * name still gets a result.
 */
#include "timeline/headers/header_rules.h"

#include "app/colors.h"
#include "app/view_styling.h"
#include "project/edit_track.h"

namespace timeline {

namespace {

// The desktop's standard orange, red and gray.
const QColor kOrange = QColor::fromRgb(255, 149, 0);
const QColor kRed = QColor::fromRgb(255, 59, 48);
const QColor kGray = QColor::fromRgb(142, 142, 147);

}  // namespace

bool isObjectTrack(const EditTrack& track) { return track.type == "spatial_object"; }

// The switch is tested first, so motionBy has no effect while motion is off. Any source other than
// "path" or "automation" shows as a pattern. The help keys are string literals, so the pointer in
// the badge stays valid.
MotionBadge motionBadge(const EditTrack& track) {
  if (!track.patternOn) return {QStringLiteral("\u00B7"), withOpacity(Qt::white, 0.25), "motion_badge_off"};
  if (track.motionBy == "path") return {QStringLiteral("~"), laneColor(QStringLiteral("z")), "motion_badge_path"};
  if (track.motionBy == "automation")
    return {QStringLiteral("A"), laneColor(QStringLiteral("vol")), "motion_badge_automation"};
  return {QStringLiteral("P"), laneColor(QStringLiteral("y")), "motion_badge_pattern"};
}

QColor automationModeColor(const std::string& mode) {
  if (mode == "touch") return laneColor(QStringLiteral("y"));
  if (mode == "latch") return kOrange;
  if (mode == "write") return kRed;
  if (mode == "off") return kGray;
  return withOpacity(Qt::white, 0.5);
}

QString automationModeLetter(const std::string& mode) { return QString::fromStdString(mode).left(1).toUpper(); }

// Only the first letter changes: "latch" becomes "Latch". Both left and mid accept an empty
// string, so an empty mode stays empty.
QString capitalisedMode(const std::string& mode) {
  const QString text = QString::fromStdString(mode);
  return text.left(1).toUpper() + text.mid(1);
}

}  // namespace timeline
