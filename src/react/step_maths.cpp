/*
 * Turns step records into lengths, eased values, fades and repeatable offsets. groupLengthSamples
 * measures one group in samples, while sequenceBeats adds up whole sequences in beats through
 * stepBeats; in both, a time above 0 wins over beats and the longest step decides the group.
 * easeValue bounds the progress before a curve sees it, and gainInterpDB runs its decibel fade on
 * that result. The jitter functions differ only in who hashes the seed.
 */
#include "react/step_maths.h"

#include "core/localized_text.h"
#include "core/number_text.h"
#include "react/sample_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Four parabolas joined where each reaches 1, with low points 0.75, 0.9375 and 0.984375 between
// the touches. The offsets belong to the thresholds, so changing one alone makes the curve jump.
float easeBounce(float c) {
  constexpr float k = 7.5625f;
  if (c < 0.36363637f) return k * c * c;
  if (c < 0.72727275f) return k * (c - 0.54545456f) * (c - 0.54545456f) + 0.75f;
  if (c < 0.90909094f) return k * (c - 0.8181818f) * (c - 0.8181818f) + 0.9375f;
  return k * (c - 0.95454544f) * (c - 0.95454544f) + 0.984375f;
}

// The ends are returned exactly because the formula only comes near them: at c = 1 it gives about
// 1.0005. In between the curve overshoots, to about 1.35 at c = 0.15, so callers must expect
// results above 1.
float easeElastic(float c) {
  if (c <= 0) return 0;
  if (c >= 1) return 1;
  return std::pow(2.0f, -10.0f * c) * std::sin((c - 0.075f) * 20.943949f) + 1.0f;
}

// An infinite level (a relative goal of a huge factor) counts as the largest
// finite one, so that a fade at progress 0 stays at its start instead of NaN.
float gainDB(float level) {
  // The threshold 0.00001 is exactly -100 dB, so the floor joins the curve without a step and the
  // logarithm never gets 0 or a negative level.
  return level <= 0.00001f ? -100.0f : 20.0f * std::log10(std::min(level, std::numeric_limits<float>::max()));
}

// A step's length in beats at the tempo, for the editor's sums.
double stepBeats(const ActionStep& step, double bpm) {
  // 500 ms at 120 bpm gives 500 × 120 / 60000 = 1 beat.
  if (step.time > 0) return step.time * std::max(bpm, 1.0) / 60000;
  if (step.beats > 0) {
    // 4 beats at an own tempo of 60 last 8 beats at 120: 4 × 120 / 60.
    const double own = step.bpm > 0 ? step.bpm : bpm;
    // Without any tempo the step counts its own beats.
    return own > 0 ? step.beats * bpm / own : step.beats;
  }
  return 0;
}

}  // namespace

int64_t groupLengthSamples(const std::vector<ActionStep>& group, double bpm, double sampleRate) {
  int64_t longest = 0;
  for (const ActionStep& step : group) {
    int64_t length = 0;
    if (step.time > 0)
      length = samplesOfMillis(step.time, sampleRate);
    else if (step.beats > 0)
      length = samplesOfBeats(step.beats, step.bpm > 0 ? step.bpm : bpm, sampleRate);
    longest = std::max(longest, length);
  }
  return longest;
}

float easeValue(std::string_view curve, float t) {
  // std::clamp would hand a NaN through, so it is turned into 0 first.
  const float c = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  if (curve == "in") return c * c;
  if (curve == "out") return 1 - (1 - c) * (1 - c);
  if (curve == "inout") return c < 0.5f ? 2 * c * c : 1 - 2 * (1 - c) * (1 - c);
  if (curve == "snap") return c > 0 ? 1.0f : 0.0f;
  if (curve == "bounce") return easeBounce(c);
  if (curve == "elastic") return easeElastic(c);
  return c;
}

float gainInterpDB(std::string_view curve, float t, float from, float to) {
  const float fromDB = gainDB(from);
  // The curve bends the decibels, not the linear gain: from 1 to 0 at linear progress 0.5 is -50
  // dB, about 0.003. An overshooting curve can carry the level past either end, which the two
  // lines below bound.
  const float level = fromDB + (gainDB(to) - fromDB) * easeValue(curve, t);
  if (level <= -100.0f) return 0;
  return std::clamp(std::pow(10.0f, level / 20.0f), 0.0f, 4.0f);
}

uint32_t fnv1a32(std::string_view text, uint32_t hash) {
  for (const char byte : text) {
    // Without the unsigned cast, bytes from 0x80 up would be sign-extended where char is signed,
    // and non-ASCII seeds would hash differently there.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  return hash;
}

TALVENPosition stepJitter(std::string_view seed, float amount) {
  // Written as a negation so that a NaN amount also gives no offset.
  if (!(amount > 0)) return {};
  return stepJitterOfHash(fnv1a32(seed), amount);
}

TALVENPosition stepJitterOfHash(uint32_t base, float amount) {
  if (!(amount > 0)) return {};
  const auto axis = [base, amount](std::string_view suffix) {
    // Continuing from the base equals hashing the seed and suffix as one text.
    const uint32_t h = fnv1a32(suffix, base);
    // The upper 24 bits fit a float exactly: 0 gives -amount, 8388608 gives 0, and the largest,
    // 16777215, stays just below +amount.
    return (static_cast<float>(h >> 8) / 16777216.0f * 2.0f - 1.0f) * amount;
  };
  return {axis("|x"), axis("|y"), axis("|z")};
}

float patternParamValue(const PatternParams& params, std::string_view name) {
  if (name == "radius") return params.radius;
  if (name == "height") return params.height;
  if (name == "dir") return params.dir;
  if (name == "a") return params.a;
  if (name == "b") return params.b;
  if (name == "offX") return params.offX;
  if (name == "offZ") return params.offZ;
  return 0;
}

void setPatternParamValue(PatternParams& params, std::string_view name, float value) {
  // A value that is no number (an infinite goal from a file, eased at 0) leaves the figure as it is.
  if (std::isnan(value)) return;
  if (name == "radius")
    params.radius = std::clamp(value, 0.05f, 1.0f);
  else if (name == "height")
    params.height = std::clamp(value, -1.0f, 1.0f);
  else if (name == "dir")
    params.dir = value >= 0 ? 1.0f : -1.0f;
  else if (name == "a")
    params.a = value;
  else if (name == "b")
    params.b = value;
  else if (name == "offX")
    params.offX = std::clamp(value, -5.0f, 5.0f);
  else if (name == "offZ")
    params.offZ = std::clamp(value, -5.0f, 5.0f);
}

double sequenceBeats(const ActionSequence& sequence, double bpm) {
  double sum = 0;
  for (const std::vector<ActionStep>& group : sequence) {
    double longest = 0;
    for (const ActionStep& step : group) longest = std::max(longest, stepBeats(step, bpm));
    sum += longest;
  }
  return sum;
}

QString actionDurationText(const ActionSequence& sequence, double bpm) {
  const double beats = sequenceBeats(sequence, bpm);
  if (!(beats > 0)) return talvenLocalized(QStringLiteral("react_dur_instant"));
  const std::string text = beats == std::floor(beats) ? formatC("%.0f", beats) : formatC("%.1f", beats);
  return talvenLocalizedFormat(QStringLiteral("react_dur_beats"), {QString::fromStdString(text)});
}
