#pragma once
// What the header column's rows share: the leading strip's colour of a track.
#include <QColor>

struct EditTrack;

// The object's colour for an object track, white at 0.25 for any other.
QColor headerStripColour(const EditTrack& track);
inline constexpr double kHeaderStripW = 3;
