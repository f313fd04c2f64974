#include "core/neutral_scene.h"

#include "core/shared_routines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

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
  const TALVENFadeCurve inCurve = fadeCurveNamed(fadeInCurve);
  const TALVENFadeCurve outCurve = fadeCurveNamed(fadeOutCurve);
  // Frames after this one lie inside the fade-out.
  const int64_t outStart = clipFrames - outFrames;

  for (size_t i = 0; i < samples.size(); ++i) {
    const int64_t l = first + static_cast<int64_t>(i);
    float gain = 1;
    if (inFrames > 0 && l < inFrames)
      gain = fadeCurveGain(inCurve, static_cast<float>(static_cast<double>(std::max<int64_t>(l, 0)) /
                                                       static_cast<double>(inFrames)));
    if (outFrames > 0 && l > outStart) {
      const double t = (static_cast<double>(l) - static_cast<double>(outStart)) / static_cast<double>(outFrames);
      gain = std::min(gain, 1 - fadeCurveGain(outCurve, static_cast<float>(t)));
    }
    samples[i] *= gain;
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
