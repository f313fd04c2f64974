#pragma once
// The status values of the global player interface beside those the core
// holds (engineState, transportTime, transportDuration) and the mixer's loop
// switch (playerLoopOn): what package the shared engine has open, whether it is
// prepared, and the switches the status report shows. Written by the engine
// and the player interface; main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline bool playerPrepared = false;                 // true after a successful prepare
inline std::optional<std::string> playerPackageURL;  // package file or folder now open
inline std::optional<std::string> playerTitle;       // the manifest's package title
inline int64_t playerTrackCount = 0;                 // tracks the manifest announces
inline std::vector<std::string> playerActiveTracks;  // ids of the tracks loaded, in load order
inline bool playerSpatialEnabled = true;             // spatial switch read by prepare
inline bool spatialAvailable = false;                // set by the engine's construction
inline bool spatialActive = false;                   // the last prepare built the spatial graph
inline bool headphonesActive = false;
inline float cpuLoad = 0;    // percent, shown by the status report
inline float memoryMB = 0;   // shown by the status report
