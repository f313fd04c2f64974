/*
 * Builds the exporters' scene with one element per enabled track. projectToNeutralScene gathers
 * what the motion driver needs and hands it with the track to elementOf, which fills in audio,
 * level and, by track type, bed labels or an object trajectory. neutralTrajectory first collects
 * the times that need a key, from baked motion, position lanes and the volume lane, then reads
 * position and gain at each.
 */
#include "formats/bridge/project_scene.h"

#include "core/log.h"
#include "core/speaker_labels.h"
#include "formats/bridge/trajectory_keys.h"
#include "formats/render/element_eval.h"
#include "project/edit_project.h"
#include "project/lanes.h"
#include "project/live_paths.h"
#include "project/motion_position.h"
#include "project/stateful_pattern.h"

#include <algorithm>
#include <cmath>

namespace {

// The mixer's rate, at which the driver counts a pattern's frames.
constexpr double kBakeRate = 48000;
// How often the driver's closed-form motion (patterns, paths) is sampled.
constexpr double kBakeStep_s = 0.01;

// The level of a linear gain: −80 dB at or below 0.0001 (and for a value that is
// not a number), else 20·log10 in float.
float levelDB(float gain) { return gain > 0.0001f ? 20.0f * std::log10(gain) : -80.0f; }

// A file name that stays inside "tracks/": no folder part, not "." or "..".
bool staysInTracks(const std::string& filename) {
  // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it and
  // let through a name that C file calls cut short.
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
  // A trimEnd of 0 means the clip runs to the end of the source: duration 10, trimStart 2 and
  // trimEnd 0 give 8 s, while trimEnd 7 gives 5 s.
  audio.clipLen = (track.trimEnd > 0 ? track.trimEnd : track.duration) - track.trimStart;
  audio.fadeIn = track.fadeIn;
  audio.fadeOut = track.fadeOut;
  audio.fadeInCurve = track.fadeInCurve;
  audio.fadeOutCurve = track.fadeOutCurve;
  return audio;
}

// The driver's positions over the timeline: a tick of its own rate for a
// stateful pattern (whose steps are credited per tick), else every 10 ms, with
// a pattern store of the bake's own.
std::vector<TALVENNeutralKey> bakedMotion(const EditTrack& track, const TALVENMotionBake& motion) {
  TALVENPatternStore store;
  const bool stateful = track.motionBy == "pattern" && isStatefulPattern(track.patternID);
  const double step = stateful ? kMotionTick_s : kBakeStep_s;
  const double duration = std::max(motion.duration_s, 0.0);
  // Rounding up makes the last step reach the end: 0.025 s at 10 ms gives 3 steps, and the min
  // below pulls the sample at 0.03 back to 0.025. A zero duration still yields one sample at 0.
  const auto steps = static_cast<int64_t>(std::ceil(duration / step));
  std::vector<TALVENPositionSample> samples;
  samples.reserve(static_cast<size_t>(steps) + 1);
  for (int64_t k = 0; k <= steps; ++k) {
    const double t = std::min(static_cast<double>(k) * step, duration);
    // The samples share one store and are taken in ascending time, since a stateful pattern's
    // position builds on the ticks before it.
    samples.push_back({t, ownMotionPosition(store, track, motion.path, t, motion.stageBPM, kBakeRate)});
  }
  return keysThroughSamples(samples, kBakedPositionTolerance);
}

TALVENNeutralElement elementOf(const EditTrack& track, const std::string& projectDir,
                               const std::optional<TALVENMotionBake>& motion) {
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
    element.trajectory = neutralTrajectory(track, motion);
  }
  // Keeps bedPositions parallel to speakerLabels, as writeIAB reads both by the same slot. An
  // object has no labels and so gets no bed positions.
  for (const std::string& label : element.speakerLabels)
    element.bedPositions.push_back(neutralKeyForSpeakerLabel(label));
  return element;
}

}  // namespace

std::vector<TALVENNeutralKey> neutralTrajectory(const EditTrack& track, const std::optional<TALVENMotionBake>& motion) {
  static const Lane kNone;
  const bool baked = motion && track.type == "spatial_object" && motionDrivesTrack(track, true, motion->path);
  // Baked motion takes precedence: the position lanes count only when the driver does not place
  // the track. The volume lane depends on neither.
  const bool automated = !baked && track.patternOn && track.motionBy == "automation";
  const Lane& x = automated && track.laneXOn ? track.laneX : kNone;
  const Lane& y = automated && track.laneYOn ? track.laneY : kNone;
  const Lane& z = automated && track.laneZOn ? track.laneZ : kNone;
  const Lane volume = track.laneVolOn ? lanePlayed(track.laneVol) : kNone;

  // A scratch element that only carries the baked keys, so that positionAt can interpolate them at
  // times that come from the volume lane.
  TALVENNeutralElement driven;
  if (baked) driven.trajectory = bakedMotion(track, *motion);
  std::vector<double> times = gainKeyTimes(volume, kBakedGainTolerance_dB);
  for (const TALVENNeutralKey& key : driven.trajectory) times.push_back(key.time);
  // gainKeyTimes leaves out the points' own times, so the volume lane is listed here too.
  for (const Lane* lane : {&x, &y, &z, &volume})
    for (const Breakpoint& point : *lane) times.push_back(point.time);
  // Sorted first because unique drops only neighbours. Points at 0 and 2 in x and at 2 and 5 in y
  // give keys at 0, 2 and 5.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  if (times.empty()) return {{0, track.x, track.y, track.z, 0}};

  const float trackLevel = levelDB(track.volume);
  std::vector<TALVENNeutralKey> keys;
  keys.reserve(times.size());
  for (const double t : times) {
    // The element's gainDB already holds the track volume, so a key holds only the difference:
    // volume 0.5 (−6.02 dB) and a lane value of 0.25 (−12.04 dB) give −6.02. Without the
    // subtraction the volume would count twice.
    const float gainDB = volume.empty() ? 0.0f : levelDB(laneValueAt(volume, t, track.volume)) - trackLevel;
    const TALVENPosition p = baked ? positionAt(driven, t)
                                   : TALVENPosition{laneValueAt(x, t, track.x), laneValueAt(y, t, track.y),
                                                    laneValueAt(z, t, track.z)};
    keys.push_back({t, p.x, p.y, p.z, gainDB});
  }
  return keys;
}

TALVENNeutralScene projectToNeutralScene(const EditProject& project, const std::string& title) {
  TALVENNeutralScene scene;
  scene.meta = {title.empty() ? "TALVEN" : title, "", 48000, 24, "24", project.projectDuration()};
  const std::string projectDir = project.projectDir().toStdString();
  const EditProjectContext& context = project.context();
  // An unset motionEnabled counts as on.
  const bool motionOn = !context.player.motionEnabled || *context.player.motionEnabled;
  for (const EditTrack& track : project.tracks()) {
    if (!track.enabled) continue;
    std::optional<TALVENMotionBake> motion;
    if (motionOn) {
      motion = TALVENMotionBake{nullptr, project.stageBPM(), project.projectDuration()};
      if (context.livePaths)
        if (const auto path = context.livePaths->map().find(track.id); path != context.livePaths->map().end())
          motion->path = &path->second;
    }
    scene.elements.push_back(elementOf(track, projectDir, motion));
  }
  talvenLog(TALVENLogLevel::info, "Export-Brücke → " + scene.summary());
  return scene;
}
