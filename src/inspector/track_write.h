#pragma once
// The inspector's write of one track field that has no setter of its own: the
// project's track with the id is changed in place, as one change of the track
// list. Main thread.
#include "project/edit_track.h"

#include <functional>
#include <string>

class EditProject;

enum class TrackFieldKind {
  plain,
  fade,  // a fade length or curve: the engine and the mixer take the fades at once
};

// Finds the track by id (nothing happens when none has it), runs edit on a
// copy of the list's element, publishes the list, pushes the fades for a fade
// field, then marks the project dirty and schedules the live push.
void writeTrackField(EditProject& edit, const std::string& trackId, const std::function<void(EditTrack&)>& change,
                     TrackFieldKind kind = TrackFieldKind::plain);

// A committed fade length: negative or not a number gives 0; no upper bound.
double fadeLengthFromCommit(double seconds);
