#pragma once
// A per-track switch of the editing project run for one track: the object
// mixer's strip buttons and the track sheet's row toggles both go through it.
// An id the project no longer holds changes nothing. Main thread.
#include "project/edit_project.h"

using EditTrackOperation = void (EditProject::*)(const std::string& trackId);

inline void applyTrackAction(EditProject& edit, const EditTrack& track, EditTrackOperation operation) {
  (edit.*operation)(track.id);
}
