#pragma once
// Exclusive playback: only one of the program's players sounds at a time. Every
// player registers its stop action under its owner key when it starts ("vm" the
// object mixer, "ab" the A/B player, "av" the media player, "rig" the speaker test,
// "stem" the stem preview), which stops every other owner. Main thread.
#include <functional>
#include <string>

// Stores the action as the owner's (replacing its previous one), then calls the
// stop action of every other owner once, before returning. Actions stay
// registered and must be harmless for a player that is already stopped.
void claimPlayback(const std::string& owner, std::function<void()> stop);
