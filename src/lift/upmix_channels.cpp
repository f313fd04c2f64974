#include "lift/upmix_channels.h"

UpmixChannelRole upmixChannelRole(std::string_view label) {
  const int side = label.starts_with('L') ? 1 : label.starts_with('R') ? -1 : 0;
  const auto role = [side](UpmixGroup group) { return UpmixChannelRole{group, side}; };
  if (label == "LFE" || label == "LFE2") return role(UpmixGroup::lfe);
  if (label == "C" || label == "M") return role(UpmixGroup::center);
  // Only the outer pair repeats the source's own channels: Lc and Rc between
  // them carry the side signal like Lss and Rss, or a 22.2 fold would sum the
  // fronts twice.
  if (label == "L" || label == "R") return role(UpmixGroup::front);
  if (label.size() >= 2 && label[1] == 't') return role(UpmixGroup::top);
  if (label == "Lw" || label == "Rw") return role(UpmixGroup::wide);
  if (label == "Lrs" || label == "Rrs" || label == "Cs") return role(UpmixGroup::rear);
  if (label == "Cbf" || label == "Lbf" || label == "Rbf") return role(UpmixGroup::silent);
  return role(UpmixGroup::side);
}
