#pragma once
// The track sheet's rules without its widgets: which tracks a search keeps, the
// search filter that hides or mutes the others and remembers what it changed,
// placement at the speakers of the project's target layout, and positions from
// the speaker rig. Every change goes through an EditProject operation by track
// id. Main thread only.
#include "core/package_types.h"
#include "core/speaker_layout.h"
#include "project/edit_project.h"

#include <set>
#include <span>
#include <string>
#include <string_view>

// What the search filter changed, so that exactly that can be put back.
struct TrackSheetFilter {
  std::set<std::string> touchedBalls;  // ids whose ball the filter hid
  std::set<std::string> touchedAudio;  // ids the filter muted
};

// The search with blanks and tabs trimmed, lower-cased: empty matches every
// track, else a substring of the lower-cased name or the track number exactly.
bool matchesSearch(const EditTrack& track, std::string_view search);

// Puts back what the filter changed (unless the user already did), then, for a
// non-empty raw search, hides the balls and/or mutes the tracks that do not
// match and records them in the filter.
void applySearchFilter(EditProject& edit, std::string_view search, bool filterBalls, bool filterAudio,
                       TrackSheetFilter& filter);

// The target layout's speakers; none when the project has no target layout.
std::span<const TLVLayoutSpeaker> layoutSpeakers(const EditProject& edit);

// Moves the track onto the layout speaker of that label and, with anchoring,
// anchors it there. A label the layout lacks only clears the anchor (with
// anchoring) and keeps the position.
void placeAtSpeaker(EditProject& edit, const EditTrack& track, std::string_view label, bool anchorWithPos);

// The first layout speaker within 0.02 of the track on every axis; "" for none.
std::string speakerAtPosition(std::span<const TLVLayoutSpeaker> speakers, const EditTrack& track);

// Places the spatial objects in project order on the layout's speakers in table
// order (LFE included) until either runs out, then reports the project changed.
void autoAssignToLayout(EditProject& edit, bool anchorWithPos);

// Moves every bed (by its bed label, else its name) and every anchored track onto
// the rig speaker that plays its label, reports the project changed and logs the
// count. Returns the count.
int assignPositionsFromRig(EditProject& edit, std::span<const TALVENRigSpeaker> rig);
