#pragma once
// What a track header shows without widgets: the motion badge of an object
// track, the colour and letter of an automation mode, and the modes the
// header's menu offers. Main thread only (the lane colours read the settings).
#include <QColor>
#include <QString>
#include <array>
#include <string>

struct EditTrack;

namespace timeline {

// A spatial object's track; bed and stage tracks (and any other type) are treated alike.
bool isObjectTrack(const EditTrack& track);

struct MotionBadge {
  QString text;
  QColor colour;
  const char* helpKey;
};
// Off, path, automation or pattern, by the track's motion switch and source.
MotionBadge motionBadge(const EditTrack& track);

// "touch" the y lane's colour, "latch" orange, "write" red, "off" gray,
// anything else (also "read") white at half opacity; compared exactly.
QColor automationModeColor(const std::string& mode);

// The mode's first letter upper-cased (empty for an empty mode), and the mode capitalised.
QString automationModeLetter(const std::string& mode);
QString capitalisedMode(const std::string& mode);

// The modes the header's menu offers; others set elsewhere only show.
inline constexpr std::array<const char*, 2> kHeaderModes{"off", "read"};

}  // namespace timeline
