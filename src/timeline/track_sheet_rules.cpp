/*
 * Decides which tracks a search matches, mutes or hides the rest, and moves tracks to speaker
 * positions. A filter run first puts back what the last run toggled, then applies the new search
 * and records it in the caller's TrackSheetFilter, which must therefore be kept from one call to
 * the next. The placement functions look a speaker up by label and write through the project,
 * walking a copy of the track list where they change several tracks.
 */
#include "timeline/track_sheet_rules.h"

#include "core/log.h"
#include "core/slots.h"
#include "core/speaker_labels.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Names are UTF-8 and may hold letters beyond ASCII.
std::string lowered(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The pointer leads into the project's current list, so it is looked up again for each toggle;
// null means the track has since gone.
const EditTrack* trackWithID(const EditProject& edit, const std::string& id) {
  for (const EditTrack& track : edit.tracks()) {
    if (track.id == id) return &track;
  }
  return nullptr;
}

}  // namespace

bool matchesSearch(const EditTrack& track, std::string_view search) {
  const std::string query = lowered(trimmed(search));
  if (query.empty()) return true;
  // With the query "1", track 1 matches by number and a track named "Vox 1" by name, while track
  // 12 named "Bass" does not.
  return lowered(track.name).find(query) != std::string::npos || std::to_string(track.number) == query;
}

void applySearchFilter(EditProject& edit, std::string_view search, bool filterBalls, bool filterAudio,
                       TrackSheetFilter& filter) {
  // A track the user showed or unmuted meanwhile is not toggled back.
  for (const std::string& id : filter.touchedBalls) {
    const EditTrack* track = trackWithID(edit, id);
    if (track && track->ballMuted) edit.toggleTrackBallMuted(id);
  }
  for (const std::string& id : filter.touchedAudio) {
    const EditTrack* track = trackWithID(edit, id);
    if (track && track->muted) edit.toggleTrackMute(id);
  }
  filter = {};
  if (search.empty()) return;
  // The toggles publish a new track list, so walk a copy.
  const EditTracks tracks = edit.tracks();
  for (const EditTrack& track : tracks) {
    if (matchesSearch(track, search)) continue;
    // A track already hidden is neither toggled nor recorded, so the later undo leaves the user's
    // own choice alone.
    if (filterBalls && !track.ballMuted) {
      edit.toggleTrackBallMuted(track.id);
      filter.touchedBalls.insert(track.id);
    }
    if (filterAudio && !track.muted) {
      edit.toggleTrackMute(track.id);
      filter.touchedAudio.insert(track.id);
    }
  }
}

std::span<const TLVLayoutSpeaker> layoutSpeakers(const EditProject& edit) {
  if (edit.targetLayout().empty()) return {};
  return speakerLayout(edit.targetLayout());
}

void placeAtSpeaker(EditProject& edit, const EditTrack& track, std::string_view label, bool anchorWithPos) {
  const auto speakers = layoutSpeakers(edit);
  const auto entry = std::find_if(speakers.begin(), speakers.end(),
                                  [&](const TLVLayoutSpeaker& s) { return s.label == label; });
  if (entry == speakers.end()) {
    if (anchorWithPos) edit.setTrackAnchor(track.id, "");
    return;
  }
  edit.setTrackPosition(track.id, entry->x, entry->y, entry->z);
  if (anchorWithPos) edit.setTrackAnchor(track.id, std::string(label));
}

std::string speakerAtPosition(std::span<const TLVLayoutSpeaker> speakers, const EditTrack& track) {
  constexpr float tolerance = 0.02f;
  for (const TLVLayoutSpeaker& s : speakers) {
    if (std::fabs(s.x - track.x) < tolerance && std::fabs(s.y - track.y) < tolerance &&
        std::fabs(s.z - track.z) < tolerance) {
      return std::string(s.label);
    }
  }
  return {};
}

void autoAssignToLayout(EditProject& edit, bool anchorWithPos) {
  const auto speakers = layoutSpeakers(edit);
  const EditTracks tracks = edit.tracks();
  size_t next = 0;
  for (const EditTrack& track : tracks) {
    if (track.type != "spatial_object") continue;
    // Only spatial objects use up a speaker: for a bed followed by two objects, the objects get
    // table entries 0 and 1. Without a layout the loop ends at the first object.
    if (next == speakers.size()) break;
    placeAtSpeaker(edit, track, speakers[next++].label, anchorWithPos);
  }
  onProjectChanged();
}

int assignPositionsFromRig(EditProject& edit, std::span<const TALVENRigSpeaker> rig) {
  int count = 0;
  const EditTracks tracks = edit.tracks();
  for (const EditTrack& track : tracks) {
    std::string label = track.anchor;
    // A bed goes by its label even if it also has an anchor; without a bed label its name is
    // turned into a speaker label.
    if (track.type == "bed") label = track.bedLabel.empty() ? canonicalSpeakerLabel(track.name) : track.bedLabel;
    if (label.empty()) continue;
    const auto channel = rigChannelForLabel(label, rig);
    if (!channel) continue;
    // The label yields a channel and the channel a position; a track failing either step keeps its
    // place and is not counted.
    const auto speaker = std::find_if(rig.begin(), rig.end(),
                                      [&](const TALVENRigSpeaker& s) { return s.channel == *channel; });
    if (speaker == rig.end()) continue;
    edit.setTrackPosition(track.id, speaker->x, speaker->y, speaker->z);
    ++count;
  }
  onProjectChanged();
  talvenLog(TALVENLogLevel::info, "Track Sheet: " + std::to_string(count) + " Positionen aus dem Rig gesetzt");
  return count;
}
