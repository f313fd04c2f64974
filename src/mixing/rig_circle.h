#pragma once
// The order in which the speaker test circles the rig: by azimuth around the
// listener, who faces +z, from +z towards +x; LFE speakers stay out. Plain C++,
// any thread.
#include "core/package_types.h"

#include <vector>

// Degrees in [0, 360): atan2(x, z) in single precision, turned to degrees with
// the constant 3.1415926 the circle has always used.
float rigAzimuth_deg(const TALVENRigSpeaker& speaker);

// True when the name, upper-cased, contains "LFE".
bool isLfeSpeaker(const TALVENRigSpeaker& speaker);

// Usable test channels: 1 … 64. Others (a speaker typed with channel 0, say)
// are never played or filtered.
bool isTestableChannel(int64_t channel);

// Every speaker that is not LFE and has a usable channel, sorted by azimuth
// ascending (stable: equal azimuths keep their list order), reversed for a
// counter-clockwise circle.
std::vector<TALVENRigSpeaker> rigCircleOrder(const std::vector<TALVENRigSpeaker>& speakers, bool clockwise);
