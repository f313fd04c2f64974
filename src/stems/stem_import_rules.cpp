/*
 * Turns the raw figures of a stem into the choices, texts, colours and bar lengths that the
 * windows show. The functions work on their arguments alone and keep no state besides the two
 * option lists. Floats go through roundedWholeNumber before they are printed as whole numbers, and
 * bar lengths go through clamped, so NaN or huge input still ends in a defined value. metricsLine
 * and stemMetricRows are built from the smaller functions, so a change to one of those can show in
 * both.
 */
#include "stems/stem_import_rules.h"

#include "app/value_text.h"
#include "core/localized_text.h"
#include "stems/stem_player_rules.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncated toward zero; a value beyond the range of int is held at its end.
int roundedWholeNumber(double value) {
  // Tested first because std::clamp lets NaN through, and converting NaN to int is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max())));
}

// The NaN test is needed here too: std::clamp would hand NaN on as a bar length.
double clamped(double fraction) { return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0); }

// Only the part after the last dot counts, in lower case: "Kick.v2.WAV" gives "wav".
QString suffixOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }

}  // namespace

const std::vector<std::string>& stemRoleOptions() {
  static const std::vector<std::string> roles = {"",     "kick", "snare",   "hats",  "perc", "drums",
                                                 "bass", "lead", "keys",    "pluck", "pad",  "strings",
                                                 "brass", "vox", "bgvox",   "fx",    "ambience", "other"};
  return roles;
}

const std::vector<std::string>& stemZoneOptions() {
  static const std::vector<std::string> zones = {"center-core", "front-center", "front-wide",
                                                 "sides",       "rear",         "orbit",
                                                 "floor-low",   "dome-high",    "ambience-dome"};
  return zones;
}

bool isStemFileExtension(const QString& path) {
  const QString suffix = suffixOf(path);
  // Builds on needsWavCopy, so a format added there is accepted here as well.
  return suffix == QLatin1String("wav") || needsWavCopy(path);
}

bool needsWavCopy(const QString& path) {
  const QString suffix = suffixOf(path);
  return suffix == QLatin1String("aif") || suffix == QLatin1String("aiff") || suffix == QLatin1String("flac") ||
         suffix == QLatin1String("caf");
}

StemDotColour confidenceColor(const TLVStemClass& row) {
  // Comes before the confidence tests, so an excluded row with confidence 0.9 is still gray.
  if (row.excluded || row.role.empty()) return StemDotColour::gray;
  if (row.confidence >= kStemSureConfidence) return StemDotColour::green;
  if (row.confidence >= 0.5f) return StemDotColour::yellow;
  return StemDotColour::orange;
}

bool offersLearning(const TLVStemClass& row) {
  // Shares its limit with confidenceColor: a row at exactly 0.85 is green and offers nothing,
  // while one at 0.6 is yellow and offers learning.
  return row.confidence < kStemSureConfidence && !row.role.empty() && !row.excluded;
}

bool hasMetricsMarker(const TLVStemFeatures& f) {
  // All limits are strict, so an activity of exactly 0.55 gets no marker.
  return f.activity > kStemSilentActivity && f.activity < 0.55f && f.onsetRate > 1.2f && f.relLoud < 0.7f;
}

QString stemPercentText(float value) {
  // Multiplied in single precision, as the features are stored: 0.29 gives 29.
  return QString::number(roundedWholeNumber(value * 100.0f)) + QLatin1Char('%');
}

QString stemHertzText(float hertz) {
  // The limit is compared before truncation, so 999.9 is still printed as "999".
  if (hertz < 1000) return QString::number(roundedWholeNumber(hertz));
  return fixedValueText(double(hertz) / 1000, 1) + QLatin1Char('k');
}

QString stemBrightnessKey(float centroidHz) {
  if (centroidHz < 800) return QStringLiteral("stem.dark");
  if (centroidHz < 3000) return QStringLiteral("stem.mid");
  return QStringLiteral("stem.bright");
}

