/*
 * Turns the clip dialog's texts into seconds and back, and finally into calls on the project. The
 * texts in model.clip are the dialog's only state: the fill buttons, the format switch and the end
 * display parse what they need, compute in seconds and format again. Reading and writing both
 * depend on the clip format and the project's frame rate. The apply parses every field first and
 * makes its first project call only when all of them read.
 */
#include "timeline/clips/clip_dialog_rules.h"

#include "core/log.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "project/edit_project.h"
#include "timeline/clips/clip_rules.h"
#include "timeline/clips/clip_time_text.h"
#include "timeline/panel/timeline_panel_model.h"

#include <cmath>

namespace timeline {

namespace {

// Takes the format explicitly because switchClipFormat must still read the old one after the model
// already holds the new one.
std::optional<double> readTime(const TimelinePanelModel& model, const std::string& text, bool absolute,
                               const std::string& format) {
  return parseClipTime(text, absolute, format, model.edit().fps());
}
std::optional<double> readTime(const TimelinePanelModel& model, const std::string& text, bool absolute) {
  return readTime(model, text, absolute, model.clip.clipFormat);
}
std::string timeText(const TimelinePanelModel& model, bool absolute, double seconds) {
  return clipTimeText(absolute, seconds, model.clip.clipFormat, model.edit().fps());
}

// The file's length, or when unknown the furthest end the clip names.
double sourceLength(const EditTrack& track) {
  return track.duration > kMinVisible ? track.duration : std::max(track.trimEnd, fileEnd(track));
}

}  // namespace

void switchClipFormat(TimelinePanelModel& model, const std::string& format) {
  TimelineClipFields& clip = model.clip;
  if (format == clip.clipFormat) return;
  const std::string old = clip.clipFormat;
  // Set before converting, since timeText writes in the model's current format while the reading
  // below names the old one.
  clip.clipFormat = format;
  const auto convert = [&](std::string& text, bool absolute) {
    // A text that does not read stays as typed, so the user can still correct it.
    if (const std::optional<double> seconds = readTime(model, text, absolute, old))
      text = timeText(model, absolute, *seconds);
  };
  // Only the start is a position on the timeline; the other four are spans or file positions and
  // use the relative form.
  convert(clip.clipStartText, true);
  for (std::string* text : {&clip.clipLenText, &clip.clipInText, &clip.fadeInText, &clip.fadeOutText})
    convert(*text, false);
}

std::string clipEndText(const TimelinePanelModel& model) {
  const std::optional<double> start = readTime(model, model.clip.clipStartText, true);
  const std::optional<double> length = readTime(model, model.clip.clipLenText, false);
  if (!start || !length) return "\u2014";
  return timeText(model, true, *start + *length);
}

// Rewrites one text field and nothing in the project. The two length fills build on other fields,
// and when one of those does not read, the length stays unchanged.
void fillClipText(TimelinePanelModel& model, ClipFill fill) {
  TimelineClipFields& clip = model.clip;
  const EditProject& edit = model.edit();
  switch (fill) {
    case ClipFill::startAtMarker:
      clip.clipStartText = timeText(model, true, edit.markerTime());
      return;
    case ClipFill::startAtPlayhead:
      // Relaxed order is enough, as this one number is read on its own and no other data depends
      // on it.
      clip.clipStartText = timeText(model, true, transportTime.load(std::memory_order_relaxed));
      return;
    case ClipFill::startAtZero:
      clip.clipStartText = timeText(model, true, 0);
      return;
    case ClipFill::lengthFull: {
      const std::optional<size_t> index = edit.trackIndex(clip.clipID);
      if (!index) return;
      const std::optional<double> contentIn = readTime(model, clip.clipInText, false);
      if (!contentIn) return;
      // What is left of the file after the content in point: 30 s with an in point of 5 s gives 25
      // s. An in point at or past the end gives the shortest length, not zero or less.
      clip.clipLenText = timeText(model, false, std::max(sourceLength(edit.tracks()[*index]) - *contentIn, kMinVisible));
      return;
    }
    case ClipFill::lengthToMarker: {
      const std::optional<double> start = readTime(model, clip.clipStartText, true);
      if (!start) return;
      // A marker at 12 s and a start at 10 s give 2 s; a marker before the start gives the
      // shortest length.
      clip.clipLenText = timeText(model, false, std::max(edit.markerTime() - *start, kMinVisible));
      return;
    }
  }
}

void fillClipFade(TimelinePanelModel& model, bool fadeOut, std::optional<double> seconds) {
  // Without a preset the fade spans the whole clip, as the length field states it.
  if (!seconds) seconds = readTime(model, model.clip.clipLenText, false);
  if (!seconds) return;
  (fadeOut ? model.clip.fadeOutText : model.clip.fadeInText) = timeText(model, false, *seconds);
}

bool applyClipDialog(TimelinePanelModel& model) {
  EditProject& edit = model.edit();
  const TimelineClipFields& clip = model.clip;
  const std::optional<size_t> index = edit.trackIndex(clip.clipID);
  if (!index) return false;
  const EditTrack track = edit.tracks()[*index];  // as it was before the apply
  const std::optional<double> start = readTime(model, clip.clipStartText, true);
  const std::optional<double> length = readTime(model, clip.clipLenText, false);
  const std::optional<double> contentIn = readTime(model, clip.clipInText, false);
  const std::optional<double> fadeIn = readTime(model, clip.fadeInText, false);
  const std::optional<double> fadeOut = readTime(model, clip.fadeOutText, false);
  if (!start || !length || !contentIn || !fadeIn || !fadeOut) return false;
  const std::optional<double> gain = readClipNumber(clip.clipGainText);
  if (!gain) return false;

  talvenLog(TALVENLogLevel::info,
            "ClipDialog: " + track.name + " start=" + talvenShortestText(*start) + " len=" +
                talvenShortestText(*length) + " cin=" + talvenShortestText(*contentIn) +
                " dur=" + talvenShortestText(track.duration) + " trimStart=" + talvenShortestText(track.trimStart) +
                " trimEnd=" + talvenShortestText(track.trimEnd) + " clipLen=" + talvenShortestText(visibleLength(track)) +
                " fmt=" + clip.clipFormat);
  // The fields are copied: the operations below announce changes the dialog may answer.
  const TimelineClipFields fields = clip;
  const std::string& id = fields.clipID;
  if (fields.clipName != track.name) edit.renameTrack(id, fields.clipName);
  // Keeps at least the shortest visible clip between the in point and the end of the file, even
  // when the typed in point lies beyond it.
  const double newIn = std::min(*contentIn, sourceLength(track) - kMinVisible);
  // trimClip takes the new start along with the in point, so a separate move is needed only when
  // the start alone changed. Differences up to 0.0001 s count as no change.
  if (std::abs(newIn - track.trimStart) > 0.0001)
    edit.trimClip(id, newIn, *start);
  else if (std::abs(*start - track.startOffset) > 0.0001)
    edit.setClipStart(id, false, *start);
  // The end is a position in the file, not a length: in point 5 s and length 20 s give 25 s. It
  // uses the capped newIn, so that it matches the trim above.
  edit.setClipEnd(id, newIn + std::max(*length, kMinVisible));
  edit.setClipFade(id, false, *fadeIn);
  edit.setClipFade(id, true, *fadeOut);
  edit.setClipFadeCurve(id, false, fields.fadeInCurveSel);
  edit.setClipFadeCurve(id, true, fields.fadeOutCurveSel);
  // A typed gain outside 0 to 1 is pulled to the nearer bound and does not make the apply fail.
  edit.setTrackVolume(id, static_cast<float>(std::clamp(*gain, 0.0, 1.0)));
  if (track.locked != fields.clipLocked) edit.setClipLock(id, fields.clipLocked);
  model.setShowClip(false);
  return true;
}

}  // namespace timeline
