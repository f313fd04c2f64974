#pragma once
// Multichannel files by channel count: the speaker name of each channel, the name
// of the layout, each channel's share of a stereo fold-down and its weight in the
// loudness sum. Plain functions, any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/speaker_layout.h"

// Names in channel order for 1, 2, 6, 8, 10, 12 and 16 channels; "Ch1" … "Chn" for
// any other count of 1 or more; none for 0 or less.
std::vector<std::string> channelNamesForCount(int64_t count);
// "Mono", "Stereo", "5.1", "7.1", "5.1.4", "7.1.4", "9.1.6", else "<n> ch".
std::string layoutNameForCount(int64_t count);

// (left, right) gain of a named channel in the stereo fold-down: fronts to their side,
// centre and every surround, wide and height channel at -3 dB, LFE and unknown names 0.
std::pair<float, float> foldDownGains(const std::string& name);
// BS.1770 weight of a named channel: LFE 0, side and rear surrounds 1.41, others 1.
float loudnessWeightForName(const std::string& name);

// Interleaved stereo fold-down of an interleaved buffer; fewer than 3 channels come
// back unchanged, fewer samples than channels give an empty buffer.
std::vector<float> foldDownToStereo(const std::vector<float>& interleaved, int64_t channels);

// (left, right) gain of a speaker layout's own label ("Ls", "Ltb", "Cs", "LFE2"):
// L and R to their side, other labels beginning with L or R at -3 dB to their
// side, the LFE channels 0, every other label (the centre line) at -3 dB to both.
std::pair<float, float> foldDownGainsForLabel(std::string_view label);
// The fold-down of a buffer whose channels are the speakers of a layout, in
// their order, by their labels; fewer than 3 speakers come back unchanged.
std::vector<float> foldDownToStereo(const std::vector<float>& interleaved, std::span<const TLVLayoutSpeaker> speakers);
