/*
 * Compares two measured tracks and turns the differences into advice. compareToReference takes the
 * overall level gap, found with meanBandLevel, out of the band spectrum and picks the bands that
 * differ most; referenceAdvice then reads only the resulting diff and holds it against the limits
 * below. No state is kept between calls.
 */
#include "tools/reference/ref_compare.h"

#include <algorithm>
#include <cmath>

#include "core/localized_text.h"
#include "core/number_text.h"
#include "tools/reference/third_octave.h"

namespace {

// Bands at or below this in either track were not measured and compare as 0.
constexpr float kBandFloorDB = -140;
constexpr size_t kWorstBands = 3;
// Both limits are inclusive: a band 2 dB off is mentioned as "ok" and one 4 dB off as "warn",
// while 1.9 dB gives no finding.
constexpr float kBandAdviceDB = 2, kCompareBandWarnDB = 4;
// These limits are exclusive: a difference of exactly -3 or 4 gives no finding.
constexpr float kFlatLRA = -3, kDynamicLRA = 4;
constexpr float kWidthLimit = 0.25f;
constexpr float kSquashedCrest = -2;

// "100 Hz", "2.5 kHz": the band's centre as the advice names it.
QString bandLabel(int band) {
  const double fc = referenceBandCentres[size_t(band)];
  return QString::fromStdString(fc >= 1000 ? formatC("%.1f kHz", fc / 1000) : formatC("%.0f Hz", fc));
}

TLVDocFinding compareFinding(const char* severity, const char* code, const QString& text) {
  TLVDocFinding f;
  f.severity = severity;
  f.code = code;
  f.text = text.toStdString();
  return f;
}

}  // namespace

// Averages the dB figures themselves, not their energies: -20, -40 and -140 give -30, the last
// being left out of both sum and count.
float meanBandLevel(const std::vector<float>& bands) {
  double sum = 0;
  int count = 0;
  for (const float level : bands)
    if (level > kBandFloorDB) {
      sum += level;
      ++count;
    }
  return count == 0 ? 0.0f : float(sum / count);
}

TLVRefDiff compareToReference(const TLVRefTrack& master, const TLVRefTrack& reference) {
  TLVRefDiff diff;
  if (master.bands.empty() || master.bands.size() != reference.bands.size()) return diff;
  // Master bands of -20 and -30 against -26 and -30 have means of -25 and -28, so the offset is 3;
  // the bands then come out as 6 - 3 = 3 and 0 - 3 = -3.
  const float offset = meanBandLevel(master.bands) - meanBandLevel(reference.bands);
  diff.bands.resize(master.bands.size());
  for (size_t i = 0; i < master.bands.size(); ++i) {
    const float mine = master.bands[i], theirs = reference.bands[i];
    diff.bands[i] = mine > kBandFloorDB && theirs > kBandFloorDB ? (mine - theirs) - offset : 0.0f;
  }
  diff.lufs = master.lufs - reference.lufs;
  diff.lra = master.lra - reference.lra;
  diff.truePeak = master.truePeak - reference.truePeak;
  diff.crest = master.crest - reference.crest;
  diff.width = master.width - reference.width;

  for (size_t i = 0; i < diff.bands.size(); ++i) diff.worst.emplace_back(int(i), diff.bands[i]);
  // The sort is stable, so of two bands with equal magnitude the lower index stays first.
  std::ranges::stable_sort(diff.worst, [](const auto& a, const auto& b) {
    return std::fabs(a.second) > std::fabs(b.second);
  });
  // The minimum keeps resize from padding a list shorter than three with (0, 0) entries.
  diff.worst.resize(std::min(diff.worst.size(), kWorstBands));
  return diff;
}

std::vector<TLVDocFinding> referenceAdvice(const TLVRefDiff& diff) {
  std::vector<TLVDocFinding> advice;
  for (const auto& [band, difference] : diff.worst) {
    const float size = std::fabs(difference);
    // The range test has to stand before bandLabel, which indexes the table of centres without a
    // test of its own.
    if (size < kBandAdviceDB || band < 0 || size_t(band) >= referenceBandCentres.size()) continue;
    const bool more = difference > 0;
    advice.push_back(
        compareFinding(size >= kCompareBandWarnDB ? "warn" : "ok", more ? "band_more" : "band_less",
                       talvenLocalizedFormat(more ? QStringLiteral("rf_a_more") : QStringLiteral("rf_a_less"),
                                             {bandLabel(band), double(size)})));
  }
  if (diff.lra < kFlatLRA)
    advice.push_back(compareFinding("warn", "flat",
                                    talvenLocalizedFormat(QStringLiteral("rf_a_flat"), {double(std::fabs(diff.lra))})));
  else if (diff.lra > kDynamicLRA)
    advice.push_back(
        compareFinding("ok", "dynamic", talvenLocalizedFormat(QStringLiteral("rf_a_dynamic"), {double(diff.lra)})));
  if (diff.width > kWidthLimit)
    advice.push_back(compareFinding("warn", "narrow", talvenLocalized(QStringLiteral("rf_a_narrow"))));
  else if (diff.width < -kWidthLimit)
    advice.push_back(compareFinding("warn", "wide", talvenLocalized(QStringLiteral("rf_a_wide"))));
  if (diff.crest < kSquashedCrest)
    advice.push_back(compareFinding(
        "warn", "squashed", talvenLocalizedFormat(QStringLiteral("rf_a_squashed"), {double(std::fabs(diff.crest))})));
  if (advice.empty()) advice.push_back(compareFinding("ok", "close", talvenLocalized(QStringLiteral("rf_a_close"))));
  return advice;
}
