// The clip edits of the timeline (every track is one clip of its audio file)
// and the markers and playhead of the editing project.
#include "core/player_state.h"
#include "project/edit_project.h"

#include <algorithm>
#include <cmath>

namespace {

// The shortest clip, and how close to an edge a split or marker counts as on it.
constexpr double minClip_s = 0.05;
// The part of a clip's name that marks the part after a split.
constexpr const char* splitSuffix = " \u00B72";

// Where the used part of the file ends: the trim end, or the whole file.
double clipEnd(const EditTrack& t) { return t.trimEnd > 0 ? t.trimEnd : t.duration; }

}  // namespace

bool EditProject::splitClip(const std::string& trackId) {
  checkThread();
  const std::optional<size_t> found = trackIndex(trackId);
  if (!found) return false;
  const size_t i = *found;
  const double h = markerTime_;
  const double s = tracks_[i].startOffset;
  const double t = tracks_[i].trimStart;
  const double e = clipEnd(tracks_[i]);
  if (!(h > s + minClip_s) || !(h < s + (e - t) - minClip_s)) return false;

  const double c = h - s + t;  // the split point in file time
  tracks_[i].trimEnd = c;
  (*context_.player.trackClipTrims)[trackId] = {t, c};

  EditTrack after = tracks_[i];
  after.id = newTrackID();
  after.number = std::ranges::max(tracks_, {}, &EditTrack::number).number + 1;
  after.name += splitSuffix;
  after.startOffset = h;
  after.trimStart = c;
  after.trimEnd = e;  // explicit, so a clip that ran to the file's end keeps its length
  const std::string newId = after.id;
  tracks_.insert(tracks_.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(after));
  Q_EMIT tracksChanged();
  (*context_.player.trackClipStarts)[newId] = h;
  (*context_.player.trackClipTrims)[newId] = {c, e};

  setSelectedID(newId);
  markDirtyAndPush();
  context_.callbacks.projectChanged();
  context_.callbacks.transportReset();
  return true;
}

void EditProject::trimClip(const std::string& trackId, double trimStart, double startOffset) {
  const double start = std::max(startOffset, 0.0);
  TALVENClipTrim trims;
  const bool known = editTrack(trackId, [&](EditTrack& t) {
    t.trimStart = std::max(std::min(clipEnd(t) - minClip_s, trimStart), 0.0);
    t.startOffset = start;
    trims = {t.trimStart, t.trimEnd};
  });
  if (!known) return;
  (*context_.player.trackClipStarts)[trackId] = start;
  (*context_.player.trackClipTrims)[trackId] = trims;
  markDirtyAndPush();
}

void EditProject::setClipEnd(const std::string& trackId, double trimEnd) {
  TALVENClipTrim trims;
  const bool known = editTrack(trackId, [&](EditTrack& t) {
    // A file of unknown length bounds the end only from below.
    const double upper = t.duration > minClip_s ? t.duration : trimEnd;
    t.trimEnd = std::max(std::min(trimEnd, upper), t.trimStart + minClip_s);
    trims = {t.trimStart, t.trimEnd};
  });
  if (!known) return;
  (*context_.player.trackClipTrims)[trackId] = trims;
  markDirtyAndPush();
}

void EditProject::setClipStart(const std::string& trackId, bool snap, double startOffset) {
  if (!trackIndex(trackId)) return;
  const double start = std::max(snap ? snapTime(startOffset, fps_) : startOffset, 0.0);
  editTrack(trackId, [&](EditTrack& t) { t.startOffset = start; });
  (*context_.player.trackClipStarts)[trackId] = start;
  markDirtyAndPush();
}

void EditProject::clearClipEnd(const std::string& trackId) {
  TALVENClipTrim trims;
  if (!editTrack(trackId, [&](EditTrack& t) {
        t.trimEnd = 0;
        trims = {t.trimStart, 0};
      }))
    return;
  (*context_.player.trackClipTrims)[trackId] = trims;
  markDirtyAndPush();
}

void EditProject::setClipFade(const std::string& trackId, bool fadeOut, double seconds) {
  if (!editTrack(trackId, [&](EditTrack& t) { (fadeOut ? t.fadeOut : t.fadeIn) = std::max(seconds, 0.0); })) return;
  pushTrackFades(*trackIndex(trackId));
  markDirtyAndPush();
}

void EditProject::setClipFadeCurve(const std::string& trackId, bool fadeOut, std::string curve) {
  if (!editTrack(trackId, [&](EditTrack& t) { (fadeOut ? t.fadeOutCurve : t.fadeInCurve) = std::move(curve); }))
    return;
  pushTrackFades(*trackIndex(trackId));
  markDirtyAndPush();
}

void EditProject::setClipLock(const std::string& trackId, bool locked) {
  if (editTrack(trackId, [&](EditTrack& t) { t.locked = locked; })) markDirtyAndPush();
}

void EditProject::addMarker(std::string name) {
  checkThread();
  const double m = markerTime_;
  EditMarkers markers = markers_;
  const auto near = std::ranges::find_if(markers, [&](const EditMarker& k) { return std::abs(k.time - m) < minClip_s; });
  if (near != markers.end()) {
    near->name = std::move(name);
  } else {
    markers.push_back(EditMarker{.time = m, .name = std::move(name)});
    std::ranges::stable_sort(markers, {}, &EditMarker::time);
  }
  setMarkers(std::move(markers));
  markDirtyAndPush();
}

void EditProject::removeMarker(const std::string& markerId) {
  checkThread();
  EditMarkers markers = markers_;
  std::erase_if(markers, [&](const EditMarker& k) { return k.id == markerId; });
  setMarkers(std::move(markers));
  markDirtyAndPush();
}

void EditProject::moveMarkerTime(double time) {
  setMarkerTime(snapTime(time, fps_));
  *context_.player.snapMarkerTime = markerTime_;
}
