#include "syscheck/render_probe.h"

#include "core/log.h"
#include "core/number_text.h"
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "mixer/render_hooks.h"
#include "syscheck/check_numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

using nlohmann::json;

namespace {

constexpr double probeToneHz = 220.0;
constexpr float probeToneAmplitude = 0.05f;
constexpr double probeSettleSeconds = 0.6;       // on top of one second per 8000 objects
constexpr double probeSettleObjectsPerSecond = 8000.0;
// A step may come in faster than nine tenths of the one before by this much:
// up to a thousand voices a block takes well under a millisecond, most of it
// the same for every count, and a machine under load scatters such means by
// tenths of a millisecond either way.
constexpr double probeImplausibleMarginMs = 0.5;

// The render-path flags a probe runs without: cleared while it lives, put
// back as they were when it ends, whichever way it ends.
class RenderFlagsCleared {
 public:
  RenderFlagsCleared()
      : channelFX_(channelFXOn.exchange(false)), liveLUFS_(liveLUFSOn.exchange(false)),
        binaural_(binauralOn.exchange(false)) {}
  ~RenderFlagsCleared() {
    channelFXOn.store(channelFX_);
    liveLUFSOn.store(liveLUFS_);
    binauralOn.store(binaural_);
  }
  RenderFlagsCleared(const RenderFlagsCleared&) = delete;
  RenderFlagsCleared& operator=(const RenderFlagsCleared&) = delete;

 private:
  bool channelFX_, liveLUFS_, binaural_;
};

constexpr char implausiblePrefix[] = "implausible_at_";

std::string str(int64_t value) { return std::to_string(value); }

double settleSeconds(int64_t n) { return double(n) / probeSettleObjectsPerSecond + probeSettleSeconds; }

// The first rule a measured step breaks, as its reason; none when it passed.
std::optional<std::string> brokenRule(int64_t n, const TALVENProbeMeasure& m, int64_t expected, double load,
                                      std::optional<double> previousMeanMs) {
  if (m.blocks == 0) return "no_blocks";
  if (m.voicesMixed < n * 98 / 100 || m.voicesMixed > n * 102 / 100)
    return "mismatch_" + str(n) + "_got_" + str(m.voicesMixed);
  if (previousMeanMs && m.meanBlockMs < 0.9 * *previousMeanMs - probeImplausibleMarginMs)
    return implausiblePrefix + str(n);
  if (m.overBlocks > 0) return "overrun_at_" + str(n);
  if (m.blocks < expected * 95 / 100) return "dropped_blocks_at_" + str(n);
  if (load > 0.6) return "load_at_" + str(n);
  return std::nullopt;
}

// One measurement of a step: what it measured, its load, its curve point and
// the rule it breaks; its log lines are written.
struct StepMeasure {
  TALVENProbeMeasure m;
  double load = 0;
  json point;
  std::optional<std::string> broken;
};

StepMeasure measureStep(ProbeTarget& target, int64_t n, double measureSeconds, std::optional<double> previousMeanMs) {
  StepMeasure step;
  const TALVENProbeMeasure& m = step.m = target.measure(measureSeconds);
  const double mixPerVoice = m.blocks >= 1 && n > 0 ? double(target.mixCount()) / double(m.blocks) / double(n) : 0.0;
  target.dump("nach messen " + str(n));
  const double blockMs = double(target.lastBlockFrames()) / double(probeSampleRate) * 1000.0;
  const int64_t expected = blockMs > 0 ? int64_t(measureSeconds * 1000.0 / blockMs) : m.blocks;
  step.load = blockMs > 0 ? m.meanBlockMs / blockMs : 1.0;
  step.point = {{"voices", n},
                {"seen", m.voicesMixed},
                {"mean_ms", roundedHalfAway(m.meanBlockMs, 1)},
                {"max_ms", m.slowBlockMaxMs},
                {"blocks", m.blocks},
                {"blocks_expected", expected},
                {"load", roundedHalfAway(step.load, 2)},
                {"mix_per_voice", roundedHalfAway(mixPerVoice, 2)}};
  talvenLog(TALVENLogLevel::info, "PROBE " + str(n) + ": " + str(m.voicesMixed) + " Voices, " + str(m.blocks) + "/" +
                                      str(expected) + " Bloecke, SLOW " + str(m.slowBlocks) + " (" +
                                      str(int64_t(step.load * 100.0)) + "%, max " + str(m.slowBlockMaxMs) +
                                      "ms), OVER " + str(m.overBlocks) + ", Mixe/Voice " +
                                      formatC("%.2f", mixPerVoice));
  if (m.blocks < expected * 90 / 100)
    talvenLog(TALVENLogLevel::info, "⚠️ Stufe " + str(n) + ": nur " + str(m.blocks) + " von " + str(expected) +
                                        " Bloecken — das Audiosystem verwirft Zyklen");
  step.broken = brokenRule(n, m, expected, step.load, previousMeanMs);
  return step;
}

// Puts the step's n objects in the mixer, plays them from the start and waits
// until their voices sound.
void settleStep(ProbeTarget& target, int64_t n, const std::shared_ptr<TALVENProbeTone>& tone) {
  std::vector<TALVENProbeObject> objects;
  objects.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) objects.push_back(probeObject(i));
  target.define(objects, tone);
  target.dump("nach define " + str(n));
  target.play();
  target.wait(settleSeconds(n));
  target.dump("vor messen " + str(n));
}

}  // namespace

