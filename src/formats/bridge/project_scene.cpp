#include "formats/bridge/project_scene.h"

#include "core/log.h"
#include "core/speaker_labels.h"
#include "project/edit_project.h"
#include "project/lanes.h"

#include <algorithm>
#include <cmath>

namespace {

// The level of a linear gain: −80 dB at or below 0.0001 (and for a value that is
// not a number), else 20·log10 in float.
float levelDB(float gain) { return gain > 0.0001f ? 20.0f * std::log10(gain) : -80.0f; }

// A file name that stays inside "tracks/": no folder part, not "." or "..".
bool staysInTracks(const std::string& filename) {
  return !filename.empty() && filename != "." && filename != ".." &&
         filename.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

TALVENAudioRef audioOf(const EditTrack& track, const std::string& projectDir) {
  TALVENAudioRef audio;
  // A name that would leave the folder reads nothing: the empty path is a missing file to every writer.
  if (staysInTracks(track.filename)) audio.fileURL = projectDir + "/tracks/" + track.filename;
  const int64_t channels = track.sourceChannels >= 2 ? track.sourceChannels : 1;
  for (int64_t c = 0; c < channels; ++c) audio.channels.push_back(static_cast<int>(c));
  audio.startOffset = track.startOffset;
  audio.trimStart = track.trimStart;
  audio.clipLen = (track.trimEnd > 0 ? track.trimEnd : track.duration) - track.trimStart;
  audio.fadeIn = track.fadeIn;
  audio.fadeOut = track.fadeOut;
  audio.fadeInCurve = track.fadeInCurve;
  audio.fadeOutCurve = track.fadeOutCurve;
  return audio;
}

TALVENNeutralElement elementOf(const EditTrack& track, const std::string& projectDir) {
  TALVENNeutralElement element;
  element.id = track.id;
  element.name = track.name;
  element.audio = audioOf(track, projectDir);
  element.gainDB = levelDB(track.volume);
  if (track.type == "bed") {
    element.kind = "bed";
    element.speakerLabels = {track.bedLabel.empty() ? canonicalSpeakerLabel(track.name) : track.bedLabel};
  } else if (track.type == "stage") {
    element.kind = "bed";
    element.speakerLabels = element.audio.channels.size() < 2 ? std::vector<std::string>{"C"}
                                                              : std::vector<std::string>{"L", "R"};
  } else {
    element.kind = "object";
    element.size = track.spread;
    element.trajectory = neutralTrajectory(track);
  }
  for (const std::string& label : element.speakerLabels)
    element.bedPositions.push_back(neutralKeyForSpeakerLabel(label));
  return element;
}

}  // namespace

std::vector<TALVENNeutralKey> neutralTrajectory(const EditTrack& track) {
  static const Lane kNone;
  const bool automated = track.patternOn && track.motionBy == "automation";
  const Lane& x = automated && track.laneXOn ? track.laneX : kNone;
  const Lane& y = automated && track.laneYOn ? track.laneY : kNone;
  const Lane& z = automated && track.laneZOn ? track.laneZ : kNone;
  const Lane& volume = track.laneVolOn ? track.laneVol : kNone;

  std::vector<double> times;
  for (const Lane* lane : {&x, &y, &z, &volume})
    for (const Breakpoint& point : *lane) times.push_back(point.time);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  if (times.empty()) return {{0, track.x, track.y, track.z, 0}};

  const float trackLevel = levelDB(track.volume);
  std::vector<TALVENNeutralKey> keys;
  keys.reserve(times.size());
  for (const double t : times) {
    const float gainDB = volume.empty() ? 0.0f : levelDB(laneValueAt(volume, t, track.volume)) - trackLevel;
    keys.push_back({t, laneValueAt(x, t, track.x), laneValueAt(y, t, track.y), laneValueAt(z, t, track.z), gainDB});
  }
  return keys;
}

TALVENNeutralScene projectToNeutralScene(const EditProject& project, const std::string& title) {
  TALVENNeutralScene scene;
  scene.meta = {title.empty() ? "TALVEN" : title, "", 48000, 24, "24", project.projectDuration()};
  const std::string projectDir = project.projectDir().toStdString();
  for (const EditTrack& track : project.tracks())
    if (track.enabled) scene.elements.push_back(elementOf(track, projectDir));
  talvenLog(TALVENLogLevel::info, "Export-Brücke → " + scene.summary());
  return scene;
}
