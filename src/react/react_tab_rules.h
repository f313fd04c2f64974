#pragma once
// The arithmetic of the reaction editor tab: which tracks it lists and how
// many triggers each carries, the eight test pads, the trigger key a preset
// or a new trigger takes, the free key field's key, the object list's arrow
// keys and the rehearsal row's clock and progress. Plain functions over
// project values; any thread.
#include "project/edit_track.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tracks the tab lists: those of type "spatial_object", in project order.
std::vector<const EditTrack*> reactObjectTracks(const std::vector<EditTrack>& tracks);
// The keys of its step sequences, plus one when it has continuous rules (all
// rules together count once).
int64_t reactTriggerCount(const EditTrack& track);

// One test pad: the key it writes and the symbol it shows. An impulse key
// (isImpulseTrigger) fires, a value key is held.
struct TlvTestPad {
  std::string_view key;
  std::string_view symbol;
};
// The eight pads in order; pad n answers the digit n.
extern const std::array<TlvTestPad, 8> testPadList;
// The pad's key without every "sensor.", "session.", "env." and "bio.".
std::string padShortKey(std::string_view key);

// The first key of the trigger catalogue, in its order, that the track's
// step sequences do not use; none when it uses all of them.
std::optional<std::string> nextFreeTriggerKey(const EditTrack& track);
// The key a preset goes under: the key at the selected row of the track's
// sorted sequence keys, else the next free one; none when neither exists.
std::optional<std::string> presetTargetKey(const EditTrack& track, int64_t selectedRow);
// The free key field's key: the text with "app." before it unless it begins
// with that already (no trimming); empty for an empty text.
std::string appTriggerKey(std::string_view text);

// The object picked by an arrow key from the current one's position (0 when it
// is not listed) among count objects: one up or down, held at the ends; none
// for an empty list.
std::optional<size_t> arrowPick(std::optional<size_t> current, int step, size_t count);

// The loaded file's length in milliseconds: 0 unless the sample rate is above 0.
double rehearsalLengthMS(int64_t totalFrames, double sampleRate);
// Position ÷ length clamped to 0 … 1; 0 without a length.
double rehearsalProgress(double positionMS, double lengthMS);
