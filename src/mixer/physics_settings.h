#pragma once
// World and physics settings of moving objects: whether the project has a room,
// its shape and size, its scale (metres per scene unit) and the distance,
// delay and Doppler switches, plus the per-object Doppler history.
// Written on the main thread by the project's world push and the bypass switch;
// read on the main thread by the voice panning, the room routines and the
// physics readout. The render thread reads none of them.
#include <atomic>
#include <map>
#include <string>

inline std::atomic<bool> worldEnabled{false};       // the project has a room
inline std::atomic<double> worldScale{5.0};          // metres per scene unit
inline std::atomic<float> distanceRolloff{1.0f};     // r of the distance law, 0 = no distance loss
inline std::atomic<bool> physicsDopplerOn{false};
inline std::atomic<bool> physicsDelayOn{false};
inline std::atomic<bool> physicsBypass{false};       // every physical effect off (dry)

// The room: "box"/"rect", "sphere", "cylinder"/"circle", "hexagon", "octagon";
// empty when the project has none. Sizes in metres: width (x), depth (z),
// height (y) and radius. Main thread only.
inline std::string roomShape;
inline double roomWidthM = 0.0;
inline double roomDepthM = 0.0;
inline double roomHeightM = 0.0;
inline double roomRadiusM = 0.0;

// Per object key, from the last Doppler update: distance in metres, wall-clock
// time in seconds since 1970, and the smoothed shift in semitones. Entries are
// never removed. Main thread only.
inline std::map<std::string, double> physicsLastDistance;
inline std::map<std::string, double> physicsLastTime;
inline std::map<std::string, double> physicsDopplerShift;

// The speed of sound the physics uses throughout, metres per second.
inline constexpr double speedOfSoundMS = 343.0;
