#pragma once
// The acoustic physics of moving objects as the user sees it: the distance law
// the mixer applies, the per-update Doppler estimate, the per-object readout of
// the physics monitor, the bypass switch and the physics presets. The settings
// themselves live in physics_settings.h. Main thread only.
#include "core/slots.h"

#include <string>
#include <vector>

// One object's readout. Values are rounded to the step named, halves away from zero.
struct TALVENPhysicsSample {
  std::string id;             // object key (track id)
  double distanceM = 0;       // distance from the listener, metres, to 0.01
  double gainDB = 0;          // distance gain, dB, to 0.1; -99 at or below 1e-5 linear; 0 when off or bypassed
  double dopplerCents = 0;    // smoothed Doppler shift to 0.1 — in semitones despite the name
  double delayMS = 0;         // propagation delay, ms, to 0.1; 0 when off or bypassed
  bool active = false;        // the world is on and not bypassed
  bool outside = false;       // the object lies outside the room
  friend bool operator==(const TALVENPhysicsSample&, const TALVENPhysicsSample&) = default;
};

// The switches and distance level (dB lost at 2 scene units) of a named preset.
struct TALVENPhysicsPreset {
  bool doppler = false;
  bool distance = false;
  bool delay = false;
  bool autoReverb = false;
  double distanceLevelDB = 6.0;
  friend bool operator==(const TALVENPhysicsPreset&, const TALVENPhysicsPreset&) = default;
};

// The space monitor's published bypass flag; the space monitor fills it so that
// its views redraw when the bypass changes. Main thread.
inline TALVENSlot<void(bool on)> spaceMonitorPhysBypassHook;

// Linear distance gain of an object `units` scene units from the listener:
// 1 / (1 + r·(max(units, 1) − 1)) with r = distanceRolloff; 1 when r ≤ 0 or bypassed.
double physicsDistanceGain(double units);

// Updates an object's Doppler history from its new position (scene units), at
// the current wall-clock time, or at `now_s` seconds since 1970.
void physicsDopplerUpdate(const std::string& key, float x, float y, float z);
void physicsDopplerUpdateAt(const std::string& key, float x, float y, float z, double now_s);

// The readout of one object from its stored position (the origin when it has none).
TALVENPhysicsSample physicsSample(const std::string& key);
// One readout per key, in the order of the keys.
std::vector<TALVENPhysicsSample> physicsSamples(const std::vector<std::string>& keys);

// Switches every physical effect off (on = true) or back on: publishes the flag
// to the space monitor, re-sends every object position and logs the change.
void setPhysicsBypass(bool on);

// Sends every stored object position to the engine again, so that gains,
// delays and panning follow the current settings.
void pushAllObjectPositions();

// "music": Doppler and distance, 3 dB; "realistic": all four, 6 dB; any other
// text: all off, 6 dB.
TALVENPhysicsPreset physicsPresetFlags(const std::string& preset);
