/*
 * Turns a time on the transport into a pattern position and, in patternKeyframes, a whole clip
 * into keys. clipTime gives the seconds inside the clip, patternTempo and patternCyclePoint the
 * phase and beat, patternAt the point, and heldWithin limits it. The pattern store is the only
 * state carried from tick to tick, so a stateful pattern must be asked for its points in time
 * order.
 */
#include "project/pattern_motion.h"

#include "core/package_project_form.h"
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "project/stateful_pattern.h"

#include <algorithm>
#include <cmath>

namespace {

// The rate of the driver's ticks the credit stands for, and the rate a
// pattern is placed at for its keyframes.
constexpr double kPatternTickRate_hz = 30.0;
// How far a position between two kept keys may lie off their straight line.
constexpr float kPatternKeyTolerance = 0.01f;
// Serves only as a unit: it scales both the clip's frames and the cycle length, so it cancels out
// except for the rounding to whole frames.
constexpr double kPatternFrameRate = 48000.0;

struct PatternSample {
  double time;
  TALVENPosition at;
};

float positionDistance(TALVENPosition a, TALVENPosition b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The samples a straight line from kept to candidate passes within the tolerance.
bool patternLineHolds(const std::vector<PatternSample>& samples, size_t kept, size_t candidate) {
  const PatternSample& a = samples[kept];
  const PatternSample& b = samples[candidate];
  for (size_t i = kept + 1; i < candidate; ++i) {
    // Each skipped sample is compared with the line at its own time, so a change of speed along a
    // straight path fails too.
    const auto f = static_cast<float>((samples[i].time - a.time) / (b.time - a.time));
    const TALVENPosition on{a.at.x + (b.at.x - a.at.x) * f, a.at.y + (b.at.y - a.at.y) * f,
                            a.at.z + (b.at.z - a.at.z) * f};
    if (positionDistance(on, samples[i].at) > kPatternKeyTolerance) return false;
  }
  return true;
}

}  // namespace

int64_t motionWholeCount(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::trunc(std::clamp(value, -0x1p62, 0x1p62)));
}

PatternTempo patternTempo(const EditTrack& track, double stageBPM) {
  if (track.bpmSource == "own") return {track.ownBPM, track.patternBeats};
  // The loop becomes one beat that fills the cycle: 4 s gives 15 BPM and 1 beat.
  if (track.bpmSource == "seconds") return {60.0 / track.loopSeconds, 1.0};
  return {stageBPM, track.patternBeats};
}

PatternCyclePoint patternCyclePoint(int64_t localFrames, PatternTempo tempo, double sampleRate) {
  const auto usable = [](double frames) { return std::isfinite(frames) && frames > 0; };
  const double beatFrames = 60.0 / tempo.bpm * sampleRate;
  const double cycleFrames = beatFrames * tempo.beats;
  PatternCyclePoint point;
  // At 120 BPM, 4 beats and 48000 Hz a cycle is 96000 frames, so frame 120000 has phase 0.25 and
  // beat 5. The two lengths are tested apart: with 0 beats per cycle the phase stays 0 while beats
  // still count.
  if (usable(cycleFrames))
    point.phase = static_cast<float>(std::fmod(static_cast<double>(localFrames), cycleFrames) / cycleFrames);
  if (usable(beatFrames)) point.beatIndex = motionWholeCount(static_cast<double>(localFrames) / beatFrames);
  return point;
}

TALVENPosition patternAt(TALVENPatternStore& store, const EditTrack& track, const PatternParams& params,
                         PatternCyclePoint point, float credit) {
  // Stateful patterns use the beat and the credit but not the phase; the others use only the
  // phase.
  if (isStatefulPattern(track.patternID))
    return advanceStatefulPattern(store, track.id, track.patternID, params, point.beatIndex, credit);
  const TALVENResolvedPattern resolved = resolvePattern(track.patternID, params);
  return patternPosition(resolved.id, resolved.params, point.phase);
}

// Limits each axis separately: with bound 1, (1.5, 0, −2) becomes (1, 0, −1).
TALVENPosition heldWithin(TALVENPosition p, float bound) {
  const auto hold = [bound](float v) { return std::min(std::max(v, -bound), bound); };
  return {hold(p.x), hold(p.y), hold(p.z)};
}

float motionBound(const PatternParams& params) { return std::max(1.0f, params.radius); }

ClipTime clipTime(const EditTrack& track, double time_s) {
  const double clipEnd = talvenClipEnd(track.startOffset, track.trimStart, track.trimEnd, track.duration);
  if (time_s >= track.startOffset) return {std::min(time_s, clipEnd) - track.startOffset, time_s <= clipEnd};
  return {std::min(track.startOffset, clipEnd) - track.startOffset, false};
}

bool movesByPattern(const EditTrack& track) {
  return track.type == "spatial_object" && track.patternOn && track.motionBy == "pattern" && !track.patternID.empty();
}

std::vector<EditKeyframe> patternKeyframes(const EditTrack& track, double stageBPM) {
  if (!movesByPattern(track)) return {};
  const double start = track.startOffset;
  const double end = talvenClipEnd(track.startOffset, track.trimStart, track.trimEnd, track.duration);
  // An end that is not finite would keep the tick loop below from finishing.
  if (!std::isfinite(start) || !std::isfinite(end) || end < start) return {};
  // The driver's ticks over the clip, each crediting a stateful pattern one tick.
  TALVENPatternStore store;
  const PatternTempo tempo = patternTempo(track, stageBPM);
  const float bound = motionBound(track.patternParams);
  std::vector<PatternSample> samples;
  for (int64_t tick = 0;; ++tick) {
    // Computed from the tick number so that rounding does not add up; the last sample falls on the
    // end itself, as 0, 1/30 and 0.05 for a clip of 0.05 s.
    const double t = std::min(start + static_cast<double>(tick) / kPatternTickRate_hz, end);
    const ClipTime clip = clipTime(track, t);
    const PatternCyclePoint point =
        patternCyclePoint(motionWholeCount(clip.local_s * kPatternFrameRate), tempo, kPatternFrameRate);
    samples.push_back(
        {t, heldWithin(patternAt(store, track, track.patternParams, point, clip.inClip ? kStatefulTickCredit : 0.0f),
                       bound)});
    if (t >= end) break;
  }
  // The keys a straight line between them cannot stand in for.
  EditTrack baked = track;
  baked.motionBy = "automation";
  baked.laneXOn = baked.laneYOn = baked.laneZOn = true;
  baked.laneX.clear();
  baked.laneY.clear();
  baked.laneZ.clear();
  const auto keep = [&baked](const PatternSample& sample) {
    baked.laneX.push_back(Breakpoint{.time = sample.time, .value = sample.at.x});
    baked.laneY.push_back(Breakpoint{.time = sample.time, .value = sample.at.y});
    baked.laneZ.push_back(Breakpoint{.time = sample.time, .value = sample.at.z});
  };
  size_t kept = 0;
  keep(samples[0]);
  // Starts at 2 because neighbouring samples have nothing between them. If the line from sample 0
  // holds up to 3 but fails at 4, sample 3 is kept and the next line starts there.
  for (size_t next = 2; next < samples.size(); ++next)
    if (!patternLineHolds(samples, kept, next)) {
      kept = next - 1;
      keep(samples[kept]);
    }
  // The end is kept even on a straight run; a clip of zero length has one sample, already kept.
  if (samples.size() > 1) keep(samples.back());
  return baked.keyframes();
}