TALVENProbeTone::TALVENProbeTone() : samples(size_t(probeSampleRate)) {
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = probeToneAmplitude *
                 float(std::sin(2.0 * std::numbers::pi * probeToneHz * double(i) / double(probeSampleRate)));
}

std::vector<int64_t> probeLadder(int64_t cap) {
  const int64_t top = std::min(cap, probeVoiceLimit);
  std::vector<int64_t> ladder;
  for (int64_t n : {64, 128, 256, 512})
    if (n <= top) ladder.push_back(n);
  for (int64_t n = 1024; n <= top; n += 1024) ladder.push_back(n);
  return ladder;
}

TALVENProbeObject probeObject(int64_t index) {
  const double angle = double(index) * probeGoldenAngle;
  return {"chk/" + str(index), float(2.0 * std::cos(angle)), 0.5f, float(2.0 * std::sin(angle))};
}

TALVENProbeResult renderProbe(ProbeTarget& target, int64_t cap,
                              const std::function<void(int64_t voices, double fraction)>& progress,
                              double measureSeconds) {
  TALVENProbeResult result;
  const std::vector<int64_t> ladder = probeLadder(cap);
  talvenLog(TALVENLogLevel::info, "PROBE: cap " + str(std::min(cap, probeVoiceLimit)) + " (maxVoices " +
                                      str(probeVoiceLimit) + ", maxObjects " + str(probeVoiceLimit) + ") -> " +
                                      str(int64_t(ladder.size())) + " Stufen");
  if (ladder.empty()) {
    result.reason = "ladder_empty";
    return result;
  }
  auto tone = std::make_shared<TALVENProbeTone>();
  const RenderFlagsCleared flags;
  if (!target.start()) {
    result.reason = "no_output_device";
    return result;
  }
  target.warmUp();
  const int64_t warmBlocks = target.blocksSeen();
  talvenLog(TALVENLogLevel::info, "PROBE: Engine laeuft, " + str(target.channelCount()) + " Kanaele, Anlauf " +
                                      str(warmBlocks) + " Bloecke");
  if (warmBlocks <= 0) {
    result.reason = "callback_dead";
  } else {
    int64_t passed = 0;
    std::optional<double> previousMeanMs;
    for (size_t k = 0; k < ladder.size(); ++k) {
      const int64_t n = ladder[k];
      if (progress) progress(n, double(k) / double(ladder.size()));
      settleStep(target, n, tone);

      // A machine under load may overrun, stall or run one step fast; a step
      // ends the ladder only when it fails twice running, the second time after
      // settling again, as a busy moment can outlast one measurement. A step
      // faster than the one before may as well be measured against a busy mean
      // of that one: before its second measurement the step before is measured
      // once more, and the lower of its two means is the one compared with.
      StepMeasure step = measureStep(target, n, measureSeconds, previousMeanMs);
      if (step.broken) {
        if (k > 0 && step.broken->starts_with(implausiblePrefix)) {
          settleStep(target, ladder[k - 1], tone);
          const StepMeasure before = measureStep(target, ladder[k - 1], measureSeconds, std::nullopt);
          previousMeanMs = std::min(*previousMeanMs, before.m.meanBlockMs);
          settleStep(target, n, tone);
        } else {
          target.wait(settleSeconds(n));
        }
        step = measureStep(target, n, measureSeconds, previousMeanMs);
      }

      result.curve.push_back(step.point);
      result.slowFrac = step.load;
      result.maxBlockMS = double(step.m.slowBlockMaxMs);
      result.overruns = step.m.overBlocks;
      result.blocks = step.m.blocks;
      if (step.broken) {
        result.reason = std::move(*step.broken);
        break;
      }
      previousMeanMs = step.m.meanBlockMs;
      passed = n;
      if (k + 1 == ladder.size()) {
        result.maxed = true;
        result.reason = "ladder_maxed";
      }
    }
    result.voices = passed;
    talvenLog(TALVENLogLevel::info, "PROBE Ergebnis: " + str(result.voices) + " Voices · " + result.reason);
  }
  target.finish();
  outputMuted.store(target.muteBefore(), std::memory_order_relaxed);
  return result;
}
