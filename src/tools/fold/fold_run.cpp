/*
 * Runs one fold from file to finished stereo. runFold is the outer guard that turns exceptions
 * into a failed result, and foldFile does the work in a fixed order: check the setup, read,
 * measure the input, fold, level, measure the output. The sample buffer is moved from stage to
 * stage to save memory, so each figure must be taken before the step that consumes its buffer. The
 * early exits go through failedRun, which leaves the samples empty and the error text set.
 */
#include "tools/fold/fold_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <span>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "analysis/true_peak.h"
#include "analysis/weighted_loudness.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "tools/fold/fold_stages.h"

namespace {

// Buffers of the input's size the run holds at once at most (input, stage copies,
// bands), for the memory check before reading.
constexpr int kBuffersHeld = 5;

// Zero has no logarithm, so silence gets -120 dB; 0.5 gives about -6.0.
float foldRunLevelDB(double linear) { return linear > 1e-7 ? static_cast<float>(20.0 * std::log10(linear)) : -120.0f; }

// Takes the highest absolute sample over all interleaved channels together. An empty buffer gives
// -120.
float peakDB(std::span<const float> samples) {
  float peak = 0;
  for (const float x : samples) peak = std::max(peak, std::fabs(x));
  return foldRunLevelDB(peak);
}

// Frames a, b, c become a a b b c c.
std::vector<float> dualMono(std::span<const float> mono) {
  std::vector<float> stereo(2 * mono.size());
  for (size_t t = 0; t < mono.size(); ++t) stereo[2 * t] = stereo[2 * t + 1] = mono[t];
  return stereo;
}

// Whether every number of the setup is finite: a NaN target or ceiling would
// pass through every gain and limiter as a silent or garbage fold.
bool setupFinite(const TLVFoldSetup& s) {
  // A new number in the setup has to be added to this list, or a non-finite value of it goes
  // unnoticed.
  const double numbers[] = {s.targetLUFS,  s.ceilingDB,    s.bassMonoHz,   s.heightLiftDB,  s.lowMidTameDB,
                            s.limitLowHz,  s.limitHighHz,  s.limitLowCeil, s.limitMidCeil,  s.limitHighCeil,
                            s.itdScale,    s.shadowScale,  s.headRadiusCm};
  return std::ranges::all_of(numbers, [](double x) { return std::isfinite(x); });
}

// Without a refusal the general reading error is used, so err is not left empty by a missing
// reason. Ceiling and target are still recorded, as after a good run.
TLVFoldRun failedRun(const TLVFoldSetup& setup, const std::string& refusal = {}) {
  TLVFoldRun run;
  run.result.err = refusal.empty() ? talvenLocalized(QStringLiteral("fo_err_read")).toStdString() : refusal;
  run.result.ceilingBreach = setup.ceilingDB;
  run.result.wantedLUFS = setup.targetLUFS;
  return run;
}

// The loudness passes: gain to the target and limiting, until the loudness is
// within 0.3 LU of the target or the passes are used up.
void loudnessPasses(std::vector<float>& stereo, double rate, const TLVFoldSetup& setup, TLVFoldResult& result,
                    const TLVFoldProgress& progress) {
  // The ceiling as a linear amplitude: -1 dB gives about 0.891.
  const auto ceiling = static_cast<float>(std::pow(10.0, setup.ceilingDB / 20.0));
  // At least one pass, also for a setting of 0 or below, which keeps the division in the progress
  // fraction valid.
  const int passes = std::max(setup.iterations, 1);
  // The figure keeps the largest limiter value of any pass, while the gain adds up over all of
  // them.
  float figure = 0, gainSum = 0;
  TLVThreeBandScratch scratch;
  int pass = 0;
  for (;; ++pass) {
    if (progress)
      progress(talvenLocalizedFormat(QStringLiteral("fo_p_loud"), {pass + 1}), 0.62 + pass * 0.28 / passes);
    // Measured anew in each pass, because limiting can take back part of the gain. At -20 against
    // a target of -14 the step is +6 dB; if the limiter leaves -14.8, the next step is +0.8 and
    // the sum +6.8.
    const float loudness = weightedLoudnessLUFS(stereo, 2, rate);
    // A fold already on target leaves here untouched, with a gain of 0 but one pass counted.
    if (std::fabs(setup.targetLUFS - loudness) < 0.3f) break;
    const float step = setup.targetLUFS - loudness;
    const auto gain = static_cast<float>(std::pow(10.0, step / 20.0));
    for (float& x : stereo) x *= gain;
    if (setup.limitBands) {
      // The limiter takes the buffer over and hands it back in its result, so stereo is unusable
      // until it is assigned again. The scratch is shared by all passes.
      TLVLimitedBuffer limited = limitThreeBand(std::move(stereo), 2, rate, ceiling, setup.limitLowHz,
                                                setup.limitHighHz, setup.limitLowCeil, setup.limitMidCeil,
                                                setup.limitHighCeil, &scratch);
      stereo = std::move(limited.samples);
      figure = std::max(figure, limited.figureDB);
    } else {
      figure = std::max(figure, limitPeaks(stereo, 2, rate, ceiling));
    }
    gainSum += step;
    // Leaves before pass is raised, so the count below comes to passes and not one more. The
    // loudness after this last pass is measured by foldFile.
    if (pass + 1 == passes) break;
  }
  result.iterationsUsed = pass + 1;
  result.gainApplied = gainSum;
  result.limitedDB = figure;
}

TLVFoldRun foldFile(const std::string& path, const TLVFoldSetup& setup, const TLVFoldProgress& progress) {
  const auto report = [&progress](const QString& text, double fraction) {
    if (progress) progress(text, fraction);
  };
  // Checked before anything is read, so a bad setup costs no time and gets its own message.
  if (!setupFinite(setup)) return failedRun(setup, talvenLocalized(QStringLiteral("fo_err_setup")).toStdString());
  report(talvenLocalized(QStringLiteral("fo_p_read")), 0.05);
  if (!wholeFileFitsInMemory(path, kBuffersHeld, "Fold")) return failedRun(setup);
  std::string refusal;
  std::optional<InterleavedPCM> pcm = readInterleavedPCM(path, 0, &refusal);
  // A file that opens but holds no samples fails too. The reader's reason is passed on when it
  // gave one.
  if (!pcm || pcm->samples.empty()) return failedRun(setup, refusal);
  std::vector<float> samples = std::move(pcm->samples);
  int64_t channels = pcm->channels;
  const double rate = pcm->sampleRate;

  TLVFoldResult result;
  result.layout = layoutNameForCount(channels);
  // Recorded before a mono file is widened, so the result says 1 while the steps below work with 2
  // channels.
  result.channelsIn = static_cast<int>(channels);
  report(talvenLocalized(QStringLiteral("fo_p_measure")), 0.12);
  result.inLUFS = weightedLoudnessLUFS(samples, channels, rate);
  result.inPeak = peakDB(samples);
  result.inCrest = result.inPeak - rmsDB(samples);
  // A mono file is measured as it is and folded as two equal channels, so the
  // stereo steps read real left/right pairs and the frame count stays.
  if (channels == 1) {
    samples = dualMono(samples);
    channels = 2;
  }

  report(talvenLocalized(QStringLiteral("fo_p_raw")), 0.2);
  // The reference for both bass figures. It must be taken here, since the samples are moved away
  // further down.
  const float monoBassDB = bassBandLevelDB(monoAverage(samples, static_cast<int>(channels)), rate);
  const float rawBassDB = channels >= 3 ? bassBandLevelDB(stereoMid(foldDownToStereo(samples, channels)), rate)
                                        : bassBandLevelDB(stereoMid(samples), rate);
  result.bassGainRaw = rawBassDB - monoBassDB;

  report(talvenLocalized(QStringLiteral("fo_p_bass")), 0.32);
  std::vector<float> stereo;
  if (channels < 3) {
    report(talvenLocalized(QStringLiteral("fo_p_level")), 0.55);
    // With one or two channels nothing is folded, so bassGainDone comes out equal to bassGainRaw.
    stereo = std::move(samples);
  } else {
    // Each stage takes the buffer and returns it, so samples must not be read after this line.
    std::vector<float> mix = bassMono(std::move(samples), channels, rate, setup.bassMonoHz);
    // Any other target text takes the plain fold-down and skips the height and low-mid stages.
    const bool binaural = setup.target == "binaural";
    if (binaural) {
      report(talvenLocalized(QStringLiteral("fo_p_height")), 0.4);
      mix = heightLift(std::move(mix), channels, setup.heightLiftDB);
      report(talvenLocalized(QStringLiteral("fo_p_lowmid")), 0.46);
      mix = lowMidTame(std::move(mix), channels, rate, setup.lowMidTameDB);
    }
    report(talvenLocalized(QStringLiteral("fo_p_fold")), 0.55);
    // The radius is set in centimetres and passed on divided by 100, so 9 becomes 0.09.
    stereo = binaural ? binauralFold(std::move(mix), channels, binauralFoldLayoutKey(channels), rate, setup.itdScale,
                                     setup.shadowScale, setup.headRadiusCm / 100)
                      : foldDownToStereo(mix, channels);
  }
  // Taken before the loudness passes, whose gain would otherwise be counted as bass.
  result.bassGainDone = bassBandLevelDB(stereoMid(stereo), rate) - monoBassDB;

  loudnessPasses(stereo, rate, setup, result, progress);

  report(talvenLocalized(QStringLiteral("fo_p_check")), 0.95);
  result.outLUFS = weightedLoudnessLUFS(stereo, 2, rate);
  result.outPeak = peakDB(stereo);
  result.outCrest = result.outPeak - rmsDB(stereo);
  result.outTruePeak = bufferTruePeakDB(stereo.data(), static_cast<int64_t>(stereo.size()), 2);
  result.correlation = normalizedCorrelation(extractChannel(stereo, 2, 0), extractChannel(stereo, 2, 1));
  talvenLog(TALVENLogLevel::info,
            formatC("Fold: %s -> %s · %.1f -> %.1f LUFS · Bass roh %+.1f behandelt %+.1f dB · Limiter %.1f dB · TP %.2f",
                    result.layout.c_str(), setup.target.c_str(), double(result.inLUFS), double(result.outLUFS),
                    double(result.bassGainRaw), double(result.bassGainDone), double(result.limitedDB),
                    double(result.outTruePeak)));
  report(QString(), 1.0);
  // Kept with the result so that verdict() judges by what this run aimed at, even after the setup
  // has changed.
  result.ceilingBreach = setup.ceilingDB;
  result.wantedLUFS = setup.targetLUFS;
  return {std::move(result), std::move(stereo), rate};
}

}  // namespace

TLVFoldRun runFold(const std::string& path, const TLVFoldSetup& setup, const TLVFoldProgress& progress) {
  try {
    return foldFile(path, setup, progress);
  } catch (const std::exception& e) {
    // Out of memory part-way: the run reports that it could not fold the file.
    talvenLog(TALVENLogLevel::error, std::string("Fold: Abbruch — ") + e.what());
    // No reason is given, so the user sees the general reading error while the log keeps the
    // exception's text.
    return failedRun(setup);
  }
}
