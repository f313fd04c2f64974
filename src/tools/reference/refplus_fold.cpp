/*
 * Measures what folding a multichannel mix down to stereo does to it and words the results as
 * findings. foldCheck takes the channel shares from the mix itself, then makes the fold once and
 * derives level, peaks, bass and correlation from that one buffer. foldFindings needs only the
 * finished record, so it can be called again without the samples. Neither keeps any state between
 * calls.
 */
#include "tools/reference/refplus_fold.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "analysis/true_peak.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"

namespace {

// The limits are compared strictly, so a value exactly on one gives no finding: a true peak of
// -1.0 or a height share of 4.0 passes.
constexpr float kTruePeakLimitDB = -1.0f, kBassGainLimitDB = 3.0f;
constexpr float kHeightShareLimit = 4.0f, kLfeShareLimit = 12.0f, kCorrelationLimit = 0.2f;

bool isLfe(const std::string& name) { return name == "LFE"; }
// The t must be lower case: "Ltf" counts as height, while "Ls" and "LFE" do not.
bool isHeight(const std::string& name) {
  return name.find('t') != std::string::npos && (name.starts_with('L') || name.starts_with('R'));
}

// Sums squared samples per channel in double, so small values still count late in a long mix. An
// LFE energy of 1 beside 7 in the other channels gives 12.5 %, which is over the 12 % limit.
// channels must be above 0 because it divides the sample count; foldCheck has ruled out less
// before calling.
void measureShares(const std::vector<float>& samples, int64_t channels, TLVRefFold& fold) {
  const auto width = size_t(channels);
  const size_t frames = samples.size() / width;
  std::vector<double> energy(width, 0.0);
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < width; ++c) energy[c] += double(samples[i * width + c]) * samples[i * width + c];
  const std::vector<std::string> names = channelNamesForCount(channels);
  double bed = 0, height = 0, lfe = 0;
  for (size_t c = 0; c < width; ++c) (isLfe(names[c]) ? lfe : isHeight(names[c]) ? height : bed) += energy[c];
  const double total = bed + height + lfe;
  // In a silent mix the division would give NaN, so the shares keep their 0.
  if (total <= 0) return;
  fold.bedShare = float(bed / total * 100);
  fold.heightShare = float(height / total * 100);
  fold.lfeShare = float(lfe / total * 100);
}

// Leaves the note's segment and times at their defaults, since a fold finding concerns the whole
// mix.
TLVRefNote foldNote(const char* severity, const char* headline, const char* body, float value, const char* suggestion) {
  TLVRefNote note;
  note.severity = severity;
  note.headline = talvenLocalized(QString::fromLatin1(headline)).toStdString();
  note.body = talvenLocalizedFormat(QString::fromLatin1(body), {double(value)}).toStdString();
  note.suggestion = talvenLocalized(QString::fromLatin1(suggestion)).toStdString();
  return note;
}

}  // namespace

TLVRefFold foldCheck(const std::vector<float>& samples, int64_t channels, double rate) {
  TLVRefFold fold;
  fold.channels = channels;
  fold.layout = layoutNameForCount(channels);
  if (channels < 3 || samples.size() < size_t(channels)) return fold;

  measureShares(samples, channels, fold);
  const std::vector<float> stereo = foldDownToStereo(samples, channels);
  fold.foldLevelDB = rmsDB(stereo) - rmsDB(samples);
  float peak = 0;
  for (const float x : stereo) peak = std::max(peak, std::fabs(x));
  // log10 of 0 is minus infinity, so a practically silent fold gets a finite floor instead.
  fold.foldPeakDB = double(peak) > 1e-7 ? float(20.0 * std::log10(double(peak))) : -120.0f;
  fold.clipRisk = peak > 1.0f;
  fold.foldTruePeak = bufferTruePeakDB(stereo.data(), int64_t(stereo.size()), 2);
  fold.bassGainDB = bassBandLevelDB(stereoMid(stereo), rate) - bassBandLevelDB(monoAverage(samples, int(channels)), rate);
  fold.correlation = normalizedCorrelation(extractChannel(stereo, 2, 0), extractChannel(stereo, 2, 1));
  talvenLog(TALVENLogLevel::info,
            formatC("RefPlus Fold: %s · Pegel %+.1f dB · Bass %+.1f dB · Peak %.2f%s", fold.layout.c_str(),
                    double(fold.foldLevelDB), double(fold.bassGainDB), double(fold.foldPeakDB),
                    fold.clipRisk ? " · UEBERSTEUERT" : ""));
  return fold;
}

std::vector<TLVRefNote> foldFindings(const TLVRefFold& fold) {
  std::vector<TLVRefNote> notes;
  if (fold.channels < 3) return notes;
  // One finding at most about peaks: a clipping fold does not also get the true peak warning.
  if (fold.clipRisk)
    notes.push_back(foldNote("fail", "rp_f_clip_h", "rp_f_clip_b", fold.foldPeakDB, "rp_f_clip_s"));
  else if (fold.foldTruePeak > kTruePeakLimitDB)
    notes.push_back(foldNote("warn", "rp_f_tp_h", "rp_f_tp_b", fold.foldTruePeak, "rp_f_tp_s"));
  if (fold.bassGainDB > kBassGainLimitDB)
    notes.push_back(foldNote("warn", "rp_f_bass_h", "rp_f_bass_b", fold.bassGainDB, "rp_f_bass_s"));
  if (fold.heightShare < kHeightShareLimit)
    notes.push_back(foldNote("warn", "rp_f_height_h", "rp_f_height_b", fold.heightShare, "rp_f_height_s"));
  if (fold.lfeShare > kLfeShareLimit)
    notes.push_back(foldNote("warn", "rp_f_lfe_h", "rp_f_lfe_b", fold.lfeShare, "rp_f_lfe_s"));
  if (fold.correlation < kCorrelationLimit)
    notes.push_back(foldNote("warn", "rp_f_corr_h", "rp_f_corr_b", fold.correlation, "rp_f_corr_s"));
  return notes;
}
