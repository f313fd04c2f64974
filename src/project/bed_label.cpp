/*
 * Settles the label a track feeds, then looks for a rig channel under it; a non-bed track
 * short-circuits to false.
 */
#include "project/bed_label.h"

#include "core/speaker_labels.h"

std::string resolveBedLabel(const EditTrack& track) {
  return track.bedLabel.empty() ? canonicalSpeakerLabel(track.name) : track.bedLabel;
}

bool bedTrackLacksSpeaker(const EditTrack& track, std::span<const TALVENRigSpeaker> speakers) {
  return track.type == "bed" && !rigChannelForLabel(resolveBedLabel(track), speakers).has_value();
}