QString metricsLine(const TLVStemFeatures& f) {
  // The marker brings its own separator, so a line without it doesn't end in a stray dot.
  return talvenLocalizedFormat(
      QStringLiteral("stem.metrics"),
      {stemPercentText(f.activity), stemPercentText(f.relLoud), talvenLocalized(stemBrightnessKey(f.centroidHz)),
       stemHertzText(f.centroidHz), fixedValueText(f.onsetRate, 1), stemPercentText(f.width),
       roundedWholeNumber(f.crestDB), hasMetricsMarker(f) ? QStringLiteral(" · ◆") : QString()});
}

std::array<double, 6> stemBarFractions(const TLVStemFeatures& f) {
  // Spreads the three decades from 20 Hz to 20 kHz evenly over the bar: 200 Hz gives 1/3, 2000 Hz
  // gives 2/3. The floor of 20 keeps zero and negative values away from the logarithm.
  const double brightness = std::log10(std::max(double(f.centroidHz), 20.0) / 20.0) / 3.0;
  // The order is fixed, as stemMetricRows picks the fractions by index. 2.5 onsets per second or a
  // crest of 12 dB fill half a bar; 30 dB is held at a full one.
  return {clamped(f.activity), clamped(f.relLoud),         clamped(brightness),
          clamped(f.onsetRate / 5.0), clamped(f.width), clamped(f.crestDB / 24.0)};
}

double stemBarHeight(double frameHeight, double fraction) { return std::max(frameHeight * clamped(fraction), 1.0); }

// A rate of 0 counts as unknown and raises no warning. 48000.5 is truncated to 48000 and passes;
// 44100 does not.
bool isOffProjectRate(float sampleRate) { return sampleRate > 0 && roundedWholeNumber(sampleRate) != 48000; }

QString stemFormatLine(const TLVStemFeatures& f, const QString& mono, const QString& stereo) {
  // The channel test knows two cases only: 0 or 1 gives the mono text, and 2 or more, such as 6,
  // gives the stereo text.
  return stemRateText(f.sampleRate) + QStringLiteral(" · ") + QString::number(f.bitDepth) + QStringLiteral(" bit · ") +
         (f.channels < 2 ? mono : stereo) + QStringLiteral(" · ") + fixedValueText(f.durationSec, 1) + QStringLiteral(" s");
}

QString stemInfoBrightnessText(float centroidHz) {
  if (centroidHz >= 1000) return fixedValueText(double(centroidHz) / 1000, 1) + QStringLiteral(" kHz");
  return QString::number(roundedWholeNumber(centroidHz)) + QStringLiteral(" Hz");
}

std::array<StemMetricRow, 6> stemMetricRows(const TLVStemFeatures& f) {
  // Each row below takes the fraction at its own position, so rows and fractions must be reordered
  // together.
  const std::array<double, 6> bars = stemBarFractions(f);
  return {{
      {"stem.info.activity", stemPercentText(f.activity), bars[0], false},
      {"stem.info.loudness",
       stemPercentText(f.relLoud) + QStringLiteral(" · ") + QString::number(roundedWholeNumber(f.rmsDB)) +
           QStringLiteral(" dB"),
       bars[1], false},
      {"stem.info.bright", stemInfoBrightnessText(f.centroidHz), bars[2], true},
      {"stem.info.onsets", fixedValueText(f.onsetRate, 1) + QStringLiteral(" /s"), bars[3], false},
      {"stem.info.width", stemPercentText(f.width), bars[4], false},
      {"stem.info.crest", QString::number(roundedWholeNumber(f.crestDB)) + QStringLiteral(" dB"), bars[5], false},
  }};
}

// Divides by 1,000,000,000, not by 2 to the power of 30: 1,500,000,000 bytes give "1.5 GB".
QString stemGigabytesText(int64_t bytes) { return fixedValueText(double(bytes) / 1e9, 1) + QStringLiteral(" GB"); }
