// SpeakerRig: routing bed tracks to the rig speakers of their labels.
#include "engine/speaker_rig.h"

#include "core/log.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "core/speaker_labels.h"
#include "engine/engine.h"
#include "mixer/monitor_speakers.h"
#include "mixer/voice_mixer.h"

#include <algorithm>
#include <cstdint>

void SpeakerRig::routeBeds() {
  // Bed channels are read only by the mixer's panning on this thread, which turns
  // them into gains; the render thread never sees them.
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  mixer.clearBedChannels();
  int64_t routed = 0, unrouted = 0;
  for (const auto& [trackId, label] : bedMap) {
    const int64_t channel = rigChannelForLabel(label, renderedSpeakers()).value_or(0);
    (channel != 0 ? routed : unrouted) += 1;
    // The track's object and the right half of a split stereo track, when they exist.
    mixer.setBedChannel(trackId, static_cast<int>(std::clamp<int64_t>(channel, 0, INT32_MAX)));
  }
  // Stereo stage tracks keep their halves on L and R, in memory and streamed alike.
  for (const auto& [trackId, type] : trackTypes)
    if (type == TALVENTrackType::stage) routeStageHalves(mixer, trackId);
  talvenLog(TALVENLogLevel::info, "BedRouting: " + std::to_string(routed) + " geroutet, " +
                                      std::to_string(unrouted) + " ohne Kanal · " + std::to_string(bedMap.size()) +
                                      " Labels, " + std::to_string(renderedSpeakers().size()) + " Speaker");
}
