/*
 * Answers the tab's small questions from the project values passed in and keeps no state of its
 * own. The functions that look for a key or a position return an empty optional when there is
 * none, so callers must check before using the result.
 */
#include "react/react_tab_rules.h"

#include "react/trigger_keys.h"

#include <algorithm>
#include <cmath>

// The pointers lead into the caller's vector, so they dangle once it reallocates or goes away.
std::vector<const EditTrack*> reactObjectTracks(const std::vector<EditTrack>& tracks) {
  std::vector<const EditTrack*> objects;
  for (const EditTrack& track : tracks)
    if (track.type == "spatial_object") objects.push_back(&track);
  return objects;
}

// Two sequences and five rules give 3.
int64_t reactTriggerCount(const EditTrack& track) {
  return static_cast<int64_t>(track.actions.size()) + (track.react.empty() ? 0 : 1);
}

const std::array<TlvTestPad, 8> testPadList{{
    {"sensor.shake", "waveform.path"},
    {"sensor.tilt.left", "arrow.left"},
    {"sensor.tilt.right", "arrow.right"},
    {"session.beat", "metronome"},
    {"env.noise", "mic.fill"},
    {"bio.hr", "heart.fill"},
    {"gps.speed", "speedometer"},
    {"app.custom", "app.badge"},
}};

// The search resumes where the text was cut, so repeats go too: "sensor.tilt.left" becomes
// "tilt.left", while "gps.speed" stays whole.
std::string padShortKey(std::string_view key) {
  std::string text(key);
  for (const std::string_view family : {"sensor.", "session.", "env.", "bio."})
    for (size_t at = text.find(family); at != std::string::npos; at = text.find(family, at)) text.erase(at, family.size());
  return text;
}

std::optional<std::string> nextFreeTriggerKey(const EditTrack& track) {
  for (const TlvTriggerCatalogueEntry& entry : triggerCatalogue)
    if (!track.actions.contains(std::string(entry.key))) return std::string(entry.key);
  return std::nullopt;
}

// The sign test must precede the cast, since a row of -1 would become a huge size_t.
std::optional<std::string> presetTargetKey(const EditTrack& track, int64_t selectedRow) {
  // The track's `actions` map is ordered by key already.
  if (selectedRow >= 0 && static_cast<size_t>(selectedRow) < track.actions.size())
    return std::next(track.actions.begin(), static_cast<std::ptrdiff_t>(selectedRow))->first;
  return nextFreeTriggerKey(track);
}

std::string appTriggerKey(std::string_view text) {
  if (text.empty() || text.starts_with("app.")) return std::string(text);
  return "app." + std::string(text);
}

// An unlisted current object counts as position 0, so a down arrow among three picks 1. The zero
// test keeps count - 1 from wrapping.
std::optional<size_t> arrowPick(std::optional<size_t> current, int step, size_t count) {
  if (count == 0) return std::nullopt;
  const size_t at = current.value_or(0);
  if (step < 0) return at == 0 ? 0 : at - 1;
  return std::min(at + 1, count - 1);
}

// The negated test also turns away NaN; 96000 frames at 48000 give 2000.
double rehearsalLengthMS(int64_t totalFrames, double sampleRate) {
  if (!(sampleRate > 0)) return 0;
  return static_cast<double>(totalFrames) / sampleRate * 1000;
}

double rehearsalProgress(double positionMS, double lengthMS) {
  if (!(lengthMS > 0) || !std::isfinite(positionMS)) return 0;
  return std::clamp(positionMS / lengthMS, 0.0, 1.0);
}
