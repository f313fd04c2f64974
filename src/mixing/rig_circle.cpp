/*
 * Filters the speakers, sorts the rest by azimuth and reverses the result for a counter-clockwise
 * circle.
 */
#include "mixing/rig_circle.h"

#include <QString>
#include <algorithm>
#include <cmath>

float rigAzimuth_deg(const TALVENRigSpeaker& speaker) {
  float azimuth = std::atan2(speaker.x, speaker.z) * 180.0f / 3.1415926f;
  // atan2 gives −180 to 180 degrees. A speaker at x = −1, z = 0 comes out at −90 and becomes 270.
  if (azimuth < 0) azimuth += 360.0f;
  return azimuth;
}

bool isLfeSpeaker(const TALVENRigSpeaker& speaker) {
  return QString::fromStdString(speaker.name).toUpper().contains(QLatin1String("LFE"));
}

bool isTestableChannel(int64_t channel) { return channel >= 1 && channel <= 64; }

std::vector<TALVENRigSpeaker> rigCircleOrder(const std::vector<TALVENRigSpeaker>& speakers, bool clockwise) {
  std::vector<TALVENRigSpeaker> order;
  for (const TALVENRigSpeaker& s : speakers)
    if (!isLfeSpeaker(s) && isTestableChannel(s.channel)) order.push_back(s);
  std::stable_sort(order.begin(), order.end(), [](const TALVENRigSpeaker& a, const TALVENRigSpeaker& b) {
    return rigAzimuth_deg(a) < rigAzimuth_deg(b);
  });
  // Reversing after the sort also reverses speakers with equal azimuths.
  if (!clockwise) std::reverse(order.begin(), order.end());
  return order;
}
