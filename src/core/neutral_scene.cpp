#include "core/neutral_scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

enum class FadeCurve { linear, exp, log, scurve };

// Only the exact lower-case names select a shape; anything else fades linearly.
FadeCurve fadeCurveNamed(const std::string& name) {
  if (name == "exp") return FadeCurve::exp;
  if (name == "log") return FadeCurve::log;
  if (name == "scurve") return FadeCurve::scurve;
  return FadeCurve::linear;
}

double fadeShape(FadeCurve curve, double t) {
  switch (curve) {
    case FadeCurve::exp: return t * t;
    case FadeCurve::log: return std::sqrt(t);
    case FadeCurve::scurve: return t * t * (3 - 2 * t);
    case FadeCurve::linear: break;
  }
  return t;
}

// Whole frames of a fade length. Non-finite or negative lengths mean no fade; a
// length too large for a frame count fades across the whole range instead of
// overflowing.
int64_t fadeFrames(double seconds, double sampleRate) {
  const double frames = seconds * sampleRate;
  if (!(frames >= 1)) return 0;
  if (frames >= 9.0e18) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(frames);
}

std::vector<TALVENNeutralElement> elementsOfKind(const std::vector<TALVENNeutralElement>& all,
                                                 const std::string& kind) {
  std::vector<TALVENNeutralElement> out;
  for (const auto& element : all)
    if (element.kind == kind) out.push_back(element);
  return out;
}

}  // namespace

void TALVENAudioRef::applyFades(std::span<float> samples, int64_t first, int64_t clipFrames,
                                double sampleRate) const noexcept {
  const int64_t inFrames = fadeFrames(fadeIn, sampleRate);
  const int64_t outFrames = fadeFrames(fadeOut, sampleRate);
  if (samples.empty() || clipFrames < 1 || (inFrames < 1 && outFrames < 1)) return;
  const FadeCurve inCurve = fadeCurveNamed(fadeInCurve);
  const FadeCurve outCurve = fadeCurveNamed(fadeOutCurve);
  // Frames after this one lie inside the fade-out.
  const int64_t outStart = clipFrames - outFrames;

  for (size_t i = 0; i < samples.size(); ++i) {
    const int64_t l = first + static_cast<int64_t>(i);
    double gain = 1;
    if (inFrames > 0 && l < inFrames)
      gain = fadeShape(inCurve, std::min(static_cast<double>(std::max<int64_t>(l, 0)) /
                                             static_cast<double>(inFrames), 1.0));
    if (outFrames > 0 && l > outStart) {
      const double t = std::clamp((static_cast<double>(l) - static_cast<double>(outStart)) /
                                      static_cast<double>(outFrames), 0.0, 1.0);
      gain = std::min(gain, 1 - fadeShape(outCurve, t));
    }
    samples[i] *= static_cast<float>(gain);
  }
}

std::vector<TALVENNeutralElement> TALVENNeutralScene::objects() const {
  return elementsOfKind(elements, "object");
}

std::vector<TALVENNeutralElement> TALVENNeutralScene::beds() const {
  return elementsOfKind(elements, "bed");
}

double TALVENNeutralScene::effectiveDuration() const {
  double longest = meta.duration;
  for (const auto& element : elements)
    for (const auto& key : element.trajectory) longest = std::max(longest, key.time);
  return longest;
}

std::string TALVENNeutralScene::summary() const {
  size_t bedCount = 0, objectCount = 0, channelCount = 0;
  for (const auto& element : elements) {
    bedCount += element.kind == "bed";
    objectCount += element.kind == "object";
    channelCount += element.audio.channels.size();
  }
  // Fixed notation with one decimal, independent of the process locale; room for
  // the longest double (309 digits).
  char seconds[400];
  const auto printed = std::to_chars(seconds, seconds + sizeof seconds, effectiveDuration(),
                                     std::chars_format::fixed, 1);
  return "TALVENNeutralScene \"" + meta.title + "\" — " + std::to_string(bedCount) + " beds, " +
         std::to_string(objectCount) + " objects, " + std::to_string(channelCount) + "ch, " +
         std::string(seconds, printed.ptr) + "s";
}
