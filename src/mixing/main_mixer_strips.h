#pragma once
// What the main mixer shows without its widgets: the strips of the speaker
// desk, the level a strip's meter shows, and the read-out of a fader's gain.
#include "core/package_types.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One strip of the desk: an output channel (from 1) and the speaker's name.
struct MainMixerStrip {
  int64_t ch = 0;
  QString name;
  friend bool operator==(const MainMixerStrip&, const MainMixerStrip&) = default;
};

// The rig's speakers by ascending channel while the output mode is exactly
// "rig" and the rig has speakers, else the stereo pair (1, "L"), (2, "R").
// Two speakers on one channel give two strips that switch that channel.
std::vector<MainMixerStrip> mainMixerStrips(const std::string& outputMode, std::vector<TALVENRigSpeaker> rig);

// The larger of the hub's level for the channel and the mixer's live meter of
// the channel; a channel either list lacks reads 0 from it. The live meters are
// read relaxed: a stale value shows for one frame only.
float mainMixerLevel(int64_t ch, const std::vector<float>& hubLevels, std::span<const std::atomic<float>> liveMeters);

// "−∞" at or below 0.0001, else the gain in dB with one decimal ("-6.0", "6.0").
QString faderReadout(float gain);
