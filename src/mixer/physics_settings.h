#pragma once
// World and physics settings of moving objects: whether the project has a room,
// its scale (metres per scene unit) and the distance, delay and Doppler switches.
// Written on the main thread by the project's world push and the bypass switch;
// read on the main thread by the voice panning (and by the room and readout).
#include <atomic>

inline std::atomic<bool> worldEnabled{false};       // the project has a room
inline std::atomic<double> worldScale{5.0};          // metres per scene unit
inline std::atomic<float> distanceRolloff{1.0f};     // r of the distance law, 0 = no distance loss
inline std::atomic<bool> physicsDopplerOn{false};
inline std::atomic<bool> physicsDelayOn{false};
inline std::atomic<bool> physicsBypass{false};       // every physical effect off (dry)

// The speed of sound the physics uses throughout, metres per second.
inline constexpr double speedOfSoundMS = 343.0;
