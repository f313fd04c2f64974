#pragma once
// The club check's five listening versions of a stereo file, read afresh at
// the length in effect: the file as it is, its mono sum and the version
// folded to mono below the crossover (both at the file's RMS level), and the
// side signal and the content below 60 Hz, each 6 dB above its own level.
// Any background thread.
#include "analysis/ab_player.h"

#include <optional>
#include <string>
#include <vector>

struct TLVClubListening {
  std::vector<TLVABSlot> slots;  // stereo, mono, side, sub, fix: two channels each
  double rate = 0;               // Hz
};

// The sub version's low-pass, and the lift of the side and sub versions.
inline constexpr int kClubSubListenHz = 60;
inline constexpr float kClubLiftDB = 6;

// Nothing when the file no longer reads, reads with other than two channels,
// or would not fit in memory five times over (one log line).
std::optional<TLVClubListening> buildListeningSlots(const std::string& path, double maxSeconds, double crossoverHz);
