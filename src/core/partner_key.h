#pragma once

// A stereo source plays as two mixer objects: its key (the left channel) and
// the key followed by "#R" (the right channel). Every folder that names the
// right half or finds the key a half belongs to asks here. Any thread.

#include <string>
#include <string_view>

// The key of the right half of the source keyed by key.
std::string partnerKey(std::string_view key);
// The same into `partner`, reusing its room: a loop that names many halves
// allocates nothing once the longest fits.
void assignPartnerKey(std::string& partner, std::string_view key);

// True when key names the right half of a stereo source.
bool isPartnerKey(std::string_view key);

// The key a mixer or engine key belongs to: the key without a trailing "#R".
std::string baseTrackKey(std::string_view key);
