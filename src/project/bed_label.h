#pragma once
// The speaker label a bed track feeds and whether the active rig can play it.
// The track list's warning and the inspector ask the same question, so both
// use these. Pure functions; any thread.
#include "core/package_types.h"
#include "project/edit_track.h"

#include <span>
#include <string>

// The track's own bed label, else the canonical label of its name (empty when
// the name is no speaker label).
std::string resolveBedLabel(const EditTrack& track);
// True for a bed track whose label no speaker of the rig carries.
bool bedTrackLacksSpeaker(const EditTrack& track, std::span<const TALVENRigSpeaker> speakers);
