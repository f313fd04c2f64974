/*
 * Writes a track field by changing one element in a copy of the track list and handing the whole
 * list back to the project.
 */
#include "inspector/track_write.h"

#include "project/edit_project.h"

void writeTrackField(EditProject& edit, const std::string& trackId, const std::function<void(EditTrack&)>& change,
                     TrackFieldKind kind) {
  const std::optional<size_t> index = edit.trackIndex(trackId);
  if (!index) return;
  EditTracks tracks = edit.tracks();
  change(tracks[*index]);
  edit.setTracks(std::move(tracks));
  // Comes after setTracks because the call passes an index, not the new fades.
  if (kind == TrackFieldKind::fade) edit.pushTrackFades(*index);
  edit.markDirtyAndPush();
}

// NaN fails this comparison and so ends up at 0; a test for seconds < 0 would let it through.
double fadeLengthFromCommit(double seconds) { return seconds >= 0 ? seconds : 0; }
