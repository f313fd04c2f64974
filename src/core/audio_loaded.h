#pragma once
// Whether this process has loaded audio into its engines: a project session
// restored, an audio file imported or a package stream started. False at
// launch, set once and never cleared; the system check waits for a fresh
// start. Any thread.
#include <atomic>

inline std::atomic<bool> audioLoadedSinceLaunch{false};
