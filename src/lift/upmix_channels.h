#pragma once
// What each speaker of a layout plays in an upmix, chosen by the layout's own
// label: its group (which signal recipe and which share it counts in) and its
// side (+1 left, -1 right, 0 on the centre line, which takes both sides' mean).
// Plain functions; any thread.
#include <string_view>

enum class UpmixGroup { lfe, center, front, top, wide, rear, side, silent };

struct UpmixChannelRole {
  UpmixGroup group = UpmixGroup::side;
  int side = 0;
  bool operator==(const UpmixChannelRole&) const = default;
};

// LFE and LFE2 lfe; C (and the mono M) center; L, R front; a "t" as second
// letter top; Lw, Rw wide; Lrs, Rrs, Cs rear; the bottom row (Cbf, Lbf, Rbf)
// silent; every other label (Lc, Rc, Ls, Rs, Lss, Rss) side.
UpmixChannelRole upmixChannelRole(std::string_view label);
